// The whole suite in this process against a simulated charger on a pseudo-terminal, driven
// through the widgets as a user drives it: Connect, Read Data, a profile edited in the pane,
// Save Data (the charger's flash checked byte for byte), XML export and import, HEX import,
// Delete All Profiles, a firmware flash from the menu, the automatic update check that
// follows "config.txt" against a local HTTPS server, the road back from a profile area left
// incomplete by a cut write, and the question that comes before a list that the charger does
// not hold is left behind. Screenshots of each step go to the folder named by
// VANTOREL_SHOTS_DIR, when set.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QXmlStreamReader>
#include <QtTest>
#include <functional>
#include <memory>

#include "HEXGeneratorParser/manager/hexmanager.h"
#include "HEXGeneratorParser/readfromhex.h"
#include "ImportProfiles/parsedfselement.h"
#include "IntelHexFile/hexfile.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"
#include "app/shell/mainwindow.h"
#include "device_link/core/bundleinfo.h"
#include "device_link/core/resetframe.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"
#include "device_link/ui/uploaddownloadmanager.h"
#include "firmware/configfile.h"
#include "firmware/newfirmwarechecker.h"
#include "firmware/newfirmwarecheckerdialog.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "tests/support/arearecords.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"
#include "tests/transfers/chargerbench.h"

using TestSupport::FileDialogAnswerer;
using TestSupport::ModalBoxRecorder;
using TransferTests::ChargerBench;
using TransferTests::settle;

namespace {

const QString kPort = "COM7";

QString value(const ProfileSettings* p, const char* member) {
    return p->getSettings()->getSetting(QLatin1String(member))->getValueString();
}

// The local HTTPS server (tests/updates/update_server.py) in place of the update server, with
// a certificate made for it and trusted by this process; the update checks of the window go
// to it while it runs.
class LocalUpdateServer {
public:
    ~LocalUpdateServer() {
        NewFirmwareChecker::UpdateServer::setBaseAddress(QStringLiteral("https://127.0.0.1:9"));
        server.closeWriteChannel();
        if (server.state() != QProcess::NotRunning && !server.waitForFinished(3000)) {
            server.kill();
            server.waitForFinished(3000);
        }
    }

    // Empty when it runs; else what went wrong.
    QString start(const QJsonObject& routes) {
        if (!files.isValid()) {
            return "no temporary folder";
        }
        QProcess openssl;
        openssl.start(
            "openssl",
            {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
             "-keyout", files.filePath("server.key"), "-out", files.filePath("server.pem"), "-days",
             "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
            return "openssl could not make a certificate";
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(files.filePath("server.pem")));
        QSslConfiguration::setDefaultConfiguration(tls);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
        const QString unwritten = setRoutes(routes);
        if (!unwritten.isEmpty()) {
            return unwritten;
        }
        server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        server.start(
            "/usr/bin/python3",
            {TestSupport::sourcePath("tests/updates/update_server.py"), "--routes",
             files.filePath("routes.json"), "--log", files.filePath("requests.log"), "--listen",
             files.filePath("server.pem") + ":" + files.filePath("server.key")});
        if (!server.waitForStarted(10000)) {
            return "the server did not start";
        }
        QByteArray line;
        QElapsedTimer clock;
        clock.start();
        while (!line.contains('\n') && clock.elapsed() < 15000) {
            server.waitForReadyRead(500);
            line += server.readAllStandardOutput();
        }
        const QList<QByteArray> words = line.trimmed().split(' ');
        if (words.value(0) != "PORTS") {
            return "the server did not say its port: " + QString::fromUtf8(line);
        }
        address = "https://127.0.0.1:" + QString::fromLatin1(words.value(1));
        NewFirmwareChecker::UpdateServer::setBaseAddress(address);
        return QString();
    }

    // The server reads its routes again for every request. Empty when written.
    QString setRoutes(const QJsonObject& routes) {
        QFile routeFile(files.filePath("routes.json"));
        if (!routeFile.open(QIODevice::WriteOnly) ||
            routeFile.write(QJsonDocument(routes).toJson()) < 0) {
            return "routes not written";
        }
        return QString();
    }

    // "https://127.0.0.1:<port>"
    QString base() const { return address; }
    // One JSON line per request the server answered.
    QByteArray requests() const { return TestSupport::readAll(files.filePath("requests.log")); }

private:
    QTemporaryDir files;
    QProcess server;
    QString address;
};

// The information file: the bundle version and link, and the software version.
QString updateInfo(const QString& bundleVersion, const QString& link, const QString& software) {
    return "<updates>\n\t<current_version>" + bundleVersion +
           "</current_version>\n"
           "\t<download_link>" +
           link +
           "</download_link>\n"
           "\t<download_size>4096</download_size>\n\t<build_type>RELEASE</build_type>\n"
           "\t<os name=\"Windows\">\n\t\t<sw_version>" +
           software +
           "</sw_version>\n"
           "\t\t<sw_link>https://127.0.0.1:9/sw</sw_link>\n\t</os>\n</updates>\n";
}

// The route of the information file announcing bundle 1.040 at the server's own
// "/files/v1.040.vantorel", and the given software version.
QJsonObject announceBundle1040(const QString& serverBase, const QString& software) {
    QJsonObject routes;
    routes["/downloads/latest_bundle_info_new.xml"] =
        QJsonObject{{"status", 200},
                    {"body", updateInfo("1.040", serverBase + "/files/v1.040.vantorel", software)}};
    return routes;
}

// The titles of the profiles in an XML profile file, in file order.
QStringList titlesInFile(const QString& path) {
    QStringList out;
    QXmlStreamReader xml(TestSupport::readAll(path));
    bool inProfile = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("profile")) {
            inProfile = true;
        } else if (xml.isEndElement() && xml.name() == QLatin1String("profile")) {
            inProfile = false;
        } else if (inProfile && xml.isStartElement() && xml.name() == QLatin1String("title")) {
            out << xml.readElementText();
        }
    }
    return xml.hasError() ? QStringList{"<not XML: " + xml.errorString() + ">"} : out;
}

// The device-settings block of an XML profile file, tag by tag; empty when it has none.
QMap<QString, QString> deviceSettingsInFile(const QString& path) {
    QMap<QString, QString> out;
    QXmlStreamReader xml(TestSupport::readAll(path));
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("GlobalSettings")) {
            while (xml.readNextStartElement()) {
                const QString tag = xml.name().toString();
                out.insert(tag, xml.readElementText());
            }
        } else if (xml.name() != QLatin1String("VantorelProfiles")) {
            xml.skipCurrentElement();
        }
    }
    return out;
}

// The ways of leaving a list that waits to be written again.
enum Road { ToolbarDisconnect, MenuDisconnect, ExitFromMenu, CloseWindow, FirmwareToolFromMenu };

}  // namespace

class SuiteEndToEndTest : public QObject {
    Q_OBJECT

    ChargerBench* bench = nullptr;
    MainWindow* window = nullptr;
    QListWidget* list = nullptr;
    int shots = 0;
    // The faults of the failed write that the list waits after, while it waits; empty else.
    QStringList awaitingAfter;
    // The box of that failed write.
    ModalBoxRecorder::Box failureBox;

    void shot(const QString& name) {
        TransferTests::shot(window, QString("%1-%2").arg(++shots, 2, 10, QChar('0')).arg(name));
    }

    QToolButton* toolButton(const char* field) const {
        auto* action = qobject_cast<QAction*>(window->wiredObject(field));
        auto* bar = window->findChild<QToolBar*>("mainToolBar");
        return action && bar ? qobject_cast<QToolButton*>(bar->widgetForAction(action)) : nullptr;
    }
    QAction* action(const char* name) const { return window->findChild<QAction*>(name); }
    template <typename T = QPushButton>
    T* widget(const char* name) const {
        return window->findChild<T*>(name);
    }

    // Opens the menu holding the action from the menu bar and clicks the action in it.
    bool chooseFromMenu(const char* menuName, const char* actionName) {
        auto* menu = window->findChild<QMenu*>(menuName);
        QAction* a = action(actionName);
        if (!menu || !a || !a->isEnabled()) {
            return false;
        }
        QMenuBar* bar = window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {},
                          bar->actionGeometry(menu->menuAction()).center());
        if (!QTest::qWaitForWindowExposed(menu)) {
            return false;
        }
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
        return true;
    }

    QStringList titles() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            ProfileName* row = ProfileNameListWidget::rowWidgetAt(list, i);
            out << (row ? value(row->getProfileSettings(), "title") : QString("<no row>"));
        }
        return out;
    }
    void clickRow(int i) {
        QWidget* rowWidget = list->itemWidget(list->item(i));
        QWidget* target = rowWidget ? rowWidget : list->viewport();
        const QPoint at = rowWidget ? QPoint(5, rowWidget->height() / 2)
                                    : list->visualItemRect(list->item(i)).center();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
    }
    static QString status(QWidget* dialog) {
        auto* label = dialog ? dialog->findChild<QLabel*>("status") : nullptr;
        return label ? label->text() : QString();
    }
    // Save Data from the toolbar, with no box: true once the progress dialog has shown
    // "Success!" and its OK button has closed it (a picture of it first, when named).
    bool saveDataFromToolbar(const QString& dialogShot = QString()) {
        ModalBoxRecorder boxes;
        QTest::mouseClick(toolButton("saveAction"), Qt::LeftButton);
        QPointer<UploadDownload::CommunicationDialog> dialog = progressDialog();
        if (!dialog || !settle([&] { return status(dialog) == "Success!"; }, 60000) ||
            !boxes.allAnswered()) {
            return false;
        }
        if (!dialogShot.isEmpty()) {
            TransferTests::shot(dialog, dialogShot);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        return settle([&] { return dialog.isNull(); });
    }
    // File > Update Vantorel Firmware...: the firmware tool, on the charger's port, with the
    // shipped bundle's path typed in; none when it did not open.
    FirmwareTool::VantorelFirmwareToolWindow* openFirmwareTool() {
        using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;
        if (!chooseFromMenu("menuFile", "actionFlashFirmware")) {
            return nullptr;
        }
        QPointer<ToolWindow> tool;
        if (!settle([&] { return !(tool = window->findChild<ToolWindow*>()).isNull(); })) {
            return nullptr;
        }
        auto* ports = tool->findChild<QComboBox*>("comPortsDropdown");
        if (!settle([&] { return ports->findText(kPort) >= 0; })) {
            return nullptr;
        }
        ports->setCurrentIndex(ports->findText(kPort));
        auto* input = tool->findChild<QLineEdit*>("fileInputBox");
        input->selectAll();
        QTest::keyClick(input, Qt::Key_Delete);
        QTest::keyClicks(input, QFileInfo("v1.039.vantorel").absoluteFilePath());
        return tool;
    }
    // File > Save Profiles to File..., answered with the path; true once the file is there.
    bool saveProfilesToFile(const QString& path) {
        FileDialogAnswerer answer;
        answer.choose(path);
        return chooseFromMenu("menuFile", "actionExportXMLProfiles") &&
               settle([&] { return !answer.seen().isEmpty() && QFileInfo::exists(path); });
    }
    // Connect from the toolbar on the charger's port; true once the read has been reported
    // (`reports` reports of settingsRead in all, the refusal of a refused charger included).
    bool connectFromToolbar(int reports = 1) {
        QObject* link = window->wiredObject("deviceLink");
        QSignalSpy reads(link, SIGNAL(settingsRead(bool)));
        QTest::mouseClick(toolButton("connectAction"), Qt::LeftButton);
        QPointer<UploadDownload::ConnectDialog> dialog =
            window->findChild<UploadDownload::ConnectDialog*>();
        if (!dialog) {
            return false;
        }
        auto* combo = dialog->findChild<QComboBox*>("comPortsDropdown");
        if (!settle([&] { return combo->findText(kPort) >= 0; })) {
            return false;
        }
        combo->setCurrentIndex(combo->findText(kPort));
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        return settle([&] { return dialog.isNull() && reads.count() == reports; });
    }
    bool connected() const {
        auto* a = qobject_cast<QAction*>(window->wiredObject("connectAction"));
        return a && !a->isEnabled() && a->text() == "Connected!";
    }
    UploadDownload::UploadDownloadManager* deviceLink() const {
        return qobject_cast<UploadDownload::UploadDownloadManager*>(
            window->wiredObject("deviceLink"));
    }
    // What the charger's end of the port has received: a reset frame is there once the reset
    // has had its effect.
    QByteArray received() const {
        return TestSupport::readAll(bench->flashPath(kPort).chopped(QString(".flash").size()) +
                                    ".rx");
    }
    // The titles as the rows show them, with the edited mark.
    QStringList shownTitles() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            ProfileName* row = ProfileNameListWidget::rowWidgetAt(list, i);
            out << (row ? row->getTitleText() : QString("<no row>"));
        }
        return out;
    }
    FirmwareTool::VantorelFirmwareToolWindow* toolWindow() const {
        return window->findChild<FirmwareTool::VantorelFirmwareToolWindow*>();
    }
    // Gives the first profile another title in the pane, as a user edits it.
    bool retitleFirstProfile(const QString& title) {
        clickRow(0);
        auto* name = widget<QLineEdit>("profileSettingsName");
        auto* edit = widget("editProfileButton");
        if (!name || !edit || !settle([&] { return name->text() == titles().value(0); }, 5000, 0)) {
            return false;
        }
        QTest::mouseClick(edit, Qt::LeftButton);
        name->setFocus();
        name->selectAll();
        QTest::keyClicks(name, title);
        QTest::keyClick(name, Qt::Key_Return);
        QTest::mouseClick(edit, Qt::LeftButton);
        return !edit->isChecked() && titles().value(0) == title;
    }
    // The device settings shown in the pane, one of them changed: the pane marks them
    // unsaved.
    bool changeADeviceSetting() {
        auto* view = widget("viewDeviceSettings");
        if (!view) {
            return false;
        }
        if (!view->isChecked()) {
            QTest::mouseClick(view, Qt::LeftButton);
        }
        auto* area = widget<QScrollArea>("unitSettingsDisplay");
        auto* spin =
            area && area->widget() ? area->widget()->findChild<QDoubleSpinBox*>() : nullptr;
        if (!spin) {
            return false;
        }
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, spin->value() == 3 ? "4" : "3");
        QTest::keyClick(spin, Qt::Key_Return);
        return view->text().endsWith('*');
    }
    // The unsaved marks of the pane and the list.
    QStringList marks() const {
        return QStringList{widget("viewDeviceSettings")->text(),
                           widget<QLabel>("unitSettingsTitle")->text()} +
               shownTitles();
    }
    HParser::Generator* generator() const {
        return qobject_cast<HParser::Generator*>(window->wiredObject("generator"));
    }
    // The device settings the suite holds by key: the displayed ones (those a profile file
    // holds), or all of them but the checksum, which a write works out anew.
    QMap<QString, QString> deviceSettings(bool displayedOnly = false) const {
        HParser::StructSettings* g = generator()->getGlobalSettings();
        QMap<QString, QString> out;
        for (const HParser::StructSetting* m :
             displayedOnly ? g->getOrderedSettings() : g->getSettings()) {
            if (m->getKey() != "checksum") {
                out.insert(m->getKey(), m->getValueString());
            }
        }
        return out;
    }
    // Every row of the list as a profile file holds it: its chemistry, its active, default
    // and modifiable marks and the value of every displayed member.
    QStringList listContents() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            ProfileName* row = ProfileNameListWidget::rowWidgetAt(list, i);
            if (!row) {
                out << "<no row>";
                continue;
            }
            const ProfileSettings* p = row->getProfileSettings();
            QStringList fields{p->getChemistryName(), row->isActive() ? "active" : "inactive",
                               row->isDefault() ? "default" : "not default",
                               p->isModifiable() ? "modifiable" : "fixed"};
            for (const HParser::StructSetting* m : p->getSettings()->getOrderedSettings()) {
                fields << m->getKey() + '=' + m->getValueString();
            }
            out << fields.join(' ');
        }
        return out;
    }
    // Connected to a fresh charger, the first title edited, then a Save Data that fails with
    // the faults (one line per uploader run) and shows one box with that title: the list
    // waits to be written again. A list that already waits after the same faults is kept,
    // unless a row that failed half-way left the window closed or the firmware tool open.
    // Empty once so; else the step that did not come.
    QString awaitRewriteAfter(const QStringList& faults, const QString& boxTitle,
                              const QString& title) {
        if (awaitingAfter == faults && connected() && deviceLink()->awaitsRewrite() &&
            window->isVisible() && !toolWindow()) {
            return QString();
        }
        awaitingAfter.clear();
        // What a row that failed half-way may have left.
        if (FirmwareTool::VantorelFirmwareToolWindow* tool = toolWindow()) {
            tool->close();
        }
        if (!window->isVisible()) {
            window->show();
        }
        if (!QTest::qWaitForWindowExposed(window)) {
            return "the window shown";
        }
        if (connected()) {
            ModalBoxRecorder boxes;
            if (deviceLink()->awaitsRewrite()) {
                boxes.answerText("&Disconnect Anyway");
            }
            QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
            if (!settle([&] { return !connected(); }, 15000, 0) || !boxes.allAnswered()) {
                return "the disconnect before a fresh charger: " + boxes.problems();
            }
        }
        if (!bench->addScriptCharger(
                kPort, TestSupport::sourcePath("tests/image/fixtures/demo_fsv2.hex"))) {
            return "a fresh charger on the port";
        }
        if (!connectFromToolbar() || !connected()) {
            return "the connection to the fresh charger";
        }
        if (!retitleFirstProfile(title) || !shownTitles().value(0).endsWith("**")) {
            return "the edited title and its mark: " + shownTitles().join(", ");
        }
        if (!changeADeviceSetting()) {
            return "a device setting changed and marked: " + marks().join(", ");
        }
        if (!bench->queueFaults(kPort, faults)) {
            return "the faults queued";
        }
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QTest::mouseClick(toolButton("saveAction"), Qt::LeftButton);
        if (!boxes.waitForBoxes(1, 60000) || !settle([&] { return !progressDialog(); }, 15000) ||
            !boxes.allAnswered()) {
            return "the box of the failed write: " + boxes.problems();
        }
        if (boxes.seen().at(0).title != boxTitle) {
            return "the box of the failed write is \"" + boxes.seen().at(0).title + '"';
        }
        failureBox = boxes.seen().at(0);
        if (!connected() || !deviceLink()->awaitsRewrite()) {
            return "the list waiting after the failed write";
        }
        awaitingAfter = faults;
        return QString();
    }
    // Takes the road as a user does. File > Exit runs inside the application's own loop, as
    // in the suite, and `exited` tells whether the exit ended it; that loop also lets later
    // loops (the boxes' among them) run again after an exit. False when the road could not
    // be taken: its entry missing or disabled, or Exit neither returned nor ended the loop in
    // time.
    bool takeRoad(Road road, bool* exited) {
        *exited = false;
        switch (road) {
            case ToolbarDisconnect: {
                QToolButton* button = toolButton("disconnectAction");
                if (!button || !button->isEnabled()) {
                    return false;
                }
                QTest::mouseClick(button, Qt::LeftButton);
                return true;
            }
            case MenuDisconnect:
                return chooseFromMenu("menuFile", "actionDisconnectAndRestart");
            case CloseWindow:
                window->close();
                return true;
            case FirmwareToolFromMenu:
                return chooseFromMenu("menuFile", "actionFlashFirmware");
            case ExitFromMenu:
                break;
        }
        enum { Returned = 1, NotChosen, TimedOut };
        QTimer::singleShot(0, this, [this] {
            // A loop of its own around the road: an exit ends it as well, a return does not.
            QEventLoop around;
            QTimer::singleShot(0, &around, [this, &around] {
                const bool chosen = chooseFromMenu("menuFile", "actionExit");
                if (around.isRunning()) {
                    around.exit(chosen ? Returned : NotChosen);
                }
            });
            const int code = around.exec();
            if (code != 0) {
                QCoreApplication::exit(code);
            }
        });
        QTimer bound;
        bound.setSingleShot(true);
        connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(TimedOut); });
        bound.start(120000);
        const int code = QCoreApplication::exec();
        *exited = code == 0;
        return code == 0 || code == Returned;
    }
    UploadDownload::CommunicationDialog* progressDialog() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<UploadDownload::CommunicationDialog*>(w);
                d && d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }
private slots:
    void initTestCase();
    void cleanupTestCase();

    void connectAndRead();
    void editAndSave();
    void exportAndImportXML();
    void importHEX();
    void deleteAllProfiles();
    void flashFirmwareFromMenu();
    void automaticUpdateCheck();
    void updateWithNewSoftwareAndFirmware();
    void recoverAnIncompleteArea();
    void leaveAListThatWaitsToBeWritten_data();
    void leaveAListThatWaitsToBeWritten();
    void cancelledDisconnectLeavesTheListToSaveData();
    void firmwareToolAsksOnlyWhenOpened();
    void listSavedOnTheQuestionLoadsBackWhole();
    void bundleDownloadedWhileTheListWaits_data();
    void bundleDownloadedWhileTheListWaits();
};

void SuiteEndToEndTest::initTestCase() {
    // The test command installs socat: without it the charger cannot be simulated.
    QVERIFY2(!QStandardPaths::findExecutable("socat").isEmpty(), "socat is not installed");
    Q_INIT_RESOURCE(vantorel_images);
    Q_INIT_RESOURCE(vantorel_suite_files);
    UploadDownload::ResetFrame::setPause([](int) {});
    NewFirmwareChecker::UpdateServer::setBaseAddress(QStringLiteral("https://127.0.0.1:9"));
    bench = new ChargerBench;
    QVERIFY(bench->isValid());
    QVERIFY(bench->addScriptCharger(kPort,
                                    TestSupport::sourcePath("tests/image/fixtures/demo_fsv2.hex")));
    QVERIFY(
        bench->work().writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
    window = new MainWindow;
    window->show();
    // As the entry function does after construction: the font first, then the style sheet.
    QApplication::setFont(QFont("Arial", 9));
    qApp->setStyleSheet(
        "QLineEdit{border-color: rgb(176, 174, 171);border-width:  2px;border-style: inset;"
        "border-radius: 3px;padding: 1px;padding-top: 0px;padding-bottom: 0px;}"
        "QLineEdit:!enabled{border: none;color: black;}");
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(50);
    list = widget<QListWidget>("profileNamesList");
    QVERIFY(list);
    shot("start");
}

void SuiteEndToEndTest::cleanupTestCase() {
    delete window;
    window = nullptr;
    delete bench;
    bench = nullptr;
    UploadDownload::ResetFrame::setPause({});
}

void SuiteEndToEndTest::connectAndRead() {
    QObject* link = window->wiredObject("deviceLink");
    QSignalSpy reads(link, SIGNAL(settingsRead(bool)));
    QVERIFY(!action("actionReadProfiles")->isEnabled());
    QTest::mouseClick(toolButton("connectAction"), Qt::LeftButton);
    QPointer<UploadDownload::ConnectDialog> dialog =
        window->findChild<UploadDownload::ConnectDialog*>();
    QVERIFY(dialog);
    auto* combo = dialog->findChild<QComboBox*>("comPortsDropdown");
    QVERIFY(combo);
    QTRY_VERIFY(combo->findText(kPort) >= 0);
    combo->setCurrentIndex(combo->findText(kPort));
    TransferTests::shot(dialog, "02-connect-dialog");
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QVERIFY(settle([&] { return dialog.isNull() && reads.count() == 1; }));
    QCOMPARE(reads.at(0).at(0).toBool(), true);
    QVERIFY(connected());
    QVERIFY(action("actionReadProfiles")->isEnabled());
    QVERIFY(action("actionExportHEX")->isEnabled());
    QCOMPARE(list->count(), 4);
    const QStringList first = titles();
    shot("connected");

    // Read Data from the toolbar: the same charger, the same profiles.
    QTest::mouseClick(toolButton("readAction"), Qt::LeftButton);
    QVERIFY(settle([&] { return reads.count() == 2 && !progressDialog(); }));
    QCOMPARE(reads.at(1).at(0).toBool(), true);
    QCOMPARE(titles(), first);
    QVERIFY(connected());
    shot("read-again");
}

void SuiteEndToEndTest::editAndSave() {
    QVERIFY(connected());
    clickRow(0);
    auto* name = widget<QLineEdit>("profileSettingsName");
    auto* edit = widget("editProfileButton");
    QVERIFY(name && edit);
    QTRY_COMPARE(name->text(), titles().at(0));
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->isChecked());
    QVERIFY(name->isEnabled());
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, "Workshop");
    QTest::keyClick(name, Qt::Key_Return);
    shot("editing");
    QTest::mouseClick(edit, Qt::LeftButton);  // done editing: the pane stores the profile
    QVERIFY(!edit->isChecked());
    QCOMPARE(titles().at(0), QString("Workshop"));
    shot("edited");

    const QByteArray before = bench->profileArea(kPort);
    QObject* link = window->wiredObject("deviceLink");
    QSignalSpy writes(link, SIGNAL(settingsWrite(bool)));
    QVERIFY(saveDataFromToolbar("06-save-dialog"));
    QCOMPARE(writes.count(), 1);
    QCOMPARE(writes.at(0).at(0).toBool(), true);
    QVERIFY(connected());
    shot("saved");

    // The charger holds exactly the image the suite wrote ...
    QByteArray written;
    for (int i = 0; i < IntelHexFile::flashImageSize; i += 4) {
        written += QByteArray::fromHex("FFFFFF00");  // erased words
    }
    QFile file("fs_to_write.hex");
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QVERIFY(IntelHexFile::readHexFile(reinterpret_cast<unsigned char*>(written.data()), file));
    // (the HEX reader fills its buffer in the flash's own byte order)
    const QByteArray image = bench->profileArea(kPort);
    QCOMPARE(image.toHex(), written.mid(2 * 0x9C00, 2048).toHex());
    // ... which differs from the earlier one only in a few words: the new title of the first
    // profile (eight characters, three to a word) and its struct's checksum.
    QList<int> changed;
    for (int i = 0; i + 3 < image.size(); i += 4) {
        if (image.mid(i, 4) != before.mid(i, 4)) {
            changed << i / 4;
        }
    }
    QVERIFY2(!changed.isEmpty() && changed.size() <= 5,
             qPrintable(QString::number(changed.size())));
    QVERIFY(changed.last() - changed.first() < 40);
    // Read back, the first profile carries the new title.
    QSignalSpy reads(link, SIGNAL(settingsRead(bool)));
    QTest::mouseClick(toolButton("readAction"), Qt::LeftButton);
    QVERIFY(settle([&] { return reads.count() == 1 && !progressDialog(); }));
    QCOMPARE(titles().at(0), QString("Workshop"));
    QCOMPARE(list->count(), 4);
}

void SuiteEndToEndTest::exportAndImportXML() {
    const QString path = bench->work().filePath("workshop.xml");
    QVERIFY(saveProfilesToFile(path));
    const QByteArray xml = TestSupport::readAll(path);
    QVERIFY(xml.contains("<VantorelProfiles"));
    QVERIFY(xml.contains("Workshop"));
    QVERIFY(!xml.contains("GlobalSettings"));

    // Emptied, then loaded from the file: the same four profiles.
    const QStringList before = titles();
    {
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Yes);
        QTest::mouseClick(widget("deleteAllProfiles"), Qt::LeftButton);
        QTRY_COMPARE(list->count(), 0);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    }
    shot("emptied");
    {
        ModalBoxRecorder boxes;
        FileDialogAnswerer answer;
        answer.choose(path);
        QVERIFY(chooseFromMenu("menuFile", "actionImportXML"));
        QTRY_VERIFY(!answer.seen().isEmpty());
        QTRY_COMPARE(list->count(), 4);
        for (const auto& box : boxes.seen()) {
            qInfo() << "box on XML import:" << box.title << box.answeredWith;
        }
    }
    QCOMPARE(titles(), before);
    shot("xml-imported");
}

void SuiteEndToEndTest::importHEX() {
    // The device's image as a file; the import replaces the list with its profiles.
    const QString image = TestSupport::sourcePath("tests/image/fixtures/demo_fsv2.hex");
    QAction* import = action("actionImportHEX");
    QVERIFY(import->isEnabled());  // connected
    ModalBoxRecorder boxes;
    boxes.answerText("&Replace Profiles");
    FileDialogAnswerer answer;
    answer.choose(image);
    import->trigger();  // in no menu: the action itself
    QTRY_VERIFY(!answer.seen().isEmpty());
    QTRY_COMPARE(titles().value(0), QString("Nickel"));
    QCOMPARE(list->count(), 4);
    for (const auto& box : boxes.seen()) {
        qInfo() << "box on HEX import:" << box.title << box.answeredWith;
    }
    shot("hex-imported");
}

void SuiteEndToEndTest::deleteAllProfiles() {
    QVERIFY(list->count() > 0);
    ModalBoxRecorder boxes;
    boxes.answer(QMessageBox::Yes);
    QVERIFY(chooseFromMenu("menuEdit", "actionDeleteAllProfiles"));
    QTRY_COMPARE(list->count(), 0);
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    QCOMPARE(boxes.seen().at(0).title, QString("Delete All Profiles?"));
    shot("deleted");
}

void SuiteEndToEndTest::flashFirmwareFromMenu() {
    using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;
    // Disconnected, the selector takes a variant: 24 V, whose maxima the flash's bundle
    // reload must keep in force (the reloaded master definitions carry the 48 V ones).
    QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
    QTRY_VERIFY(!connected());
    auto* selector = qobject_cast<QComboBox*>(window->wiredObject("hardwareSelector"));
    auto* generator = qobject_cast<HParser::Generator*>(window->wiredObject("generator"));
    QVERIFY(selector && generator);
    QTRY_VERIFY(selector->isEnabled());
    selector->setCurrentIndex(selector->findText("24V"));
    auto lithiumBulkMaximum = [generator] {
        HParser::StructSettings* lithium = generator->structSetting("Lithium");
        HParser::StructSetting* bulk = lithium ? lithium->getSetting("bulk_I") : nullptr;
        return bulk ? bulk->getMaximum()->evaluate() : -1.0;
    };
    QCOMPARE(lithiumBulkMaximum(), 15.0);
    const QByteArray before = bench->flash(kPort);
    QPointer<ToolWindow> tool = openFirmwareTool();
    QVERIFY(tool);
    QVERIFY(tool->isVisible());
    TransferTests::shot(tool, QString("%1-tool-window").arg(++shots, 2, 10, QChar('0')));

    QSignalSpy flashed(tool.data(), SIGNAL(flashed()));
    ModalBoxRecorder boxes;
    QTest::mouseClick(tool->findChild<QPushButton*>("submitButton"), Qt::LeftButton);
    const bool done = settle([&] { return flashed.count() == 1; }, 60000);
    for (const auto& box : boxes.seen()) {
        qInfo() << "box on flash:" << box.title << box.text.left(80);
    }
    QVERIFY2(done, qPrintable(QString::number(flashed.count())));
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    TransferTests::shot(tool, QString("%1-tool-flashed").arg(++shots, 2, 10, QChar('0')));
    // The firmware went into the charger's flash; the reset frame reached its port.
    QVERIFY(bench->flash(kPort) != before);
    // The bundles were reloaded: still 24 V, shown and in force.
    QVERIFY(generator->isMasterLoaded());
    QCOMPARE(selector->currentText(), QString("24V"));
    QCOMPARE(lithiumBulkMaximum(), 15.0);
    QCOMPARE(generator->getHardwareVoltage(), 24);
    tool->close();
    QTRY_VERIFY(tool.isNull());
    QVERIFY(window->isVisible());
    shot("after-flash");
}

// Switched on in "Change Auto Update...", the automatic check runs against a local HTTPS server
// that announces newer firmware; the window asks whether to download it.
void SuiteEndToEndTest::automaticUpdateCheck() {
    LocalUpdateServer server;
    QJsonObject routes;
    routes["/downloads/latest_bundle_info_new.xml"] =
        QJsonObject{{"status", 200},
                    {"body", updateInfo("1.040", "https://127.0.0.1:9/v1.040.vantorel", "1.105")}};
    const QString trouble = server.start(routes);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));

    ModalBoxRecorder boxes;
    boxes.answer(QMessageBox::No);
    QVERIFY(chooseFromMenu("menuFile", "actionChangeAutoUpdates"));
    auto* config = window->findChild<ConfigFile*>();
    QVERIFY(config);
    QTRY_VERIFY(config->isVisible());
    // On its indicator: the button is wider than its text.
    auto* automatic = config->findChild<QRadioButton*>("autoRadio");
    QVERIFY(automatic);
    QTest::mouseClick(automatic, Qt::LeftButton, {}, QPoint(6, automatic->height() / 2));
    TransferTests::shot(config, QString("%1-auto-updates").arg(++shots, 2, 10, QChar('0')));
    QTest::mouseClick(config->findChild<QPushButton*>("done"), Qt::LeftButton);
    QVERIFY(bench->work()
                .readFile("Vantorel_Suite_Files/config.txt")
                .contains("automatic_updates true"));
    QVERIFY(boxes.waitForBoxes(1, 15000));
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    QCOMPARE(boxes.seen().at(0).title, QString("New Firmware!"));
    QCOMPARE(
        boxes.seen().at(0).text,
        QString("There is a new version of firmware available! Would you like to download it?"));
    QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Question);
    QTest::qWait(300);
    QCOMPARE(boxes.seen().size(), 1);  // answered No: no download
    QVERIFY(!QFileInfo::exists("v1.040.vantorel"));
    QVERIFY(server.requests().contains("Kestrom-Vantorel-Profile-Editor"));
}

// An answer with new software and new firmware: the software box comes first, then the firmware
// question; Yes starts the download, and a failed download ends in the error box.
void SuiteEndToEndTest::updateWithNewSoftwareAndFirmware() {
    QVERIFY(bench->work()
                .readFile("Vantorel_Suite_Files/config.txt")
                .contains("automatic_updates true"));
    LocalUpdateServer server;
    QString trouble = server.start(QJsonObject());
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    // The link names the server's own port, known once it runs. The bundle's path has no
    // route: the server answers it with 404.
    QJsonObject routes = announceBundle1040(server.base(), "1.200");
    trouble = server.setRoutes(routes);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));

    ModalBoxRecorder boxes;
    boxes.answer(QMessageBox::Ok);
    boxes.answer(QMessageBox::Yes);
    boxes.answer(QMessageBox::Ok);
    QVERIFY(QMetaObject::invokeMethod(window, "checkForUpdates"));
    QVERIFY(boxes.waitForBoxes(3, 20000));
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    QCOMPARE(boxes.seen().at(0).title, QString("New Software Available!"));
    QVERIFY2(boxes.seen().at(0).text.startsWith("There is a new software upgrade available!"),
             qPrintable(boxes.seen().at(0).text));
    QCOMPARE(boxes.seen().at(1).title, QString("New Firmware!"));
    QCOMPARE(boxes.seen().at(2).title, QString("Error!"));
    QCOMPARE(boxes.seen().at(2).icon, QMessageBox::Warning);
    QCOMPARE(boxes.seen().at(2).text,
             QString("There was an error while attempting to check for and download updates! "
                     "Check your internet connection or try again later."));
    TransferTests::shot(window, QString("%1-update-error").arg(++shots, 2, 10, QChar('0')));
    // Yes asked the server for the bundle; nothing was kept.
    QVERIFY2(server.requests().contains("/files/v1.040.vantorel"), server.requests().constData());
    QVERIFY(!QFileInfo::exists("v1.040.vantorel"));
    QTest::qWait(300);
    QCOMPARE(boxes.seen().size(), 3);
}

// A write cut short leaves the charger's profile area incomplete, and a new connection refuses
// it. Its box tells the way back, which a user walks here: the list saved to a file, a
// firmware update with "Overwrite Profile Data" (the charger rebuilds its factory area when
// the suite resets it afterwards), Connect (the factory profiles, with the charger's own
// definitions, hardware version and barcode), the file loaded in place of them and written
// with Save Data. The charger: a 72 V one (hardware version 5, barcode "Z9-72").
void SuiteEndToEndTest::recoverAnIncompleteArea() {
    using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;
    if (connected()) {
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QTRY_VERIFY(!connected());
    }
    QVERIFY(bench->addScriptCharger(
        kPort, TestSupport::sourcePath("tests/transfers/fixtures/save_72v.hex")));
    // What the charger's end of the port has received since now: it notes a reset frame
    // once the reset has had its effect.
    const QString rx = bench->flashPath(kPort).chopped(QString(".flash").size()) + ".rx";
    const int received = TestSupport::readAll(rx).size();
    const QByteArray frame = QByteArray::fromHex("555500000004");
    auto framesSince = [&]() { return TestSupport::readAll(rx).mid(received); };
    auto* generator = qobject_cast<HParser::Generator*>(window->wiredObject("generator"));
    QVERIFY(generator);
    QVERIFY(connectFromToolbar());
    QVERIFY(connected());
    QCOMPARE(generator->getVXFilePath(), QString("72V_rev7.vx"));
    const QStringList list72 = titles();
    QCOMPARE(list72, (QStringList{"Nickel", "Lead", "Lithium", "ABCDEFGHIJKL"}));

    // Save Data, cut after 16 records: the charger keeps the first part of the image.
    QVERIFY(bench->queueFaults(kPort, {"none", "none", "cut:16"}));
    {
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QTest::mouseClick(toolButton("saveAction"), Qt::LeftButton);
        QVERIFY(boxes.waitForBoxes(1, 30000));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, UploadDownload::UploadDownloadManager::erasedTitle());
    }
    QVERIFY(connected());
    // Disconnect and Restart, past the question about the list that waits to be written: a
    // reset leaves an area that holds its page count as it is.
    const QByteArray cut = bench->profileArea(kPort);
    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Disconnect Anyway");
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Profiles Not Saved to Vantorel"));
    }
    QTRY_VERIFY(!connected());
    QTRY_COMPARE_WITH_TIMEOUT(framesSince(), frame, 5000);
    QCOMPARE(bench->profileArea(kPort), cut);

    // Connect again: the incomplete area is refused; the list stays.
    {
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QVERIFY(connectFromToolbar(2));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title,
                 UploadDownload::UploadDownloadManager::incompleteAreaTitle());
        const QString text = boxes.seen().at(0).text;
        QVERIFY(text.contains("still in the suite"));
        QVERIFY(text.contains("Save Profiles to File..."));
        QVERIFY(text.indexOf("Save Profiles to File...") < text.indexOf("Overwrite Profile Data"));
    }
    QVERIFY(!connected());
    QCOMPARE(titles(), list72);
    QCOMPARE(bench->profileArea(kPort), cut);
    shot("incomplete-area-refused");

    // The list saved to a file, as the box says.
    const QString saved = bench->work().filePath("before-recovery.xml");
    QVERIFY(saveProfilesToFile(saved));

    // The firmware update with "Overwrite Profile Data": the flash erases the profile area,
    // and the reset that follows has the charger rebuild it.
    QPointer<ToolWindow> tool = openFirmwareTool();
    QVERIFY(tool);
    auto* overwrite = tool->findChild<QCheckBox*>("deleteProfilesCB");
    QTest::mouseClick(overwrite, Qt::LeftButton, {}, QPoint(6, overwrite->height() / 2));
    QVERIFY(overwrite->isChecked());
    QSignalSpy flashed(tool.data(), SIGNAL(flashed()));
    {
        ModalBoxRecorder boxes;
        QTest::mouseClick(tool->findChild<QPushButton*>("submitButton"), Qt::LeftButton);
        QVERIFY(settle([&] { return flashed.count() == 1; }, 60000));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    }
    QTRY_COMPARE_WITH_TIMEOUT(framesSince(), frame + frame, 10000);
    TransferTests::shot(tool, QString("%1-tool-overwritten").arg(++shots, 2, 10, QChar('0')));
    tool->close();
    QTRY_VERIFY(tool.isNull());
    QVERIFY(bench->profileArea(kPort) != cut);

    // Connect: the charger's factory profiles, with its own definitions and identity.
    QVERIFY(connectFromToolbar());
    QVERIFY(connected());
    QCOMPARE(generator->getVXFilePath(), QString("72V_rev7.vx"));
    QCOMPARE(generator->getHardwareVersion()->getSetting("version")->getValueString(),
             QString("5"));
    QCOMPARE(generator->getBarcode()->getSetting("barcode")->getValueString(), QString("Z9-72"));
    QCOMPARE(titles(),
             (QStringList{"LiFePO4 24S", "Li-ion 20S", "Lead 72V", "AGM 72V", "NiMH 60S"}));
    shot("factory-profiles");

    // The saved list in place of the factory profiles, then Save Data.
    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Replace Profiles");
        FileDialogAnswerer answer;
        answer.choose(saved);
        QVERIFY(chooseFromMenu("menuFile", "actionImportXML"));
        QTRY_VERIFY(!answer.seen().isEmpty());
        QTRY_COMPARE(titles(), list72);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    }
    QObject* link = window->wiredObject("deviceLink");
    QSignalSpy writes(link, SIGNAL(settingsWrite(bool)));
    QVERIFY(saveDataFromToolbar());
    QCOMPARE(writes.count(), 1);
    QCOMPARE(writes.at(0).at(0).toBool(), true);
    shot("recovered");

    // The charger's area, read straight from its flash, decodes to that list: every member of
    // every row's profile, and the charger's own barcode.
    HEXGeneratorParser::ReadFromHEX reader;
    QVERIFY(reader.readHEXData(
        TestSupport::profileAreaHex(TestSupport::flashOrder(bench->profileArea(kPort))), 0x9C00));
    const QList<ImportProfiles::ParsedFSElement*> elements = reader.parseFSElements(generator);
    QList<const ImportProfiles::ParsedFSElement*> profiles;
    QString barcode;
    for (const ImportProfiles::ParsedFSElement* e : elements) {
        const QString name = e->getValues().value("name");
        if (generator->structSetting(name) != nullptr) {
            profiles << e;
        } else if (name == generator->getBarcode()->getDescriptiveName()) {
            barcode = e->valueForKey(generator->getBarcode()->getSetting("barcode")->getKey());
        }
    }
    QCOMPARE(barcode, QString("Z9-72"));
    QCOMPARE(profiles.size(), list->count());
    for (int i = 0; i < list->count(); ++i) {
        const ProfileSettings* row =
            ProfileNameListWidget::rowWidgetAt(list, i)->getProfileSettings();
        QCOMPARE(profiles.at(i)->getValues().value("name"), row->getChemistryName());
        for (const HParser::StructSetting* m : row->getSettings()->getSettings()) {
            if (m->getKey() != "checksum" && m->getKey() != "calculated") {
                QCOMPARE(profiles.at(i)->valueForKey(m->getKey()), m->getValueString());
            }
        }
    }
    qDeleteAll(elements);
}

// After a write that failed once its erase had begun, or whose read-back differed, the
// charger does not hold the list. Each road that would leave the list behind asks first:
// cancelled (the button, Escape or the title-bar close), or answered with a save to a file
// that is not written, it changes nothing; once the file is written, the road goes on.
void SuiteEndToEndTest::leaveAListThatWaitsToBeWritten_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<QString>("failureBox");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("goOnButton");

    using Manager = UploadDownload::UploadDownloadManager;
    const struct {
        const char* name;
        QStringList faults;  // the device check's read, the erase, the write, the read-back
        QString box;
        QString title;
    } failures[] = {
        {"cut", {"none", "none", "cut:16"}, Manager::erasedTitle(), "Cut Short"},
        {"crash", {"none", "none", "crash"}, Manager::erasedTitle(), "Crashed"},
        {"wrong byte", {"none", "none", "flip:3"}, Manager::unverifiedTitle(), "Flipped"},
    };
    // The roads that keep the connection come first, so that one failed write serves them
    // and the menu's Disconnect; the toolbar's needs another.
    const struct {
        const char* name;
        Road road;
        const char* button;
    } roads[] = {
        {"File > Exit", ExitFromMenu, "E&xit Anyway"},
        {"window closed", CloseWindow, "&Close Anyway"},
        {"firmware tool", FirmwareToolFromMenu, "&Update Firmware Anyway"},
        {"File > Disconnect and Reset", MenuDisconnect, "&Disconnect Anyway"},
        {"toolbar Disconnect", ToolbarDisconnect, "&Disconnect Anyway"},
    };
    for (const auto& failure : failures) {
        for (const auto& road : roads) {
            QTest::addRow("%s, %s", failure.name, road.name)
                << failure.faults << failure.box << failure.title << int(road.road)
                << QString(road.button);
        }
    }
}

void SuiteEndToEndTest::leaveAListThatWaitsToBeWritten() {
    QFETCH(QStringList, faults);
    QFETCH(QString, failureBox);
    QFETCH(QString, title);
    QFETCH(int, road);
    QFETCH(QString, goOnButton);
    const Road way = Road(road);
    const QString ready = awaitRewriteAfter(faults, failureBox, title);
    QVERIFY2(ready.isEmpty(), qPrintable("not reached: " + ready));

    const int receivedBefore = received().size();
    const QStringList list = titles();
    const QStringList marked = marks();
    const QMap<QString, QString> settings = deviceSettings(true);
    QCOMPARE(list.value(0), title);
    QVERIFY2(marked.at(0).endsWith('*') && marked.at(1).endsWith('*') &&
                 shownTitles().value(0).endsWith("**"),
             qPrintable(marked.join(", ")));
    // What a road that did not go on leaves: everything as it was. Empty when so.
    auto changes = [&]() {
        QStringList out;
        if (!connected()) {
            out << "disconnected";
        }
        if (!deviceLink()->awaitsRewrite()) {
            out << "the rewrite no longer allowed";
        }
        if (titles() != list || marks() != marked) {
            out << "the list or its marks now " + marks().join(", ");
        }
        if (received().size() != receivedBefore) {
            out << "the charger received " + received().mid(receivedBefore).toHex();
        }
        if (!window->isVisible()) {
            out << "the window closed";
        }
        if (toolWindow()) {
            out << "the firmware tool opened";
        }
        return out.join("; ");
    };
    auto checkQuestion = [&](const ModalBoxRecorder::Box& box) {
        QCOMPARE(box.title, QString("Profiles Not Saved to Vantorel"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QVERIFY2(box.text.startsWith("The Vantorel does not hold the profiles in the list: the "
                                     "last write to it failed"),
                 qPrintable(box.text));
        QVERIFY2(box.text.contains("save them to a file") && box.text.contains("Save Data"),
                 qPrintable(box.text));
        QCOMPARE(box.buttonTexts.size(), 3);
        QVERIFY(box.buttonTexts.contains("&Save to File..."));
        QVERIFY(box.buttonTexts.contains(goOnButton));
        QVERIFY(box.buttonTexts.contains("Cancel"));
    };

    // Cancelled each way: nothing changes.
    const QList<std::pair<const char*, std::function<void(ModalBoxRecorder&)>>> cancels = {
        {"Cancel", [](ModalBoxRecorder& b) { b.answer(QMessageBox::Cancel); }},
        {"Escape", [](ModalBoxRecorder& b) { b.answerEscape(); }},
        {"title-bar close", [](ModalBoxRecorder& b) { b.answerClose(); }},
    };
    const QString tag =
        QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]+"), "-");
    for (int i = 0; i < cancels.size(); ++i) {
        const auto& cancel = cancels.at(i);
        // A picture of the question, once per row.
        std::unique_ptr<TransferTests::BoxShots> boxShots;
        if (i == 0) {
            boxShots = std::make_unique<TransferTests::BoxShots>("unwritten-list-" + tag);
        }
        ModalBoxRecorder boxes;
        cancel.second(boxes);
        bool exited = false;
        QVERIFY2(takeRoad(way, &exited), cancel.first);
        QVERIFY2(boxes.allAnswered(), qPrintable(cancel.first + (": " + boxes.problems())));
        QCOMPARE(boxes.seen().size(), 1);
        checkQuestion(boxes.seen().at(0));
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY2(!exited, cancel.first);
        const QString changed = changes();
        QVERIFY2(changed.isEmpty(), qPrintable(cancel.first + (": " + changed)));
    }

    // A save to a file that is not written: the dialog cancelled, then a folder that is not
    // there (the export's own box says so). Nothing changes.
    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Save to File...");
        FileDialogAnswerer files;
        files.cancel();
        bool exited = false;
        QVERIFY2(takeRoad(way, &exited), "the road, the file dialog cancelled");
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(files.seen().size(), 1);
        QVERIFY(files.allAnswered());
        QVERIFY(!exited);
        const QString changed = changes();
        QVERIFY2(changed.isEmpty(), qPrintable("file dialog cancelled: " + changed));
    }
    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Save to File...");
        boxes.answer(QMessageBox::Ok);
        FileDialogAnswerer files;
        files.choose(bench->work().filePath("no such folder/list.xml"));
        bool exited = false;
        QVERIFY2(takeRoad(way, &exited), "the road, the export failing");
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen().at(1).title, QString("Export to XML Status"));
        QVERIFY(files.allAnswered());
        QVERIFY(!exited);
        const QString changed = changes();
        QVERIFY2(changed.isEmpty(), qPrintable("export failed: " + changed));
    }

    // Saved to a file: the file holds the list, and the road goes on, asking nothing more.
    const QString path = bench->work().filePath("unwritten-" + tag + ".xml");
    QFile::remove(path);
    ModalBoxRecorder boxes;
    boxes.answerText("&Save to File...");
    FileDialogAnswerer files;
    files.choose(path);
    bool exited = false;
    QVERIFY2(takeRoad(way, &exited), "the road, the list saved to a file");
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    QCOMPARE(boxes.seen().size(), 1);
    QVERIFY(files.allAnswered());
    QCOMPARE(titlesInFile(path), list);
    // The file holds what the failed write carried: the device settings too, the changed
    // one among them.
    QCOMPARE(deviceSettingsInFile(path), settings);
    const QByteArray frame = QByteArray::fromHex("555500000004");
    switch (way) {
        case ToolbarDisconnect:
        case MenuDisconnect:
            QTRY_VERIFY2_WITH_TIMEOUT(!connected(), "still connected after the save", 15000);
            QTRY_COMPARE_WITH_TIMEOUT(received().mid(receivedBefore), frame, 15000);
            QVERIFY(!deviceLink()->awaitsRewrite());
            awaitingAfter.clear();
            return;
        case ExitFromMenu:
            QVERIFY2(exited, "the exit did not end the loop");
            break;
        case CloseWindow:
            QTRY_VERIFY2_WITH_TIMEOUT(!window->isVisible(), "the window still shown", 15000);
            window->show();
            QVERIFY(QTest::qWaitForWindowExposed(window));
            break;
        case FirmwareToolFromMenu: {
            QPointer<FirmwareTool::VantorelFirmwareToolWindow> tool;
            QTRY_VERIFY2_WITH_TIMEOUT(!(tool = toolWindow()).isNull() && tool->isVisible(),
                                      "no firmware tool", 15000);
            tool->close();
            QTRY_VERIFY2_WITH_TIMEOUT(tool.isNull(), "the firmware tool did not close", 15000);
            break;
        }
    }
    // These roads leave the charger alone: the list still waits, for the next row too.
    const QString changed = changes();
    QVERIFY2(changed.isEmpty(), qPrintable("after the road: " + changed));
}

// A cancelled Disconnect keeps what Save Data needs: it writes the list to the charger, and
// with nothing waiting any more, Disconnect and closing the window ask nothing.
void SuiteEndToEndTest::cancelledDisconnectLeavesTheListToSaveData() {
    const QString ready = awaitRewriteAfter(
        {"none", "none", "cut:16"}, UploadDownload::UploadDownloadManager::erasedTitle(), "Kept");
    QVERIFY2(ready.isEmpty(), qPrintable("not reached: " + ready));
    const QStringList list = titles();
    const QByteArray cut = bench->profileArea(kPort);
    {
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Cancel);
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
    }
    QVERIFY(connected());
    QSignalSpy writes(deviceLink(), SIGNAL(settingsWrite(bool)));
    QVERIFY2(saveDataFromToolbar(), "Save Data did not succeed");
    awaitingAfter.clear();
    QCOMPARE(writes.count(), 1);
    QCOMPARE(writes.at(0).at(0).toBool(), true);
    QVERIFY(!deviceLink()->awaitsRewrite());
    QVERIFY(bench->profileArea(kPort) != cut);
    QCOMPARE(titles(), list);

    const int receivedBefore = received().size();
    {
        ModalBoxRecorder boxes;
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QTRY_VERIFY2_WITH_TIMEOUT(!connected(), "still connected", 15000);
        QTRY_COMPARE_WITH_TIMEOUT(received().mid(receivedBefore),
                                  QByteArray::fromHex("555500000004"), 15000);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(window->close());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 0);
    }
    QVERIFY(!window->isVisible());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
}

// The firmware tool asks when it is opened; its reset after the flash then asks nothing more.
void SuiteEndToEndTest::firmwareToolAsksOnlyWhenOpened() {
    using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;
    const QString ready = awaitRewriteAfter(
        {"none", "none", "crash"}, UploadDownload::UploadDownloadManager::erasedTitle(), "Flashed");
    QVERIFY2(ready.isEmpty(), qPrintable("not reached: " + ready));
    const int receivedBefore = received().size();
    ModalBoxRecorder boxes;
    boxes.answerText("&Update Firmware Anyway");
    QPointer<ToolWindow> tool = openFirmwareTool();
    QVERIFY2(tool, "no firmware tool");
    QCOMPARE(boxes.seen().size(), 1);
    QSignalSpy flashed(tool.data(), SIGNAL(flashed()));
    QTest::mouseClick(tool->findChild<QPushButton*>("submitButton"), Qt::LeftButton);
    QVERIFY2(settle([&] { return flashed.count() == 1; }, 60000), "the flash did not end");
    QTRY_VERIFY2_WITH_TIMEOUT(!connected(), "still connected after the flash", 15000);
    QTRY_COMPARE_WITH_TIMEOUT(received().mid(receivedBefore), QByteArray::fromHex("555500000004"),
                              15000);
    awaitingAfter.clear();
    QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    QCOMPARE(boxes.seen().size(), 1);
    tool->close();
    QTRY_VERIFY2_WITH_TIMEOUT(tool.isNull(), "the firmware tool did not close", 15000);
}

// The file that the question saves brings back what the failed write carried: after a write
// whose erase run failed (the charger keeps its earlier profiles and device settings), the
// list saved to a file on the question, Disconnect, Connect (the charger's own list), and the
// file loaded in place of that list: every row and the device settings as the question found
// them (those no file holds, such as the calibration tweaks, are the charger's own and stay),
// which Save Data then writes.
void SuiteEndToEndTest::listSavedOnTheQuestionLoadsBackWhole() {
    const QString ready = awaitRewriteAfter(
        {"none", "exit:1"}, UploadDownload::UploadDownloadManager::erasedTitle(), "Filed");
    QVERIFY2(ready.isEmpty(), qPrintable("not reached: " + ready));
    // Save Data's image carried the device settings, and the erase takes the whole area: the
    // box names both.
    QCOMPARE(failureBox.text,
             QString("Writing to the Vantorel failed after the erase of its profile area had "
                     "begun, so the Vantorel's profiles and device settings may have been "
                     "erased.<br/><br/>The profiles in the list are kept, and so are the device "
                     "settings. Check the connection and that the Vantorel is in bootloader "
                     "mode, then press Save Data to write them to this Vantorel again."));
    const QStringList rows = listContents();
    const QStringList list = titles();
    const QMap<QString, QString> settings = deviceSettings();

    const QString path = bench->work().filePath("question-saved.xml");
    QFile::remove(path);
    const int receivedBefore = received().size();
    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Save to File...");
        FileDialogAnswerer files;
        files.choose(path);
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(files.allAnswered());
        QCOMPARE(boxes.seen().size(), 1);
        QVERIFY2(boxes.seen().at(0).text.contains("profiles and device settings"),
                 qPrintable(boxes.seen().at(0).text));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(!connected(), "still connected after the save", 15000);
    QTRY_COMPARE_WITH_TIMEOUT(received().mid(receivedBefore), QByteArray::fromHex("555500000004"),
                              15000);
    awaitingAfter.clear();
    QVERIFY(TestSupport::readAll(path).contains("<GlobalSettings>"));

    // The charger still holds what it held before the failed write.
    QVERIFY(connectFromToolbar());
    QVERIFY(connected());
    QVERIFY(titles() != list);
    QVERIFY(deviceSettings() != settings);

    {
        ModalBoxRecorder boxes;
        boxes.answerText("&Replace Profiles");
        FileDialogAnswerer files;
        files.choose(path);
        QVERIFY(chooseFromMenu("menuFile", "actionImportXML"));
        QTRY_COMPARE(titles(), list);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(files.allAnswered());
    }
    QCOMPARE(listContents(), rows);
    QCOMPARE(deviceSettings(), settings);
    shot("question-file-loaded");

    // Written to the charger and read back: the same list and device settings.
    QVERIFY2(saveDataFromToolbar(), "Save Data did not succeed");
    QSignalSpy reads(deviceLink(), SIGNAL(settingsRead(bool)));
    QTest::mouseClick(toolButton("readAction"), Qt::LeftButton);
    QVERIFY(settle([&] { return reads.count() == 1 && !progressDialog(); }));
    QVERIFY(connected());
    QCOMPARE(listContents(), rows);
    QCOMPARE(deviceSettings(), settings);
}

// A bundle downloaded while the list waits to be written again is not loaded then: loading
// it would leave the connected state that Save Data needs. A box says when it will be; it is
// loaded once the list has been written, or once the user has left the list by Disconnect.
// The bundle comes from File > "Check for new Firmware..." or from the automatic check (its
// question answered Yes), served by the local HTTPS server.
void SuiteEndToEndTest::bundleDownloadedWhileTheListWaits_data() {
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<bool>("automatic");
    QTest::addColumn<QString>("then");  // "Save Data", or the question's button that goes on
    const QStringList cut{"none", "none", "cut:16"};
    const QStringList eraseFailed{"none", "exit:1"};
    QTest::newRow("write cut, checked from the menu, Save Data") << cut << false << "Save Data";
    QTest::newRow("erase failed, automatic check, Save Data") << eraseFailed << true << "Save Data";
    QTest::newRow("write cut, automatic check, Disconnect Anyway")
        << cut << true << "&Disconnect Anyway";
    QTest::newRow("erase failed, checked from the menu, Disconnect Anyway")
        << eraseFailed << false << "&Disconnect Anyway";
    // The window closed: nothing is loaded into it.
    QTest::newRow("write cut, checked from the menu, Close Anyway")
        << cut << false << "&Close Anyway";
}

void SuiteEndToEndTest::bundleDownloadedWhileTheListWaits() {
    QFETCH(QStringList, faults);
    QFETCH(bool, automatic);
    QFETCH(QString, then);
    const bool saveData = then == "Save Data";
    const QString ready =
        awaitRewriteAfter(faults, UploadDownload::UploadDownloadManager::erasedTitle(), "Awaited");
    QVERIFY2(ready.isEmpty(), qPrintable("not reached: " + ready));
    // The downloaded bundle goes again, whatever became of the row: the next rows and
    // functions find the shipped bundle installed.
    struct DownloadedBundle {
        SuiteEndToEndTest* test;
        ~DownloadedBundle() {
            QFile::remove("v1.040.vantorel");
            // A list still waiting keeps its connection; the Disconnect that ends the wait
            // loads the shipped bundle then.
            if (!test->connected() || !test->deviceLink()->awaitsRewrite()) {
                QMetaObject::invokeMethod(test->window, "reloadBundle", Qt::DirectConnection);
            }
        }
    } downloaded{this};
    QCOMPARE(BundleInfo::value("bundle_version"), QString("1.039"));

    LocalUpdateServer server;
    QString trouble = server.start(QJsonObject());
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    QJsonObject routes = announceBundle1040(server.base(), "1.105");
    // The new bundle: the shipped one, announcing the newer version.
    QByteArray bundle = TestSupport::readAll("v1.039.vantorel");
    QVERIFY(bundle.startsWith("...\nVERSION = 1.039\n"));
    bundle.replace(0, 20, "...\nVERSION = 1.040\n");
    QVERIFY(bench->work().writeFile("served-v1.040.vantorel", bundle));
    routes["/files/v1.040.vantorel"] = QJsonObject{
        {"status", 200}, {"body_file", bench->work().filePath("served-v1.040.vantorel")}};
    trouble = server.setRoutes(routes);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));

    const int receivedBefore = received().size();
    const QStringList list = titles();
    const QStringList marked = marks();
    // The boxes of the download, in the order they come, and what the recorder found amiss.
    const QString later = MessageBoxes::bundleLoadedLaterTitle();
    QStringList expectedBoxes;
    QList<ModalBoxRecorder::Box> seen;
    QString boxProblems;
    {
        TransferTests::BoxShots boxShots(QString("bundle-later-") +
                                         (automatic ? "automatic" : "menu"));
        ModalBoxRecorder boxes;
        auto downloadedBoxSeen = [&] {
            for (const ModalBoxRecorder::Box& box : boxes.seen()) {
                if (box.text.startsWith("The latest firmware has been downloaded.")) {
                    return true;
                }
            }
            return false;
        };
        if (automatic) {
            QVERIFY(bench->work().writeFile("Vantorel_Suite_Files/config.txt",
                                            "automatic_updates true\n"));
            boxes.answer(QMessageBox::Yes);  // download it?
            boxes.answer(QMessageBox::Ok);   // downloaded
            boxes.answer(QMessageBox::Ok);   // loaded later
            expectedBoxes << "New Firmware!"
                          << "New Firmware!" << later;
            QVERIFY(QMetaObject::invokeMethod(window, "readConfigFile"));
            QVERIFY2(settle(downloadedBoxSeen, 30000), qPrintable(boxes.problems()));
        } else {
            // The dialog tells the window of the download before its own box.
            boxes.answer(QMessageBox::Ok);  // loaded later
            boxes.answer(QMessageBox::Ok);  // downloaded
            expectedBoxes << later << "New Firmware!";
            QVERIFY(chooseFromMenu("menuFile", "actionCheckNewFirmware"));
            QVERIFY2(settle(downloadedBoxSeen, 30000), qPrintable(boxes.problems()));
            QPointer<NewFirmwareChecker::UpdateCheckerDialog> dialog =
                window->findChild<NewFirmwareChecker::UpdateCheckerDialog*>();
            QVERIFY(dialog);
            QCOMPARE(status(dialog), QString("Latest Firmware Downloaded!"));
            QTest::mouseClick(dialog->findChild<QPushButton*>("mainButton"), Qt::LeftButton);
            QTRY_VERIFY(dialog.isNull());
        }
        QTest::qWait(300);
        seen = boxes.seen();
        if (!boxes.allAnswered()) {
            boxProblems = boxes.problems();
        }
    }
    QVERIFY(QFileInfo::exists("v1.040.vantorel"));

    // Nothing changed: the connection, the list, its marks, the charger's definitions, and
    // nothing was sent to the charger.
    auto* selector = qobject_cast<QComboBox*>(window->wiredObject("hardwareSelector"));
    QVERIFY(connected());
    QVERIFY(deviceLink()->awaitsRewrite());
    QCOMPARE(titles(), list);
    QCOMPARE(marks(), marked);
    QCOMPARE(received().size(), receivedBefore);
    QVERIFY(!generator()->isMasterLoaded());
    QVERIFY(!selector->isEnabled());
    QCOMPARE(BundleInfo::value("bundle_version"), QString("1.039"));
    // A box said when the bundle will be loaded.
    QVERIFY2(boxProblems.isEmpty(), qPrintable(boxProblems));
    QStringList titlesSeen;
    for (const ModalBoxRecorder::Box& box : seen) {
        titlesSeen << box.title;
        if (box.title == later) {
            QCOMPARE(box.text, MessageBoxes::bundleLoadedLaterText());
            QCOMPARE(box.icon, QMessageBox::Information);
        }
    }
    QCOMPARE(titlesSeen, expectedBoxes);

    if (saveData) {
        QVERIFY2(saveDataFromToolbar(), "Save Data did not succeed");
    } else if (then == "&Close Anyway") {
        ModalBoxRecorder boxes;
        boxes.answerText(then);
        window->close();
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QTRY_VERIFY(!window->isVisible());
        QTest::qWait(300);
        // The list still waits, its charger untouched, and the bundle with it.
        QCOMPARE(BundleInfo::value("bundle_version"), QString("1.039"));
        QVERIFY(deviceLink()->awaitsRewrite());
        QVERIFY(!generator()->isMasterLoaded());
        QCOMPARE(received().size(), receivedBefore);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        return;
    } else {
        ModalBoxRecorder boxes;
        boxes.answerText(then);
        QTest::mouseClick(toolButton("disconnectAction"), Qt::LeftButton);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QTRY_COMPARE_WITH_TIMEOUT(received().mid(receivedBefore),
                                  QByteArray::fromHex("555500000004"), 15000);
    }
    awaitingAfter.clear();
    // Then the new bundle is loaded, the window disconnected, with the master definitions.
    QVERIFY(!deviceLink()->awaitsRewrite());
    QTRY_COMPARE(BundleInfo::value("bundle_version"), QString("1.040"));
    QVERIFY(!connected());
    QVERIFY(generator()->isMasterLoaded());
    QVERIFY(selector->isEnabled());
    // No unsaved mark is left behind: the list was written, or left.
    QVERIFY2(!marks().join(' ').contains('*'), qPrintable(marks().join(", ")));
    shot(QString("bundle-loaded-") + (saveData ? "after-save" : "after-disconnect"));
    if (saveData) {
        // The charger holds the list.
        QVERIFY(connectFromToolbar());
        QVERIFY(connected());
        QCOMPARE(titles(), list);
    }
}

VANTOREL_TEST_MAIN(SuiteEndToEndTest)
#include "tst_suiteendtoend.moc"
