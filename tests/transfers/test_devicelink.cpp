// The device link end to end against simulated chargers on real pseudo-terminals: Connect and
// Read Data for every hardware variant, Save Data with its device check and capacity check,
// the settings pane's save, every import error and every uploader fault at every step, and
// Disconnect with restart. The suite around the device link is put together here as the main
// window wires it: the settings model, the import pipeline, the HEX manager and a profile
// list of rows.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QToolButton>
#include <QtTest>

#include "HEXGeneratorParser/manager/hexmanager.h"
#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "device_link/core/resetframe.h"
#include "device_link/core/uploaderruns.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"
#include "device_link/ui/uploaddownloadmanager.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "tests/support/arearecords.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"
#include "tests/transfers/chargerbench.h"

using TestSupport::ModalBoxRecorder;
using TransferTests::ChargerBench;
using TransferTests::fixture;
using TransferTests::settle;
using UploadDownload::CommunicationDialog;
using UploadDownload::ConnectDialog;
using UploadDownload::UploadDownloadManager;

namespace {

const QString kPort = "COM7";
const QString kRead = "-l \\\\.\\COM7", kErase = "-E \\\\.\\COM7", kWrite = "-w \\\\.\\COM7";

QString imageFixture(const QString& name) {
    return TestSupport::sourcePath("tests/image/fixtures/" + name);
}
QList<bool> bools(const QSignalSpy& spy) {
    QList<bool> out;
    for (const QList<QVariant>& args : spy) {
        out << args.value(0).toBool();
    }
    return out;
}
QString value(const ProfileSettings* p, const char* member) {
    return p->getSettings()->getSetting(QLatin1String(member))->getValueString();
}

// The suite around the device link, wired as the main window wires it.
class Suite : public QObject {
    Q_OBJECT
public:
    QWidget window;
    QListWidget* list;
    HParser::Generator generator;
    ImportProfiles::ImportProfilesMain importer;
    HEXGeneratorParser::HEXManager hex;
    UploadDownloadManager* link;
    // Save Data on the toolbar: enabled only while connected, as the main window has it.
    QAction* saveData;
    QToolButton* saveButton;
    bool connected = false;
    int disconnects = 0;
    int strictImports = 0;

    Suite()
        : list(new QListWidget(&window)),
          importer(&window, &generator, nullptr),
          hex(&window, list, loaded(generator), &importer, nullptr),
          link(new UploadDownloadManager(&hex, &window)),
          saveData(new QAction(QStringLiteral("Save Data"), &window)),
          saveButton(new QToolButton(&window)) {
        ProfileNameListWidget::setProfileList(list);
        saveButton->setDefaultAction(saveData);
        saveData->setEnabled(false);
        connect(saveData, SIGNAL(triggered()), link, SLOT(on_writeButtonPressed()));
        connect(&importer, &ImportProfiles::ImportProfilesMain::profileReadyForImport, this,
                &Suite::addRow);
        connect(&hex, &HEXGeneratorParser::HEXManager::deleteAllProfiles, this,
                &Suite::deleteAllRows);
        connect(&hex, SIGNAL(sortedFSElements()), &generator, SLOT(chooseNewVXFile()));
        connect(&generator, SIGNAL(strictVXFileLoaded()), &hex, SLOT(importFSElements()));
        connect(&hex, SIGNAL(vantorelAndVXMatch(bool)), link, SLOT(continueWithWrite(bool)));
        connect(&importer, SIGNAL(profilesLastImported(QList<ProfileSettings*>)), link,
                SLOT(saveUnitSettingsToVan(QList<ProfileSettings*>)));
        connect(&hex, SIGNAL(unitSettingsRead_hex(bool)), link, SIGNAL(unitSettingsRead(bool)));
        connect(link, &UploadDownloadManager::unitSettingsRead, this,
                [this](bool) { ++strictImports; });
        for (const char* sig : {SIGNAL(settingsRead(bool)), SIGNAL(settingsWrite(bool)),
                                SIGNAL(unitSettingsWrite(bool))}) {
            connect(link, sig, this, SLOT(vantorelConnected(bool)));
        }
    }
    ~Suite() override {
        deleteAllRows();
        delete list;
    }

    static HParser::Generator* loaded(HParser::Generator& g) {
        g.setVXFilePath("master.vx");
        g.setTooltipsFilePath("setting_tooltips.txt");
        g.loadVXAndTooltips();
        return &g;
    }

    QStringList titles() const {
        QStringList out;
        for (int i = 0; i < list->count(); ++i) {
            ProfileName* row = ProfileNameListWidget::rowWidgetAt(list, i);
            out << (row ? value(row->getProfileSettings(), "title") : QString("<no row>"));
        }
        return out;
    }
    ProfileName* row(int i) const { return ProfileNameListWidget::rowWidgetAt(list, i); }

    // A profile made in the suite, as the wizard makes it.
    void addNewProfile(const QString& chemistry) {
        auto* p = new ProfileSettings;
        QVERIFY(p->initialize(chemistry, &generator));
        p->markAsNew();
        addRow(p, false, false);
    }
    // Moves a row, as the list does: a clone goes in, the old item goes.
    void moveRow(int from, int to) {
        auto* item = static_cast<ProfileNameListWidget*>(list->item(from));
        ProfileNameListWidget* copy = item->clone();
        delete list->takeItem(from);
        copy->insertIntoList(to);
    }

public slots:
    void addRow(ProfileSettings* profile, bool active, bool isDefault) {
        auto* item = new ProfileNameListWidget(profile);
        item->addToList();
        item->getProfileName()->setActive(active);
        item->getProfileName()->setDefault(isDefault);
        owned << profile;
    }
    void deleteAllRows() {
        while (list->count() > 0) {
            delete list->takeItem(0);
        }
        qDeleteAll(owned);
        owned.clear();
    }
    // The main window's connection-state switch: leaving the connected state reloads the
    // master definitions.
    void vantorelConnected(bool on) {
        if (on) {
            connected = true;
        } else if (connected) {
            connected = false;
            ++disconnects;
            generator.loadMasterVXFile();
        }
        saveData->setEnabled(connected);
    }

private:
    QList<ProfileSettings*> owned;
};

}  // namespace

class DeviceLinkTest : public QObject {
    Q_OBJECT
    ChargerBench* bench = nullptr;
    Suite* suite = nullptr;

    bool startCharger(const QString& seed) { return bench->addScriptCharger(kPort, seed); }

    CommunicationDialog* progressDialog() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<CommunicationDialog*>(w); d && d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }
    static QString status(QWidget* dialog) {
        auto* label = dialog ? dialog->findChild<QLabel*>("status") : nullptr;
        return label ? label->text() : QString();
    }
    static QString errorIcon(QWidget* dialog) {
        auto* label = dialog ? dialog->findChild<QLabel*>("errorIcon") : nullptr;
        return label ? label->text() : QString();
    }

    // Connect through the connect dialog on the charger's port; true once the read has ended
    // and its image has gone to import (and tailMs more have passed, for late reports).
    bool connectCharger(QSignalSpy& reads, int tailMs = 300) {
        suite->link->on_connectButtonPressed();
        QPointer<ConnectDialog> dialog = suite->window.findChild<ConnectDialog*>();
        if (!dialog) {
            return false;
        }
        auto* combo = dialog->findChild<QComboBox*>("comPortsDropdown");
        combo->setCurrentIndex(combo->findText(kPort));
        const int before = reads.count();
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        return settle([&]() { return dialog.isNull() && reads.count() > before; }, 15000, tailMs) &&
               suite->link->getPort() == kPort;
    }
    // Connects to a charger whose image the suite reads and then refuses: the one box it shows
    // is answered with OK, and both reports (the read, then the refusal) have come.
    bool connectRefused(ModalBoxRecorder& boxes, QSignalSpy& reads) {
        boxes.answer(QMessageBox::Ok);
        return connectCharger(reads) && settle([&]() { return reads.count() == 2; }) &&
               boxes.allAnswered();
    }
    // Connects and checks that the charger's profiles are in the list.
    bool connectOk() {
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        return connectCharger(reads) && suite->connected && reads.count() == 1;
    }

    // The profile area as Save Data writes the unedited list of "save_fsv2.hex", and as an
    // erase leaves it.
    static QByteArray writtenArea() {
        return TestSupport::flashOrder(TestSupport::readAll(fixture("save_fsv2.bin")),
                                       TestSupport::kProfileAreaBytes);
    }
    static QByteArray erasedArea() {
        return TestSupport::flashOrder(QByteArray(), TestSupport::kProfileAreaBytes);
    }

    // Connect, then a Save Data whose write crashes after the erase: the charger is left
    // erased, the suite connected with the list, and the rewrite allowed.
    bool failWriteAfterErase() {
        if (!startCharger(fixture("save_fsv2.hex")) || !connectOk() ||
            !bench->queueFaults(kPort, {"none", "none", "crash"})) {
            return false;
        }
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);  // the profiles may have been erased
        suite->link->on_writeButtonPressed();
        return settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }) &&
               boxes.allAnswered() && suite->connected && suite->link->awaitsRewrite() &&
               bench->profileArea(kPort) == erasedArea();
    }

    // The list of "save_fsv2.hex" edited as saveDataWritesTheList edits it: Save Data then
    // writes "save_fsv2_written.bin" (editedImage()).
    void editTheList() {
        suite->moveRow(3, 0);
        suite->row(2)->getProfileSettings()->getSettings()->getSetting("title")->setValue(
            QString("Renamed"));
    }
    static QByteArray editedImage() {
        return TestSupport::readAll(fixture("save_fsv2_written.bin"));
    }
    // Connected to the charger of "save_fsv2.hex", its list edited (editTheList).
    bool connectWithTheListEdited() {
        if (!startCharger(fixture("save_fsv2.hex")) || !connectOk()) {
            return false;
        }
        editTheList();
        return true;
    }
    // A charger image cut off after its first `records` data records: the Intel HEX file
    // with its address record, those records and the end record.
    QString cutImage(const QString& hexFile, int records) {
        const QStringList lines =
            QString::fromLatin1(TestSupport::readAll(hexFile)).split('\n', Qt::SkipEmptyParts);
        const QString path =
            bench->work().filePath(QString("cut-%1-").arg(records) + QFileInfo(hexFile).fileName());
        const QByteArray text = (lines.mid(0, 1 + records) << ":00000001FF").join('\n').toLatin1();
        return bench->work().writeFile(QFileInfo(path).fileName(), text + '\n') ? path : QString();
    }
    // What the profile area holds when a write of `image` stopped after `records` records
    // of 16 bytes: their bytes, the rest erased.
    static QByteArray cutArea(const QByteArray& image, int records) {
        return TestSupport::flashOrder(image, TestSupport::kProfileAreaBytes).left(16 * records) +
               TestSupport::flashOrder(QByteArray(), TestSupport::kProfileAreaBytes)
                   .mid(16 * records);
    }
    // An Intel HEX file of the first `bytes` bytes of an image (a whole number of words) at
    // the profile area, as a write cut there leaves the flash: the rest stays erased.
    QString seedOfFirstBytes(const QByteArray& image, int bytes) {
        const QString name = QString("first-%1-bytes.hex").arg(bytes);
        return bench->work().writeFile(name, TestSupport::profileAreaHex(image.left(bytes)))
                   ? bench->work().filePath(name)
                   : QString();
    }

    // A Save Data whose write is cut after its first `records` records (the cable pulled
    // mid-write): one box, the suite still connected with the list, and the rewrite allowed.
    void cutSaveData(int records) {
        QVERIFY(bench->queueFaults(kPort, {"none", "none", "cut:" + QString::number(records)}));
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        suite->link->on_writeButtonPressed();
        QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, UploadDownloadManager::erasedTitle());
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());
    }

    // Save Data with a charger on the port that is not the one connected (the mismatch look,
    // no box), or whose read does not show which charger it is (the failure look under the
    // one "Failed!" box): nothing run after the read, the flash and the list as they were.
    // Outside the rewrite allowance the suite is no longer connected; while a failed write
    // awaits its rewrite, the connection and the allowance stay, for the charger that waits
    // may be put back.
    void saveDataIsRefused(bool mismatch = true) {
        const bool awaited = suite->link->awaitsRewrite();
        const QByteArray flash = bench->flash(kPort);
        const QStringList titles = suite->titles();
        QPointer<CommunicationDialog> dialog;
        QString lookUnderTheBox, iconUnderTheBox;
        ModalBoxRecorder boxes;
        if (!mismatch) {
            boxes.answer(QMessageBox::Ok, [&]() {
                lookUnderTheBox = status(dialog);
                iconUnderTheBox = errorIcon(dialog);
            });
        }
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        const int runsBefore = bench->runs().size();
        suite->link->on_writeButtonPressed();
        dialog = progressDialog();
        QVERIFY(dialog);
        if (mismatch) {
            QVERIFY(settle([&]() { return errorIcon(dialog) == "Communication Error!"; }));
            QCOMPARE(status(dialog), QString("Failed!"));
            QVERIFY(boxes.seen().isEmpty());
        } else {
            QVERIFY(settle([&]() { return boxes.allAnswered() && dialog.isNull(); }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
            QCOMPARE(lookUnderTheBox, QString("Failed!"));
            QVERIFY(iconUnderTheBox != "Communication Error!");
        }
        QCOMPARE(bools(writes), awaited ? QList<bool>{} : QList<bool>{false});
        QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
        QCOMPARE(bench->flash(kPort), flash);
        QCOMPARE(suite->titles(), titles);
        QCOMPARE(suite->connected, awaited);
        QCOMPARE(suite->link->awaitsRewrite(), awaited);
        if (dialog) {
            dialog->close();
        }
    }
    // What the charger on the port has received (its end of the port collects it).
    QString rxPath() const {
        return bench->flashPath(kPort).chopped(QString(".flash").size()) + ".rx";
    }
    // Once the uploader runs have ended, the port is free again. A run that was killed frees
    // it when its end has been seen, which a loaded machine may take a while to deliver.
    static bool portFreed() {
        return settle([]() { return !UploadDownload::UploaderRuns::isBusy("\\\\.\\COM7"); }, 15000,
                      0);
    }

    // Save Data that goes through: read, check, erase, write, read back.
    bool saveSucceeds() {
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        const int runsBefore = bench->runs().size();
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        if (!dialog || !settle([&]() { return status(dialog) == "Success!"; })) {
            return false;
        }
        const bool ok = bools(writes) == QList<bool>{true} &&
                        bench->runs().mid(runsBefore) == QStringList{kRead, kErase, kWrite, kRead};
        dialog->close();
        return ok && settle([&]() { return dialog.isNull(); });
    }

private slots:
    void initTestCase() {
        // The test command installs socat: without it the charger cannot be simulated.
        QVERIFY2(!QStandardPaths::findExecutable("socat").isEmpty(), "socat is not installed");
        UploadDownload::ResetFrame::setPause([](int) {});
    }
    void cleanupTestCase() { UploadDownload::ResetFrame::setPause({}); }
    void init() {
        bench = new ChargerBench;
        QVERIFY(bench->isValid());
        for (const QString f : {"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx",
                                "72V_rev7.vx", "setting_tooltips.txt"}) {
            QVERIFY(QFile::copy(TestSupport::sourcePath("resources/definitions/" + f),
                                bench->work().filePath(f)));
        }
        suite = new Suite;
        QVERIFY(suite->generator.isMasterLoaded());
    }
    void cleanup() {
        UploadDownload::UploaderRuns::setRunTimeLimitMs(0);
        delete suite;
        suite = nullptr;
        delete bench;
        bench = nullptr;
    }

    // ---- Connect and Read Data ------------------------------------------------------

    void connectToEveryVariant_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("definitions");
        QTest::addColumn<int>("voltage");
        QTest::addColumn<QStringList>("firstTitles");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QStringList>("refused");
        const QStringList full{"Nickel", "Lead", "Lithium", "ABCDEFGHIJKL"};
        QTest::newRow("48 V, first generation")
            << imageFixture("full_fsv1.hex") << "48V_FSv1.vx" << 48 << full << 17 << QStringList{};
        QTest::newRow("48 V") << imageFixture("full_fsv2.hex") << "48V_FSv2.vx" << 48 << full << 17
                              << QStringList{};
        QTest::newRow("24 V") << imageFixture("full_24v.hex") << "24V_rev7.vx" << 24 << full << 17
                              << QStringList{};
        QTest::newRow("72 V") << imageFixture("full_72v.hex") << "72V_rev7.vx" << 72 << full << 17
                              << QStringList{};
        QTest::newRow("48 V, hardware version 1")
            << fixture("other_hw_fsv2.hex") << "48V_FSv2.vx" << 48 << full << 4 << QStringList{};
        QTest::newRow("72 V with profiles beyond its limits")
            << fixture("refused_72v.hex") << "72V_rev7.vx" << 72
            << QStringList{"Nickel", "ABCDEFGHIJKL"} << 2
            << QStringList{"Lead - Fast", "Lithium - "};
    }
    void connectToEveryVariant() {
        QFETCH(QString, seed);
        QFETCH(QString, definitions);
        QFETCH(int, voltage);
        QFETCH(QStringList, firstTitles);
        QFETCH(int, rows);
        QFETCH(QStringList, refused);
        QVERIFY(startCharger(seed));
        ModalBoxRecorder boxes;
        if (!refused.isEmpty()) {
            boxes.answer(QMessageBox::Ok);
        }
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        QVERIFY(connectCharger(reads));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(bools(reads), QList<bool>{true});
        QVERIFY(suite->connected);
        QCOMPARE(suite->generator.getVXFilePath(), definitions);
        QVERIFY(!suite->generator.isMasterLoaded());
        QCOMPARE(suite->generator.getHardwareVoltage(), voltage);
        QCOMPARE(suite->strictImports, 1);
        QCOMPARE(suite->list->count(), rows);
        QCOMPARE(suite->titles().mid(0, firstTitles.size()), firstTitles);
        if (refused.isEmpty()) {
            QVERIFY(boxes.seen().isEmpty());
        } else {
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Incompatible Profiles"));
            for (const QString& name : refused) {
                QVERIFY2(boxes.seen().at(0).text.contains(name), qPrintable(name));
            }
            QVERIFY(boxes.seen().at(0).text.contains("They can not be imported."));
        }
        QCOMPARE(bench->runs(), QStringList{kRead});

        // Read Data reads the same charger again and offers the same profiles.
        const QStringList before = suite->titles();
        if (!refused.isEmpty()) {
            boxes.answer(QMessageBox::Ok);
        }
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() { return reads.count() == 2; }));
        QCOMPARE(bools(reads), (QList<bool>{true, true}));
        QCOMPARE(suite->titles(), before);
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead}));
    }

    // Read Data while connected, with a charger of another variant on the port: its image is
    // imported with that variant's own definitions, as Connect does (its limits apply, and
    // none of its profiles is refused), and Save Data writes its list back byte for byte. One
    // whose version values choose no definitions, or whose area is incomplete, is refused as
    // at Connect: not connected, the list kept, nothing written.
    void readDataOfAnotherVariant_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("other");
        QTest::addColumn<QString>("definitions");  // empty: refused
        QTest::addColumn<QString>("refusal");      // the one box's title
        QTest::addColumn<QString>("written");      // Save Data's image of the unedited list
        QTest::newRow("72 V after 48 V") << fixture("save_fsv2.hex") << fixture("save_72v.hex")
                                         << "72V_rev7.vx" << QString() << "save_72v.bin";
        QTest::newRow("48 V after 72 V") << fixture("save_72v.hex") << fixture("save_fsv2.hex")
                                         << "48V_FSv2.vx" << QString() << "save_fsv2.bin";
        QTest::newRow("24 V after a first-generation 48 V")
            << imageFixture("full_fsv1.hex") << imageFixture("full_24v.hex") << "24V_rev7.vx"
            << QString() << QString();
        QTest::newRow("unsupported hardware after 48 V")
            << fixture("save_fsv2.hex") << fixture("unsupported_hw3.hex") << QString()
            << "Unsupported Hardware" << QString();
        QTest::newRow("no barcode after 48 V")
            << fixture("save_fsv2.hex") << imageFixture("fsv2_without_barcode.hex") << QString()
            << UploadDownloadManager::incompleteAreaTitle() << QString();
    }
    void readDataOfAnotherVariant() {
        QFETCH(QString, first);
        QFETCH(QString, other);
        QFETCH(QString, definitions);
        QFETCH(QString, refusal);
        QFETCH(QString, written);
        QVERIFY(startCharger(first));
        QVERIFY(connectOk());
        const QStringList before = suite->titles();
        QVERIFY(startCharger(other));
        const QByteArray otherFlash = bench->flash(kPort);
        ModalBoxRecorder boxes;
        if (!refusal.isEmpty()) {
            boxes.answer(QMessageBox::Ok);
        }
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() {
            return reads.count() == (refusal.isEmpty() ? 1 : 2) && progressDialog() == nullptr;
        }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead}));
        if (!refusal.isEmpty()) {
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, refusal);
            QCOMPARE(bools(reads), (QList<bool>{true, false}));
            QVERIFY(!suite->connected);
            QVERIFY(suite->generator.isMasterLoaded());
            QCOMPARE(suite->titles(), before);
            QCOMPARE(bench->flash(kPort), otherFlash);
            return;
        }
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(bools(reads), QList<bool>{true});
        QVERIFY(suite->connected);
        QCOMPARE(suite->generator.getVXFilePath(), definitions);
        QCOMPARE(suite->strictImports, 2);
        QCOMPARE(suite->titles().mid(0, 4),
                 (QStringList{"Nickel", "Lead", "Lithium", "ABCDEFGHIJKL"}));
        if (written.isEmpty()) {
            return;
        }
        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(TestSupport::readAll(fixture(written)),
                                         TestSupport::kProfileAreaBytes)
                     .toHex(' '));
        QCOMPARE(bench->flash(kPort), otherFlash);
    }

    // The hardware version chooses no definitions: refused, disconnected, nothing offered,
    // and Save Data has no connected charger to write to.
    void unsupportedHardwareIsRefused() {
        QVERIFY(startCharger(fixture("unsupported_hw3.hex")));
        suite->addNewProfile("Lithium");
        ModalBoxRecorder boxes;
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        QVERIFY2(connectRefused(boxes, reads), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Unsupported Hardware"));
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Critical);
        QVERIFY(boxes.seen().at(0).text.contains("hardware version is not supported"));
        QCOMPARE(bools(reads), (QList<bool>{true, false}));
        QVERIFY(!suite->connected);
        QCOMPARE(suite->disconnects, 1);
        QVERIFY(suite->generator.isMasterLoaded());
        QCOMPARE(suite->strictImports, 0);
        // The list keeps what it held.
        QCOMPARE(suite->titles(), QStringList{"Lithium"});
        QCOMPARE(bench->runs(), QStringList{kRead});
    }

    void readDataBeforeAnyConnect() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() { return writes.count() > 0; }));
        QVERIFY(settle([&]() { return progressDialog() == nullptr; }));
        QCOMPARE(bools(writes), QList<bool>{false});
        QCOMPARE(reads.count(), 0);
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\"});
    }

    // ---- import errors ---------------------------------------------------------------

    void importErrors_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("fault");  // of the connect's read
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("icon");
        QTest::newRow("0: corrupt file")
            << fixture("save_fsv2.hex") << "corrupt" << 0 << int(QMessageBox::Warning);
        QTest::newRow("0: truncated file")
            << fixture("save_fsv2.hex") << "truncated" << 0 << int(QMessageBox::Warning);
        QTest::newRow("1: checksum")
            << imageFixture("bad_checksum.hex") << "none" << 1 << int(QMessageBox::Warning);
        QTest::newRow("2: unknown type")
            << imageFixture("unknown_type.hex") << "none" << 2 << int(QMessageBox::Warning);
        QTest::newRow("3: no page count")
            << imageFixture("no_page_counter.hex") << "none" << 3 << int(QMessageBox::Critical);
        QTest::newRow("3: erased charger")
            << QString() << "none" << 3 << int(QMessageBox::Critical);
        for (int t : {0, 1, 2}) {
            QTest::newRow(qPrintable(QString("4: type byte %1").arg(t)))
                << imageFixture(QString("low_type_%1.hex").arg(t)) << "none" << 4
                << int(QMessageBox::Warning);
        }
    }
    void importErrors() {
        QFETCH(QString, seed);
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(int, icon);
        QVERIFY(startCharger(seed));
        QVERIFY(bench->queueFaults(kPort, {fault}));
        suite->addNewProfile("Lead");
        ModalBoxRecorder boxes;
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        QVERIFY2(connectRefused(boxes, reads), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        const ModalBoxRecorder::Box& box = boxes.seen().at(0);
        QCOMPARE(box.title,
                 code == 4 ? QString("Outdated Profiles") : QString("Import from HEX status"));
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.defaultStandardButton, QMessageBox::Ok);
        QCOMPARE(box.text, UploadDownloadManager::importErrorText(code));
        QCOMPARE(bools(reads), (QList<bool>{true, false}));
        QVERIFY(!suite->connected);
        QVERIFY(suite->generator.isMasterLoaded());
        QCOMPARE(suite->titles(), QStringList{"Lead"});
    }

    void importErrorTexts_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0
                           << "An error occurred while reading profiles from HEX. Please try "
                              "again.";
        QTest::newRow("1") << 1
                           << "An error occurred while importing profiles from HEX: Invalid "
                              "Checksum. Please check firmware version and try again.";
        QTest::newRow("2") << 2
                           << "An error occurred while importing profiles from HEX: Invalid "
                              "Type Field. Please try again.";
        QTest::newRow("3") << 3
                           << "No page count when reading from Vantorel! Please reset your "
                              "Vantorel so it can recover.";
        QTest::newRow("4") << 4
                           << "An error occurred while importing profiles.<br/><br/>This can "
                              "happen when trying to connect to a Vantorel with outdated "
                              "firmware or outdated profiles. Please click <a "
                              "href=\"https://www.kestrom.example/vantorel-suite-help"
                              "#outdated_profiles\">here</a> for more information on how to "
                              "upgrade to the latest firmware correctly.";
        QTest::newRow("any other") << 7
                                   << "An error occurred while importing profiles from HEX. "
                                      "Please try again.";
    }
    void importErrorTexts() {
        QFETCH(int, code);
        QFETCH(QString, text);
        if (code == 4 && !UploadDownloadManager::outdatedProfilesHelpAddress().startsWith(
                             "https://www.kestrom.example/")) {
            QSKIP("built with another help host");
        }
        QCOMPARE(UploadDownloadManager::importErrorText(code), text);
    }

    // ---- Save Data -------------------------------------------------------------------

    // Read, compare, write "fs_to_write.hex", erase, write, read back: the charger then
    // holds the image worked out by hand for the edited list.
    void saveDataWritesTheList() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        QCOMPARE(suite->titles(), (QStringList{"Nickel", "Lead", "Lithium", "ABCDEFGHIJKL"}));
        suite->moveRow(3, 0);
        suite->row(2)->getProfileSettings()->getSettings()->getSetting("title")->setValue(
            QString("Renamed"));
        suite->row(1)->setEditing(true);

        ModalBoxRecorder boxes;
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return status(dialog) == "Success!"; }));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(bools(writes), QList<bool>{true});
        QCOMPARE(bools(reads), QList<bool>{true});  // the read-back went to import
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead, kErase, kWrite, kRead}));
        const QByteArray expected = editedImage();
        QVERIFY(!expected.isEmpty());
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(expected, TestSupport::kProfileAreaBytes).toHex(' '));
        // The list shows what the charger now holds, numbered by row.
        QCOMPARE(suite->titles(), (QStringList{"ABCDEFGHIJKL", "Nickel", "Renamed", "Lithium"}));
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(value(suite->row(i)->getProfileSettings(), "profile_id"), QString::number(i));
        }
        QVERIFY(suite->connected);
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QVERIFY(settle([&]() { return dialog.isNull(); }));
        QCOMPARE(writes.count(), 1);
    }

    // A different charger on the port before Save: the mismatch look, nothing erased or
    // written, and no "fs_to_write.hex".
    void saveDataToAnotherCharger_data() {
        QTest::addColumn<QString>("other");
        QTest::newRow("another barcode") << fixture("other_fsv2.hex");
        QTest::newRow("another hardware version") << fixture("other_hw_fsv2.hex");
        QTest::newRow("another variant") << imageFixture("full_24v.hex");
    }
    void saveDataToAnotherCharger() {
        QFETCH(QString, other);
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        const QStringList before = suite->titles();
        QVERIFY(startCharger(other));
        const QByteArray otherFlash = bench->flash(kPort);
        ModalBoxRecorder boxes;
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return writes.count() > 0; }));
        QCOMPARE(bools(writes), QList<bool>{false});
        QCOMPARE(status(dialog), QString("Failed!"));
        QCOMPARE(errorIcon(dialog), QString("Communication Error!"));
        TransferTests::shot(dialog, "devicelink-mismatch");
        QVERIFY(boxes.seen().isEmpty());
        QVERIFY(!bench->work().exists("fs_to_write.hex"));
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead}));
        QCOMPARE(bench->flash(kPort), otherFlash);
        QCOMPARE(suite->titles(), before);
        QVERIFY(!suite->connected);

        // The dialog closed, a late verdict finds nothing to continue.
        dialog->close();
        QVERIFY(settle([&]() { return dialog.isNull(); }));
        suite->link->continueWithWrite(true);
        QTest::qWait(300);
        QCOMPARE(bench->runs().size(), 2);
        QVERIFY(!bench->work().exists("fs_to_write.hex"));
    }

    void capacity_data() {
        QTest::addColumn<int>("added");
        QTest::newRow("17 profiles") << 0;
        QTest::newRow("18 profiles") << 1;
    }
    void capacity() {
        QFETCH(int, added);
        QVERIFY(startCharger(imageFixture("full_fsv2.hex")));
        QVERIFY(connectOk());
        for (int i = 0; i < added; ++i) {
            suite->addNewProfile("Nickel");
        }
        QCOMPARE(suite->hex.getNumProfiles(), 17 + added);
        QCOMPARE(suite->hex.getNumProfilesAllowed(), 17);
        ModalBoxRecorder boxes;
        if (added) {
            boxes.answer(QMessageBox::Ok);
        }
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy refused(suite->link, SIGNAL(saveDataRefused()));
        suite->link->on_writeButtonPressed();
        QCOMPARE(refused.count(), added);
        if (added) {
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Upload profiles status"));
            QCOMPARE(boxes.seen().at(0).icon, QMessageBox::NoIcon);
            QCOMPARE(boxes.seen().at(0).defaultStandardButton, QMessageBox::Ok);
            QCOMPARE(boxes.seen().at(0).text,
                     QString("You currently have 18 profiles, but only 17 profiles can be "
                             "exported to the Vantorel. Please delete some profiles and try "
                             "again"));
            QVERIFY(progressDialog() == nullptr);
            QTest::qWait(300);
            QCOMPARE(bench->runs(), QStringList{kRead});
            QCOMPARE(writes.count(), 0);
            QVERIFY(suite->connected);
        } else {
            QPointer<CommunicationDialog> dialog = progressDialog();
            QVERIFY(settle([&]() { return status(dialog) == "Success!"; }));
            QVERIFY(boxes.seen().isEmpty());
            QCOMPARE(bools(writes), QList<bool>{true});
            QCOMPARE(bench->runs(), (QStringList{kRead, kRead, kErase, kWrite, kRead}));
            QCOMPARE(suite->list->count(), 17);
            dialog->close();
        }
    }

    // The image cannot be written to "fs_to_write.hex": the box, nothing erased or written,
    // and no outcome of a write will come (saveDataRefused says so).
    void saveDataExportFails() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        QVERIFY(QDir().mkpath(bench->work().filePath("fs_to_write.hex/in-the-way")));
        const QByteArray flash = bench->flash(kPort);
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy refused(suite->link, SIGNAL(saveDataRefused()));
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(boxes.waitForBoxes(1, 15000));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Error while uploading!"));
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Critical);
        QCOMPARE(boxes.seen().at(0).text,
                 QString("An error occured while exporting profiles to HEX. Please try again."));
        QTest::qWait(500);
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead}));
        QCOMPARE(bench->flash(kPort), flash);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(refused.count(), 1);
        // The dialog shows the failure and can be closed; closing it reports nothing, and a
        // later verdict is ignored.
        QVERIFY(dialog);
        QCOMPARE(status(dialog), QString("Failed!"));
        QVERIFY(dialog->findChild<QPushButton*>("okButton")->isEnabled());
        TransferTests::shot(dialog, "devicelink-export-failed");
        QVERIFY(suite->connected);
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QVERIFY(settle([&]() { return dialog.isNull(); }));
        suite->link->continueWithWrite(true);
        emit suite->link->continueWrite();
        QTest::qWait(300);
        QCOMPARE(bench->runs().size(), 2);
        QCOMPARE(writes.count(), 0);
    }

    // The progress dialog goes while the export's box is up (its window is closed behind
    // the box): after the box nothing touches the dialog, nothing is erased or written, and
    // nothing more is reported.
    void saveDataExportFailsWithTheDialogGone() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        QVERIFY(QDir().mkpath(bench->work().filePath("fs_to_write.hex/in-the-way")));
        const QByteArray flash = bench->flash(kPort);
        QPointer<CommunicationDialog> dialog;
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok, [&]() {
            QVERIFY(dialog);
            dialog->close();
            QTest::qWait(50);  // its deferred deletion runs here, under the box
        });
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        suite->link->on_writeButtonPressed();
        dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(boxes.waitForBoxes(1, 15000));
        QVERIFY(settle([&]() { return boxes.allAnswered(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Error while uploading!"));
        QVERIFY(dialog.isNull());
        QTest::qWait(300);
        QCOMPARE(bench->runs(), (QStringList{kRead, kRead}));
        QCOMPARE(bench->flash(kPort), flash);
        // Closed before any outcome, but with no run going: nothing to report.
        QCOMPARE(writes.count(), 0);
        QVERIFY(suite->connected);
    }

private:
    // Every fault the simulated uploader can inject, at every step of Save Data: reported
    // once, never as success, the list unchanged. Once the erase has begun the charger may
    // have lost its profiles, and until the read-back shows that it holds the write the write
    // is not done: the connection stays, and one box says so (not the port advice first). One
    // test function per step (below), so that the steps can run side by side.
    static void saveDataFaultRows(int step) {
        QTest::addColumn<int>("step");  // 0 read, 1 erase, 2 write, 3 read-back
        QTest::addColumn<QString>("fault");
        const QStringList anyRun{
            "exit:3",         "exit:9",        "crash",      "marker:findfile", "marker:comport",
            "marker:timeout", "marker:device", "marker:stx", "marker:verify",   "hang"};
        const QStringList readsOnly{"nofile", "truncated", "corrupt"};
        const char* names[] = {"read", "erase", "write", "read-back"};
        QStringList faults = anyRun;
        if (step == 0 || step == 3) {
            faults += readsOnly;
        }
        for (const QString& fault : faults) {
            QTest::newRow(qPrintable(QString(names[step]) + ", " + fault)) << step << fault;
        }
    }
    void saveDataFault() {
        QFETCH(int, step);
        QFETCH(QString, fault);
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        const QStringList before = suite->titles();
        const QByteArray seeded = bench->profileArea(kPort);
        QStringList queue;
        for (int i = 0; i < step; ++i) {
            queue << "none";
        }
        QVERIFY(bench->queueFaults(kPort, queue << fault));

        ModalBoxRecorder boxes;
        const bool hang = fault == "hang";
        const bool afterErase = step == 1 || step == 2;
        const bool readBack = step == 3;
        const bool writeBegan = afterErase || readBack;
        if (!hang || writeBegan) {
            boxes.answer(QMessageBox::Ok);
        }
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        QStringList looks;
        bool mismatchLook = false;
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        connect(dialog, &CommunicationDialog::settingsWrite, this, [&]() {
            looks << status(dialog);
            mismatchLook = mismatchLook || errorIcon(dialog) == "Communication Error!";
        });
        const int runsAtFault = 2 + step;  // the connect's read comes first
        if (hang) {
            QVERIFY(settle(
                [&]() { return bench->runs().size() == runsAtFault && dialog->isRunGoing(); }));
            dialog->close();
        }
        QVERIFY(settle([&]() {
            return dialog.isNull() || status(dialog) == "Failed!" || status(dialog) == "Success!";
        }));
        QVERIFY(settle([&]() { return boxes.allAnswered(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        if (dialog) {
            looks << status(dialog);
            dialog->close();
        }
        QTest::qWait(300);

        // One report of the failure: a failed transfer (a read whose file cannot be read
        // among them), or, once the write has begun, none: the write is still to be done.
        QCOMPARE(bools(writes), writeBegan ? QList<bool>{} : QList<bool>{false});
        QCOMPARE(reads.count(), 0);
        // A file that cannot be read is a failed read, not another charger.
        QVERIFY(!mismatchLook);
        // A hung read closed with its dialog shows nothing more.
        QCOMPARE(boxes.seen().size(), hang && !writeBegan ? 0 : 1);
        if (!writeBegan) {
            if (!hang) {
                QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
            }
        } else if (afterErase) {
            QCOMPARE(boxes.seen().last().title, UploadDownloadManager::erasedTitle());
            QCOMPARE(boxes.seen().last().text, UploadDownloadManager::erasedText());
        } else {
            // The write went through, but nothing shows that the charger holds it.
            QCOMPARE(boxes.seen().last().title, UploadDownloadManager::unverifiedTitle());
            QCOMPARE(boxes.seen().last().text, UploadDownloadManager::unverifiedText(false));
            QCOMPARE(bench->profileArea(kPort), writtenArea());
        }
        QVERIFY(!looks.contains("Success!"));
        QVERIFY(!looks.isEmpty());
        if (!hang) {
            QCOMPARE(looks.last(), QString("Failed!"));
        }
        QCOMPARE(suite->connected, writeBegan);
        QCOMPARE(suite->link->awaitsRewrite(), writeBegan);
        QCOMPARE(bench->runs().size(), runsAtFault);
        QCOMPARE(suite->titles(), before);
        if (step <= 1) {
            QCOMPARE(bench->profileArea(kPort), seeded);
        }
        QVERIFY(portFreed());
    }

private slots:
    void saveDataFaultsAtRead_data() { saveDataFaultRows(0); }
    void saveDataFaultsAtRead() { saveDataFault(); }
    void saveDataFaultsAtErase_data() { saveDataFaultRows(1); }
    void saveDataFaultsAtErase() { saveDataFault(); }
    void saveDataFaultsAtWrite_data() { saveDataFaultRows(2); }
    void saveDataFaultsAtWrite() { saveDataFault(); }
    void saveDataFaultsAtReadBack_data() { saveDataFaultRows(3); }
    void saveDataFaultsAtReadBack() { saveDataFault(); }

    // ---- a write that fails after its erase ---------------------------------------------

    // However the write fails once its erase has begun, the list stays, the suite stays
    // connected, one box says what happened (a run ended at the time limit says that it did
    // not finish in time), no uploader is left running, and Save Data then writes the list to
    // the same charger byte for byte.
    void failedWriteAfterEraseKeepsTheList_data() {
        QTest::addColumn<QStringList>("faults");  // of Save Data's runs: read, erase, write
        QTest::addColumn<int>("closeAtRun");      // close the dialog during this run (0: no)
        QTest::addColumn<bool>("timedOut");       // the run was ended at the time limit
        QTest::addColumn<bool>("erased");         // the profile area afterwards
        QTest::newRow("write crashes")
            << QStringList{"none", "none", "crash"} << 0 << false << true;
        QTest::newRow("write fails") << QStringList{"none", "none", "exit:6"} << 0 << false << true;
        QTest::newRow("erase crashes") << QStringList{"none", "crash"} << 0 << false << false;
        QTest::newRow("write hangs") << QStringList{"none", "none", "hang"} << 0 << true << true;
        QTest::newRow("write lingers after its work")
            << QStringList{"none", "none", "linger"} << 0 << true << false;
        QTest::newRow("erase hangs, dialog closed")
            << QStringList{"none", "hang"} << 3 << false << false;
        QTest::newRow("write hangs, dialog closed")
            << QStringList{"none", "none", "hang"} << 4 << false << true;
    }
    void failedWriteAfterEraseKeepsTheList() {
        QFETCH(QStringList, faults);
        QFETCH(int, closeAtRun);
        QFETCH(bool, timedOut);
        QFETCH(bool, erased);
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        const QStringList before = suite->titles();
        QCOMPARE(bench->profileArea(kPort), writtenArea());
        QVERIFY(bench->queueFaults(kPort, faults));
        if (timedOut) {
            // Only for the runs of this Save Data, whose last one does not end by itself: the
            // healthy runs before it still have seconds to spare on a busy machine.
            UploadDownload::UploaderRuns::setRunTimeLimitMs(4000);
        }

        TransferTests::UploaderPids pids(&suite->window);
        TransferTests::BoxShots shots(QString("devicelink-erased-") + QTest::currentDataTag());
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_writeButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        if (closeAtRun > 0) {
            QVERIFY(settle(
                [&]() { return bench->runs().size() == closeAtRun && dialog->isRunGoing(); }));
            dialog->close();
        }
        QVERIFY(settle([&]() { return boxes.allAnswered() && dialog.isNull(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        const ModalBoxRecorder::Box& box = boxes.seen().last();
        QCOMPARE(box.title, UploadDownloadManager::erasedTitle());
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, UploadDownloadManager::erasedText(timedOut));
        QCOMPARE(box.text.contains("did not finish in time"), timedOut);
        QVERIFY(box.text.contains("may have been erased"));
        QVERIFY(box.text.contains("The profiles in the list are kept"));
        QVERIFY(box.text.contains("Save Data"));

        // Still connected, with the list and the charger's definitions.
        QCOMPARE(writes.count(), 0);
        QCOMPARE(reads.count(), 0);
        QVERIFY(suite->connected);
        QCOMPARE(suite->disconnects, 0);
        QVERIFY(!suite->generator.isMasterLoaded());
        QCOMPARE(suite->titles(), before);
        QVERIFY(suite->link->awaitsRewrite());
        QCOMPARE(bench->profileArea(kPort), erased ? erasedArea() : writtenArea());
        QVERIFY(!pids.seen().isEmpty());
        QVERIFY(pids.allGone());
        QVERIFY(portFreed());

        // Save Data again: the same charger, blank or not, takes the list.
        UploadDownload::UploaderRuns::setRunTimeLimitMs(0);
        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '), writtenArea().toHex(' '));
        QCOMPARE(suite->titles(), before);
        QVERIFY(suite->connected);
        QVERIFY(!suite->link->awaitsRewrite());
        QVERIFY(pids.allGone());
    }

    // A write whose uploader exits 0 but leaves one byte other than the image's (flip:3: the
    // first data byte of its third record, byte 32 of the area, in the device settings). The
    // read-back shows it, so the write has failed: no success is reported, one box says that
    // the charger does not hold what was written, and the connection, the list and the
    // allowance stay; the flash is as the write left it. The next Save Data passes the device
    // check on exactly that area and writes the list byte for byte. Also while the list
    // already waits for a cut charger.
    void writeNotHeldIsAFailedWrite_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<bool>("afterACut");
        for (const char* road : {"save data", "pane save"}) {
            QTest::newRow(road) << QString(road) << false;
            QTest::newRow(qPrintable(QString(road) + ", after a cut")) << QString(road) << true;
        }
    }
    void writeNotHeldIsAFailedWrite() {
        QFETCH(QString, road);
        QFETCH(bool, afterACut);
        QVERIFY(connectWithTheListEdited());
        const QStringList titles = suite->titles();
        const QByteArray written = editedImage();
        if (afterACut) {
            cutSaveData(16);
            if (QTest::currentTestFailed()) {
                return;
            }
            QCOMPARE(bench->profileArea(kPort).toHex(' '), cutArea(written, 16).toHex(' '));
        }
        // Save Data sends the edited list; the pane's save the profiles of the last read, the
        // charger's own.
        QByteArray expected = road == "save data"
                                  ? TestSupport::flashOrder(written, TestSupport::kProfileAreaBytes)
                                  : writtenArea();
        expected[32] = char(expected.at(32) ^ 0x01);
        QVERIFY(bench->queueFaults(kPort, {"none", "none", "flip:3"}));

        TransferTests::BoxShots shots(QString("devicelink-not-held-") + QTest::currentDataTag());
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        const int runsBefore = bench->runs().size();
        if (road == "save data") {
            suite->link->on_writeButtonPressed();
        } else {
            suite->importer.sendProfilesToUploader();
        }
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QStringList looks;
        connect(dialog, &CommunicationDialog::settingsWrite, this,
                [&]() { looks << status(dialog); });
        QVERIFY(settle([&]() { return boxes.allAnswered() && dialog.isNull(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, UploadDownloadManager::unverifiedTitle());
        // The pane's save wrote the device settings as well: the box names them.
        QCOMPARE(boxes.seen().at(0).text,
                 UploadDownloadManager::unverifiedText(true, false, road == "pane save"));
        QCOMPARE(boxes.seen().at(0).text.contains("device settings"), road == "pane save");
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Warning);
        QCOMPARE(looks, QStringList{"Failed!"});
        // No outcome at all: the write is still to be done.
        QCOMPARE(writes.count(), 0);
        QCOMPARE(unitWrites.count(), 0);
        QCOMPARE(reads.count(), 0);
        QCOMPARE(bench->runs().mid(runsBefore), (QStringList{kRead, kErase, kWrite, kRead}));
        QCOMPARE(bench->profileArea(kPort).toHex(' '), expected.toHex(' '));
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());
        QCOMPARE(suite->titles(), titles);

        // Read Data finds that area again: not imported, and the box says that the charger
        // does not hold what was written.
        boxes.answer(QMessageBox::Ok);
        suite->link->on_readButtonPressed();
        QVERIFY2(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }),
                 qPrintable("Read Data did not end with its one box: " + boxes.problems()));
        QCOMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen().at(1).title, UploadDownloadManager::unwrittenAreaTitle());
        QCOMPARE(boxes.seen().at(1).text, UploadDownloadManager::unwrittenAreaText(true));
        QVERIFY(!boxes.seen().at(1).text.contains("did not finish"));
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());
        QCOMPARE(suite->titles(), titles);
        QCOMPARE(bench->profileArea(kPort).toHex(' '), expected.toHex(' '));

        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(written, TestSupport::kProfileAreaBytes).toHex(' '));
        QCOMPARE(suite->titles(), titles);
        QVERIFY(!suite->link->awaitsRewrite());
    }

private:
    // A write cut short leaves the first words of an image on the charger and the rest
    // erased; a disconnect then ends the rewrite allowance. Read afresh, such an area is
    // incomplete wherever the cut falls: before the hardware version (nothing tells which
    // definitions are the charger's), inside a struct (its last word erased, as is all after
    // it), or before or inside the barcode that the variant's definitions hold. The
    // first-generation definitions hold neither a hardware version nor a barcode; there the
    // image order shows the cuts at a struct boundary instead: a version without the device
    // settings, or more profile statistics than profiles (each statistics struct is written
    // with its profile). Only two of its cuts cannot be told from a whole image: right after
    // the device settings (a charger without profiles) and right before the device statistics
    // (written only once they were read).
    //
    // Connect refuses an incomplete area with the one "Incomplete Profile Area" box, keeps
    // the list and writes nothing, and Save Data then has no charger to write to. So does Read
    // Data while another variant's definitions are loaded (the suite connected to a 24 V
    // charger, the first-generation one then put on the port). Only whole images connect,
    // with the variant's definitions; whole first-generation images may lack profile
    // statistics (profiles made in the suite or loaded from a file) and the device
    // statistics. An area that is corrupt, not cut, keeps the box of its import error.
    //
    // The rows: a cut after every data record of the image (16 bytes), after every struct,
    // and inside the device settings, a profile, the device statistics and the barcode (the
    // version and the hardware version are one word each: no cut falls inside them); for the
    // first generation inside every profile and every profile statistics struct instead. Then
    // the whole images, and the whole image with a byte of its device statistics changed. A
    // table is dealt out to `shares` test functions, row i to share i % shares, so that each
    // function stays short.
    //
    // A first-generation image of profiles made in the suite or loaded from a file
    // ("fsv1_without_statistics": no profile statistics, no device statistics) has nothing
    // after its last profile: a cut between two profiles reads as a charger with fewer
    // profiles and cannot be told. A cut inside a profile is incomplete even where the
    // erased words give the profile the right checksum (as at 204 bytes, inside the third
    // profile), except right before the last word of a profile whose checksum is FF (that
    // word reads as erased): the profile reads whole, and the charger holds the profiles up
    // to it. Two of its five profiles have that checksum, the fourth and the last. Its rows are
    // a cut after every word, the whole image, and the whole image with a byte of a profile
    // changed (corrupt, not cut).
    // A row of a cut table: the area the charger holds, the title of the one box (empty: it
    // connects) and the profiles listed when it connects.
    struct CutRow {
        QString tag;
        QByteArray image;
        QString refusal;
        int rows;
    };
    // The columns and this function's share of a cut table (row i to share i % shares); with
    // the first connect share also the cut after the version while the list is empty.
    static void addCutRows(const QString& variant, const QString& road, const QList<CutRow>& table,
                           const QByteArray& afterVersion, int share, int shares) {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("road");      // "connect", or "read data" after a 24 V charger
        QTest::addColumn<QByteArray>("image");  // what the charger's area holds; erased after
        QTest::addColumn<QString>("refusal");   // the title of the one box; empty: it connects
        QTest::addColumn<int>("rows");          // the profiles listed when it connects
        QTest::addColumn<bool>("listed");       // a profile in the list before the read
        for (int i = share; i < table.size(); i += shares) {
            const CutRow& row = table.at(i);
            QTest::newRow(qPrintable(row.tag))
                << variant << road << row.image << row.refusal << row.rows << true;
        }
        if (share == 0 && road == "connect") {
            // Started afresh, the suite holds none of the charger's profiles: its box does
            // not offer to save a list.
            QTest::newRow("after struct 1, the list empty")
                << variant << road << afterVersion << UploadDownloadManager::incompleteAreaTitle()
                << 0 << false;
        }
    }
    static void cutChargerRows(const QString& variant, const QString& road, int share, int shares) {
        if (variant == "fsv1 without statistics") {
            cutFirstGenerationWithoutStatisticsRows(road, share, shares);
            return;
        }
        const QStringList structs =
            QString::fromLatin1(TestSupport::readAll(imageFixture("full_" + variant + ".structs")))
                .split('\n', Qt::SkipEmptyParts);
        QVERIFY(structs.size() >= 38);
        const int size = structs.last().split(' ').value(1).toInt();
        const QByteArray image = TestSupport::readAll(imageFixture("full_" + variant + ".bin"));
        QCOMPARE(size, image.size());
        const bool firstGeneration = variant == "fsv1";
        const auto field = [&](int i, int f) { return structs.at(i).split(' ').value(f).toInt(); };
        QMap<int, QString> cuts;
        for (int at = 16; at < size; at += 16) {
            cuts.insert(at, QString("after record %1").arg(at / 16));
        }
        bool profileCut = false;
        int settingsEnd = 0, deviceStats = 0;
        QList<int> statsStructs;
        for (int i = 0; i < structs.size(); ++i) {
            const int start = field(i, 0), end = field(i, 1), type = field(i, 2);
            settingsEnd = type == 5 ? end : settingsEnd;
            deviceStats = type == 6 ? start : deviceStats;
            if (type == 7) {
                statsStructs << i;
            }
            if (end < size && !cuts.contains(end)) {
                cuts.insert(end, QString("after struct %1 (type %2)").arg(i).arg(type));
            }
            const bool chemistry = type >= 8 && type <= 10;
            const bool inside = firstGeneration ? (type == 7 || chemistry)
                                                : (type == 5 || type == 6 || type == 17 ||
                                                   (chemistry && !profileCut));
            if (inside) {
                profileCut = profileCut || chemistry;
                for (int at = start + 4; at < end; at += 4) {
                    if (!cuts.contains(at)) {
                        cuts.insert(at, QString("inside struct %1 (type %2) at word %3")
                                            .arg(i)
                                            .arg(type)
                                            .arg((at - start) / 4));
                    }
                }
            }
        }
        QVERIFY(settingsEnd > 0 && deviceStats > 0 && statsStructs.size() == 17);
        QList<CutRow> table;
        const QString incomplete = UploadDownloadManager::incompleteAreaTitle();
        for (auto cut = cuts.cbegin(); cut != cuts.cend(); ++cut) {
            // What the image holds after the cut may read as erased itself (a checksum word
            // FF FF FF 00): then nothing was lost, and the charger holds the whole image.
            bool lost = false;
            for (int i = cut.key(); i < size && !lost; ++i) {
                lost = uchar(image.at(i)) != (i % 4 == 3 ? 0x00 : 0xFF);
            }
            int rows = 17;
            if (firstGeneration && cut.key() == settingsEnd) {
                rows = 0;  // a charger without profiles
            } else if (lost && !(firstGeneration && cut.key() == deviceStats)) {
                rows = -1;
            }
            table << CutRow{QString("%1 bytes, %2").arg(cut.key()).arg(cut.value()),
                            image.left(cut.key()), rows < 0 ? incomplete : QString(),
                            qMax(rows, 0)};
        }
        table << CutRow{"the whole image", image, QString(), 17};
        QByteArray changed = image;
        changed[deviceStats + 5] = char(changed.at(deviceStats + 5) ^ 0x01);
        table << CutRow{"the whole image, its device statistics changed", changed,
                        "Import from HEX status", 0};
        if (firstGeneration) {
            // Whole images this suite writes too: the device statistics only once read, and
            // profile statistics only for profiles read from a charger.
            const int firstStats = field(statsStructs.first(), 0);
            const int statsEnd = field(statsStructs.last(), 1);
            const QByteArray head = image.left(firstStats);
            const QByteArray profiles = image.mid(statsEnd, deviceStats - statsEnd);
            const QByteArray tail = image.mid(deviceStats);
            const int ninth = field(statsStructs.at(8), 0);
            table << CutRow{"whole, 8 profiles without statistics",
                            head + image.mid(ninth, statsEnd - ninth) + profiles + tail, QString(),
                            17}
                  << CutRow{"whole, no profile statistics", head + profiles + tail, QString(), 17}
                  << CutRow{"whole, no profile statistics, no device statistics", head + profiles,
                            QString(), 17};
        }
        addCutRows(variant, road, table, image.left(field(1, 1)), share, shares);
    }
    static void cutFirstGenerationWithoutStatisticsRows(const QString& road, int share,
                                                        int shares) {
        const QStringList structs =
            QString::fromLatin1(
                TestSupport::readAll(imageFixture("fsv1_without_statistics.structs")))
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(structs.size(), 8);  // page counter, version, device settings, 5 profiles
        const QByteArray image = TestSupport::readAll(imageFixture("fsv1_without_statistics.bin"));
        const auto field = [&](int i, int f) { return structs.at(i).split(' ').value(f).toInt(); };
        const int size = field(structs.size() - 1, 1);
        QCOMPARE(size, image.size());
        const int settingsEnd = field(2, 1);
        QCOMPARE(field(2, 2), 5);
        // The profiles that end at or before a byte.
        const auto profilesUpTo = [&](int at) {
            int n = 0;
            for (int i = 0; i < structs.size(); ++i) {
                const int type = field(i, 2);
                n += type >= 8 && type <= 10 && field(i, 1) <= at ? 1 : 0;
            }
            return n;
        };
        const QString incomplete = UploadDownloadManager::incompleteAreaTitle();
        QList<CutRow> table;
        int struckFF = 0;
        for (int at = 4; at < size; at += 4) {
            int k = 0;
            while (field(k, 1) < at) {
                ++k;
            }
            const int start = field(k, 0), end = field(k, 1), type = field(k, 2);
            // Where the struct holds only what reads as erased from the cut on (a checksum
            // word FF FF FF 00), the cut lost nothing of it: it reads whole.
            bool lost = false;
            for (int i = at; i < end && !lost; ++i) {
                lost = uchar(image.at(i)) != (i % 4 == 3 ? 0x00 : 0xFF);
            }
            const bool boundary = at == end;
            struckFF += !boundary && !lost ? 1 : 0;
            const int readTo = lost ? -1 : end;
            int rows = -1;
            if (readTo == settingsEnd) {
                rows = 0;  // a charger without profiles
            } else if (readTo > settingsEnd) {
                rows = profilesUpTo(readTo);
            }
            const QString where = boundary ? QString("after struct %1 (type %2)").arg(k).arg(type)
                                           : QString("inside struct %1 (type %2) at word %3")
                                                 .arg(k)
                                                 .arg(type)
                                                 .arg((at - start) / 4);
            table << CutRow{QString("%1 bytes, %2").arg(at).arg(where), image.left(at),
                            rows < 0 ? incomplete : QString(), qMax(rows, 0)};
        }
        // The last word of the fourth and of the last profile.
        QCOMPARE(struckFF, 2);
        table << CutRow{"the whole image", image, QString(), 5};
        // A title byte of the third profile (a Lithium at 164): its checksum fails, and its
        // last word was written.
        QCOMPARE(field(5, 0), 164);
        QByteArray changed = image;
        changed[164 + 5] = char(changed.at(164 + 5) ^ 0x01);
        table << CutRow{"the whole image, a byte of a profile changed", changed,
                        "Import from HEX status", 0};
        addCutRows("fsv1", road, table, image.left(field(1, 1)), share, shares);
    }
    void cutChargerReadAfresh() {
        QFETCH(QString, variant);
        QFETCH(QString, road);
        QFETCH(QByteArray, image);
        QFETCH(QString, refusal);
        QFETCH(int, rows);
        QFETCH(bool, listed);
        const bool readData = road == "read data";
        bench->addCharger(kPort);
        QStringList before;
        int importsBefore = 0;
        if (readData) {
            // Connected to a 24 V charger, whose definitions stay loaded.
            QVERIFY(
                bench->setProfileArea(kPort, TestSupport::readAll(imageFixture("full_24v.bin"))));
            QSignalSpy connectReads(suite->link, SIGNAL(settingsRead(bool)));
            QVERIFY2(connectCharger(connectReads, 0), "the 24 V charger did not connect");
            QVERIFY(suite->connected);
            QCOMPARE(suite->generator.getVXFilePath(), QString("24V_rev7.vx"));
            before = suite->titles();
            importsBefore = suite->strictImports;
        } else if (listed) {
            suite->addNewProfile("Lithium");
            before = suite->titles();
        }
        QVERIFY(bench->setProfileArea(kPort, image));
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(image, TestSupport::kProfileAreaBytes).toHex(' '));
        const QByteArray flash = bench->flash(kPort);
        const int runsBefore = bench->runs().size();

        ModalBoxRecorder boxes;
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        const auto readTheCharger = [&](int tailMs) {
            if (!readData) {
                return connectCharger(reads, tailMs);
            }
            suite->link->on_readButtonPressed();
            return settle([&]() { return !reads.isEmpty() && progressDialog() == nullptr; }, 15000,
                          tailMs);
        };
        const QString read = readData ? "Read Data" : "Connect";
        if (refusal.isEmpty()) {
            QVERIFY2(readTheCharger(300), qPrintable(read + " did not read the charger"));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QVERIFY(boxes.seen().isEmpty());
            QCOMPARE(bools(reads), QList<bool>{true});
            QVERIFY(suite->connected);
            const QString definitions = variant == "24v"    ? "24V_rev7.vx"
                                        : variant == "72v"  ? "72V_rev7.vx"
                                        : variant == "fsv1" ? "48V_FSv1.vx"
                                                            : "48V_FSv2.vx";
            QCOMPARE(suite->generator.getVXFilePath(), definitions);
            QCOMPARE(suite->list->count(), rows);
            QVERIFY(suite->saveData->isEnabled());
            return;
        }
        {
            TransferTests::BoxShots shots(refusal == UploadDownloadManager::incompleteAreaTitle()
                                              ? "devicelink-incomplete-area"
                                              : "devicelink-corrupt-area");
            boxes.answer(QMessageBox::Ok);
            // The refusal comes within the import of the read: nothing comes after it.
            QVERIFY2(readTheCharger(0), qPrintable(read + " did not read the charger"));
            QVERIFY2(settle([&]() { return reads.count() == 2; }, 15000, 0),
                     "the refusal did not come");
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        }
        QCOMPARE(boxes.seen().size(), 1);
        const ModalBoxRecorder::Box& box = boxes.seen().at(0);
        QCOMPARE(box.title, refusal);
        if (refusal == UploadDownloadManager::incompleteAreaTitle()) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.text, UploadDownloadManager::incompleteAreaText(listed));
            QCOMPARE(box.text.contains("Save Profiles to File"), listed);
            QVERIFY(box.text.contains("Overwrite Profile Data"));
        } else {
            QCOMPARE(box.text, UploadDownloadManager::importErrorText(1));
        }
        QCOMPARE(bools(reads), (QList<bool>{true, false}));
        // Not connected, nothing offered, the list as it was.
        QVERIFY(!suite->connected);
        QVERIFY(!suite->link->awaitsRewrite());
        QVERIFY(suite->generator.isMasterLoaded());
        QCOMPARE(suite->strictImports, importsBefore);
        QCOMPARE(suite->titles(), before);
        // Save Data has no charger to write to: pressed, it starts nothing.
        QVERIFY(!suite->saveData->isEnabled());
        QTest::mouseClick(suite->saveButton, Qt::LeftButton);
        QCoreApplication::processEvents();
        QVERIFY(progressDialog() == nullptr);
        QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
        QCOMPARE(bench->flash(kPort), flash);
        QVERIFY(!bench->work().exists("fs_to_write.hex"));
    }

private slots:
    void cutChargerReadAfresh24V_0_data() { cutChargerRows("24v", "connect", 0, 4); }
    void cutChargerReadAfresh24V_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh24V_1_data() { cutChargerRows("24v", "connect", 1, 4); }
    void cutChargerReadAfresh24V_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh24V_2_data() { cutChargerRows("24v", "connect", 2, 4); }
    void cutChargerReadAfresh24V_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh24V_3_data() { cutChargerRows("24v", "connect", 3, 4); }
    void cutChargerReadAfresh24V_3() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh72V_0_data() { cutChargerRows("72v", "connect", 0, 4); }
    void cutChargerReadAfresh72V_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh72V_1_data() { cutChargerRows("72v", "connect", 1, 4); }
    void cutChargerReadAfresh72V_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh72V_2_data() { cutChargerRows("72v", "connect", 2, 4); }
    void cutChargerReadAfresh72V_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh72V_3_data() { cutChargerRows("72v", "connect", 3, 4); }
    void cutChargerReadAfresh72V_3() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh48V_0_data() { cutChargerRows("fsv2", "connect", 0, 4); }
    void cutChargerReadAfresh48V_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh48V_1_data() { cutChargerRows("fsv2", "connect", 1, 4); }
    void cutChargerReadAfresh48V_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh48V_2_data() { cutChargerRows("fsv2", "connect", 2, 4); }
    void cutChargerReadAfresh48V_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfresh48V_3_data() { cutChargerRows("fsv2", "connect", 3, 4); }
    void cutChargerReadAfresh48V_3() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_0_data() { cutChargerRows("fsv1", "connect", 0, 10); }
    void cutChargerReadAfreshFirstGeneration_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_1_data() { cutChargerRows("fsv1", "connect", 1, 10); }
    void cutChargerReadAfreshFirstGeneration_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_2_data() { cutChargerRows("fsv1", "connect", 2, 10); }
    void cutChargerReadAfreshFirstGeneration_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_3_data() { cutChargerRows("fsv1", "connect", 3, 10); }
    void cutChargerReadAfreshFirstGeneration_3() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_4_data() { cutChargerRows("fsv1", "connect", 4, 10); }
    void cutChargerReadAfreshFirstGeneration_4() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_5_data() { cutChargerRows("fsv1", "connect", 5, 10); }
    void cutChargerReadAfreshFirstGeneration_5() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_6_data() { cutChargerRows("fsv1", "connect", 6, 10); }
    void cutChargerReadAfreshFirstGeneration_6() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_7_data() { cutChargerRows("fsv1", "connect", 7, 10); }
    void cutChargerReadAfreshFirstGeneration_7() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_8_data() { cutChargerRows("fsv1", "connect", 8, 10); }
    void cutChargerReadAfreshFirstGeneration_8() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGeneration_9_data() { cutChargerRows("fsv1", "connect", 9, 10); }
    void cutChargerReadAfreshFirstGeneration_9() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_0_data() {
        cutChargerRows("fsv1", "read data", 0, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_1_data() {
        cutChargerRows("fsv1", "read data", 1, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_2_data() {
        cutChargerRows("fsv1", "read data", 2, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_3_data() {
        cutChargerRows("fsv1", "read data", 3, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_3() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_4_data() {
        cutChargerRows("fsv1", "read data", 4, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_4() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_5_data() {
        cutChargerRows("fsv1", "read data", 5, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_5() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_6_data() {
        cutChargerRows("fsv1", "read data", 6, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_6() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_7_data() {
        cutChargerRows("fsv1", "read data", 7, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_7() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_8_data() {
        cutChargerRows("fsv1", "read data", 8, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_8() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationByReadData_9_data() {
        cutChargerRows("fsv1", "read data", 9, 10);
    }
    void cutChargerReadAfreshFirstGenerationByReadData_9() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_0_data() {
        cutChargerRows("fsv1 without statistics", "connect", 0, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_0() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_1_data() {
        cutChargerRows("fsv1 without statistics", "connect", 1, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_1() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_2_data() {
        cutChargerRows("fsv1 without statistics", "connect", 2, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatistics_2() { cutChargerReadAfresh(); }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_0_data() {
        cutChargerRows("fsv1 without statistics", "read data", 0, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_0() {
        cutChargerReadAfresh();
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_1_data() {
        cutChargerRows("fsv1 without statistics", "read data", 1, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_1() {
        cutChargerReadAfresh();
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_2_data() {
        cutChargerRows("fsv1 without statistics", "read data", 2, 3);
    }
    void cutChargerReadAfreshFirstGenerationWithoutStatisticsByReadData_2() {
        cutChargerReadAfresh();
    }

    // After the failed write, neither a Read Data of the erased charger nor a failed Save
    // Data loses the list or the connection; the next good Save Data writes it.
    void theListStaysWritableUntilWritten() {
        QVERIFY(failWriteAfterErase());
        const QStringList titles = suite->titles();
        TransferTests::BoxShots shots("devicelink-blank-read");

        // Read Data finds nothing: it says so and keeps everything.
        {
            ModalBoxRecorder boxes;
            boxes.answer(QMessageBox::Ok);
            QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
            QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
            suite->link->on_readButtonPressed();
            QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, UploadDownloadManager::unwrittenAreaTitle());
            QCOMPARE(boxes.seen().at(0).text, UploadDownloadManager::unwrittenAreaText());
            QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Warning);
            QVERIFY(!bools(reads).contains(false));
            QCOMPARE(writes.count(), 0);
            QVERIFY(suite->connected);
            QCOMPARE(suite->titles(), titles);
            QVERIFY(suite->link->awaitsRewrite());
        }
        // A Save Data whose first read fails: nothing erased this time, nothing lost.
        {
            QVERIFY(bench->queueFaults(kPort, {"marker:comport"}));
            ModalBoxRecorder boxes;
            boxes.answer(QMessageBox::Ok);
            QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
            suite->link->on_writeButtonPressed();
            QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
            QCOMPARE(writes.count(), 0);
            QVERIFY(suite->connected);
            QVERIFY(suite->link->awaitsRewrite());
            QCOMPARE(bench->profileArea(kPort), erasedArea());
        }
        QVERIFY(saveSucceeds());
        QCOMPARE(bench->profileArea(kPort).toHex(' '), writtenArea().toHex(' '));
        QCOMPARE(suite->titles(), titles);
        QVERIFY(!suite->link->awaitsRewrite());
    }

    // A blank profile area passes the device check only for the charger that the failed
    // write erased, on its port and while the suite is still connected to it.
    void neverWritesToAnotherCharger_data() {
        QTest::addColumn<bool>("failedWrite");  // the charger's write failed after its erase
        QTest::addColumn<QString>("then");      // what happened since
        QTest::addColumn<QString>("charger");   // what the port holds at Save Data
        QTest::newRow("blank charger swapped in") << false << "nothing" << QString();
        // Refused, and the connection and the allowance stay for the charger that waits.
        QTest::newRow("another charger after the failed write")
            << true << "nothing" << fixture("other_fsv2.hex");
        QTest::newRow("blank charger after the failed write and a disconnect")
            << true << "disconnect" << QString();
        QTest::newRow("blank charger after the failed write and a new connect")
            << true << "connect" << QString();
    }
    void neverWritesToAnotherCharger() {
        QFETCH(bool, failedWrite);
        QFETCH(QString, then);
        QFETCH(QString, charger);
        if (failedWrite) {
            QVERIFY(failWriteAfterErase());
        } else {
            QVERIFY(startCharger(fixture("save_fsv2.hex")));
            QVERIFY(connectOk());
        }
        QVERIFY(startCharger(charger));  // another charger takes the port
        if (then == "disconnect") {
            suite->link->on_disconnectButtonPressed();
            QVERIFY(!suite->connected);
            // The reset frame has reached the charger once its end of the port has noted it
            // (a blank charger rebuilds its factory area first).
            QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(rxPath()),
                                      QByteArray::fromHex("555500000004"), 5000);
        } else if (then == "connect") {
            ModalBoxRecorder boxes;
            QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
            QVERIFY2(connectRefused(boxes, reads), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().at(0).text, UploadDownloadManager::importErrorText(3));
            QVERIFY(!suite->connected);
        }
        QVERIFY(!suite->link->awaitsRewrite() || then == "nothing");
        const QStringList titles = suite->titles();
        QFile::remove(bench->work().filePath("fs_to_write.hex"));
        saveDataIsRefused();
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(!bench->work().exists("fs_to_write.hex"));
        QCOMPARE(suite->titles(), titles);
    }

    // A write cut off part way (the cable pulled mid-write): the first records of the image
    // are in the flash, the rest erased. That area is this charger's, stopped mid-write: Read
    // Data says so and keeps the list and the connection, and Save Data (or the pane's save)
    // passes its device check and writes the flash byte for byte. The same cut of another
    // charger's image is refused (it does not show which charger it is: a failed read), and
    // that charger keeps what it holds.
    void cutWriteIsWrittenAgain_data() {
        QTest::addColumn<int>("records");   // of the 32 records of the image written
        QTest::addColumn<QString>("then");  // "save data", "pane save" or "other charger"
        QTest::newRow("after the first record") << 1 << "save data";
        QTest::newRow("in the middle") << 16 << "save data";
        QTest::newRow("before the last record with data") << 28 << "save data";
        QTest::newRow("in the middle, then the pane's save") << 16 << "pane save";
        QTest::newRow("another charger cut in the middle") << 16 << "other charger";
        QTest::newRow("another charger cut before its last record") << 28 << "other charger";
    }
    void cutWriteIsWrittenAgain() {
        QFETCH(int, records);
        QFETCH(QString, then);
        QVERIFY(connectWithTheListEdited());
        const QStringList titles = suite->titles();
        const QByteArray written = editedImage();

        TransferTests::UploaderPids pids(&suite->window);
        TransferTests::BoxShots shots(QString("devicelink-cut-") + QTest::currentDataTag());
        cutSaveData(records);
        if (QTest::currentTestFailed()) {
            return;
        }
        QCOMPARE(bench->profileArea(kPort).toHex(' '), cutArea(written, records).toHex(' '));
        QCOMPARE(suite->titles(), titles);

        if (then == "other charger") {
            // Another charger whose own write was cut at the same place takes the port.
            const QString cut = cutImage(fixture("other_fsv2.hex"), records);
            QVERIFY(!cut.isEmpty());
            QVERIFY(startCharger(cut));
            // Its first records are its own profiles, not what the failed write was sending.
            QVERIFY(bench->profileArea(kPort) != cutArea(written, records));
            saveDataIsRefused(false);
            QCOMPARE(suite->titles(), titles);
            return;
        }

        // Read Data finds what the cut left: it says so and keeps everything.
        {
            ModalBoxRecorder boxes;
            boxes.answer(QMessageBox::Ok);
            QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
            suite->link->on_readButtonPressed();
            QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, UploadDownloadManager::unwrittenAreaTitle());
            QVERIFY(!bools(reads).contains(false));
            QVERIFY(suite->connected);
            QVERIFY(suite->link->awaitsRewrite());
            QCOMPARE(suite->titles(), titles);
        }

        ModalBoxRecorder none;
        if (then == "pane save") {
            // The pane writes the profiles of the last read, the charger's own.
            QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
            const int runsBefore = bench->runs().size();
            suite->importer.sendProfilesToUploader();
            QPointer<CommunicationDialog> dialog = progressDialog();
            QVERIFY(dialog);
            QVERIFY(settle([&]() { return unitWrites.count() > 0; }));
            QCOMPARE(bools(unitWrites), QList<bool>{true});
            QCOMPARE(bench->runs().mid(runsBefore), (QStringList{kRead, kErase, kWrite, kRead}));
            QCOMPARE(bench->profileArea(kPort).toHex(' '), writtenArea().toHex(' '));
            dialog->close();
        } else {
            QVERIFY(saveSucceeds());
            QCOMPARE(bench->profileArea(kPort).toHex(' '),
                     TestSupport::flashOrder(written, TestSupport::kProfileAreaBytes).toHex(' '));
        }
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QVERIFY(suite->connected);
        QVERIFY(!suite->link->awaitsRewrite());
        QVERIFY(pids.allGone());
    }

    // While a cut charger waits for the list, another charger on the port (another barcode,
    // or another variant) is not read into the list: Read Data checks it as Save Data does
    // and shows the mismatch look, and the list, the connection and the allowance stay. Put
    // back, the cut charger takes the list with Save Data.
    void readDataOfAnotherChargerWhileTheListWaits_data() {
        QTest::addColumn<QString>("other");
        QTest::newRow("another barcode") << fixture("other_fsv2.hex");
        QTest::newRow("another variant") << fixture("save_72v.hex");
    }
    void readDataOfAnotherChargerWhileTheListWaits() {
        QFETCH(QString, other);
        QVERIFY(connectWithTheListEdited());
        const QStringList titles = suite->titles();
        const QByteArray written = editedImage();
        cutSaveData(16);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(startCharger(other));
        const QByteArray otherFlash = bench->flash(kPort);

        ModalBoxRecorder boxes;
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        const int runsBefore = bench->runs().size();
        suite->link->on_readButtonPressed();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return errorIcon(dialog) == "Communication Error!"; }));
        QCOMPARE(status(dialog), QString("Failed!"));
        auto* ok = dialog->findChild<QPushButton*>("okButton");
        QVERIFY(ok->isVisible() && ok->isEnabled());
        TransferTests::shot(dialog, QString("devicelink-read-data-mismatch-") +
                                        QString(QTest::currentDataTag()).replace(' ', '-'));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(reads.count(), 0);
        QCOMPARE(writes.count(), 0);
        QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
        QCOMPARE(bench->flash(kPort), otherFlash);
        QCOMPARE(suite->titles(), titles);
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());
        QCOMPARE(suite->generator.getVXFilePath(), QString("48V_FSv2.vx"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(settle([&]() { return dialog.isNull(); }));
        QCOMPARE(writes.count(), 0);

        // The cut charger back on the port.
        QVERIFY(startCharger(seedOfFirstBytes(written, 256)));
        QCOMPARE(bench->profileArea(kPort).toHex(' '), cutArea(written, 16).toHex(' '));
        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(written, TestSupport::kProfileAreaBytes).toHex(' '));
        QVERIFY(!suite->link->awaitsRewrite());
    }

    // What one device check found does not carry over to the next: after a read that could
    // not be read (a failed read), another charger's readable area is another charger.
    void failedReadIsForgottenAtTheNextCheck() {
        QVERIFY(connectWithTheListEdited());
        cutSaveData(16);
        if (QTest::currentTestFailed()) {
            return;
        }
        QVERIFY(bench->queueFaults(kPort, {"corrupt"}));
        {
            ModalBoxRecorder boxes;
            boxes.answer(QMessageBox::Ok);
            suite->link->on_writeButtonPressed();
            QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
        }
        QVERIFY(startCharger(fixture("other_fsv2.hex")));
        saveDataIsRefused(true);
    }

    // After a cut, a read that does not show which charger it is: the uploader's file corrupt
    // or cut off, or an area whose structs do not parse (a bit flipped in what the cut wrote,
    // a stray byte where it left erased flash). Save Data, Read Data and the pane's save show
    // the failure look of a failed run and its one box (never the mismatch look), erase and
    // write nothing, and keep the connection, the list and the rewrite allowance; once the
    // charger reads as the cut left it, Save Data writes the list byte for byte.
    void unreadableReadAfterACut_data() {
        QTest::addColumn<QString>("road");
        QTest::addColumn<QString>("fault");  // of the read, or of the area: "flip", "stray"
        for (const char* road : {"save data", "read data", "pane save"}) {
            for (const char* fault : {"corrupt", "truncated", "flip", "stray"}) {
                QTest::newRow(qPrintable(QString("%1, %2").arg(road, fault)))
                    << QString(road) << QString(fault);
            }
        }
    }
    void unreadableReadAfterACut() {
        QFETCH(QString, road);
        QFETCH(QString, fault);
        QVERIFY(connectWithTheListEdited());
        const QStringList titles = suite->titles();
        cutSaveData(16);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QByteArray cut = bench->flash(kPort);
        QByteArray held = cut;
        static const int areaStart = 2 * 0x9C00;
        if (fault == "flip") {
            // Inside the device settings (bytes 8..40 of the area), which the cut wrote.
            held[areaStart + 20] = char(held.at(areaStart + 20) ^ 0x01);
        } else if (fault == "stray") {
            // A data byte of a word the cut left erased.
            QCOMPARE(uchar(held.at(areaStart + 1000)), uchar(0xFF));
            held[areaStart + 1000] = char(0x12);
        } else {
            QVERIFY(bench->queueFaults(kPort, {fault}));
        }
        QVERIFY(TestSupport::writeAll(bench->flashPath(kPort), held));

        TransferTests::BoxShots shots("devicelink-unreadable-" + QString(road).replace(' ', '-') +
                                      "-" + fault);
        QPointer<CommunicationDialog> dialog;
        QString lookUnderTheBox, errorIconUnderTheBox;
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok, [&]() {
            lookUnderTheBox = status(dialog);
            errorIconUnderTheBox = errorIcon(dialog);
        });
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        const int runsBefore = bench->runs().size();
        if (road == "read data") {
            suite->link->on_readButtonPressed();
        } else if (road == "save data") {
            suite->link->on_writeButtonPressed();
        } else {
            suite->importer.sendProfilesToUploader();
        }
        dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
        QCOMPARE(boxes.seen().at(0).text, ConnectDialog::failureText());
        // The failure look, not the mismatch look.
        QCOMPARE(lookUnderTheBox, QString("Failed!"));
        QVERIFY(errorIconUnderTheBox != "Communication Error!");
        QCOMPARE(writes.count(), 0);
        QCOMPARE(unitWrites.count(), 0);
        QCOMPARE(reads.count(), 0);
        QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
        QCOMPARE(bench->flash(kPort), held);
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());
        QCOMPARE(suite->titles(), titles);

        QVERIFY(TestSupport::writeAll(bench->flashPath(kPort), cut));
        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(editedImage(), TestSupport::kProfileAreaBytes).toHex(' '));
        QVERIFY(!suite->link->awaitsRewrite());
    }

    // Every image that failed writes of one allowance were sending counts: a cut leaves part
    // of the edited list's image; the list is edited back, and a Save Data whose erase fails
    // before erasing anything leaves the charger holding that cut of the older image. Save
    // Data then still takes the charger for the one connected, and writes the list.
    void everyImageOfTheAllowanceCounts() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        const QStringList original = suite->titles();
        editTheList();
        cutSaveData(16);
        if (QTest::currentTestFailed()) {
            return;
        }
        const QByteArray older = editedImage();
        const QByteArray held = bench->profileArea(kPort);
        QCOMPARE(held.toHex(' '), cutArea(older, 16).toHex(' '));

        // Back to the charger's own list, whose image is "save_fsv2.bin".
        suite->row(2)->getProfileSettings()->getSettings()->getSetting("title")->setValue(
            QString("Lead"));
        suite->moveRow(0, 3);
        QCOMPARE(suite->titles(), original);
        // What the charger holds is not part of that image alone: a byte written by the cut
        // is neither erased nor what the newer image puts there.
        const QByteArray newer = writtenArea();
        bool fitsNewer = true;
        for (int i = 0; i < held.size(); ++i) {
            const bool erased = uchar(held.at(i)) == (i % 4 == 3 ? 0x00 : 0xFF);
            fitsNewer = fitsNewer && (erased || held.at(i) == newer.at(i));
        }
        QVERIFY(!fitsNewer);

        QVERIFY(bench->queueFaults(kPort, {"none", "exit:3"}));  // the erase fails at once
        {
            ModalBoxRecorder boxes;
            boxes.answer(QMessageBox::Ok);
            suite->link->on_writeButtonPressed();
            QVERIFY(settle([&]() { return boxes.allAnswered() && progressDialog() == nullptr; }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().at(0).title, UploadDownloadManager::erasedTitle());
        }
        QCOMPARE(bench->profileArea(kPort), held);
        QVERIFY(suite->link->awaitsRewrite());

        ModalBoxRecorder none;
        QVERIFY(saveSucceeds());
        QVERIFY2(none.allAnswered(), qPrintable(none.problems()));
        QCOMPARE(bench->profileArea(kPort).toHex(' '), newer.toHex(' '));
        QCOMPARE(suite->titles(), original);
        QVERIFY(!suite->link->awaitsRewrite());
    }

    // The write went through but was reported failed (the link dropped after its last
    // record): the charger holds the whole image. Read Data under the allowance imports it
    // as any readable image: the list is the charger's again and the allowance ends.
    void wholeImageUnderTheAllowanceIsImported() {
        QVERIFY(connectWithTheListEdited());
        const QStringList titles = suite->titles();
        cutSaveData(1000);  // more records than the image has
        if (QTest::currentTestFailed()) {
            return;
        }
        const QByteArray written = editedImage();
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(written, TestSupport::kProfileAreaBytes).toHex(' '));
        QList<ProfileSettings*> before;
        for (int i = 0; i < suite->list->count(); ++i) {
            before << suite->row(i)->getProfileSettings();
        }

        ModalBoxRecorder boxes;
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        const int imports = suite->strictImports;
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() { return reads.count() > 0; }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(bools(reads), QList<bool>{true});
        QCOMPARE(suite->strictImports, imports + 1);
        QVERIFY(suite->connected);
        QVERIFY(!suite->link->awaitsRewrite());
        // New rows, read from the charger: the edited list, numbered by row.
        QCOMPARE(suite->titles(), titles);
        for (int i = 0; i < suite->list->count(); ++i) {
            QVERIFY(!before.contains(suite->row(i)->getProfileSettings()));
            QCOMPARE(value(suite->row(i)->getProfileSettings(), "profile_id"), QString::number(i));
        }
    }

    // ---- the settings pane's save ------------------------------------------------------

    // The pane's save reads the charger first and runs Save Data's device check: the same
    // charger is erased and written; another one on the port shows the mismatch look, and
    // nothing is erased or written. A read whose file cannot be read is a failed read: the
    // failure look and box of a failed run, nothing erased or written.
    void settingsPaneSave_data() {
        QTest::addColumn<QString>("other");  // the charger that takes the port (none: the same)
        QTest::newRow("the same charger") << QString();
        QTest::newRow("another barcode") << fixture("other_fsv2.hex");
        QTest::newRow("another hardware version") << fixture("other_hw_fsv2.hex");
        QTest::newRow("a blank charger") << QString("blank");
        QTest::newRow("a corrupt read") << QString("corrupt");
        QTest::newRow("a truncated read") << QString("truncated");
    }
    void settingsPaneSave() {
        QFETCH(QString, other);
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        const bool failedRead = other == "corrupt" || other == "truncated";
        if (failedRead) {
            QVERIFY(bench->queueFaults(kPort, {other}));
        } else if (!other.isEmpty()) {
            QVERIFY(startCharger(other == "blank" ? QString() : other));
        }
        const QByteArray flash = bench->flash(kPort);
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        ModalBoxRecorder boxes;
        if (failedRead) {
            boxes.answer(QMessageBox::Ok);
        }
        const int runsBefore = bench->runs().size();
        // The pane's save: the profiles of the last read, rebuilt, with the device settings.
        suite->importer.sendProfilesToUploader();
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return unitWrites.count() > 0; }));
        QCOMPARE(writes.count(), 0);
        if (failedRead) {
            QVERIFY(settle([&]() { return boxes.allAnswered() && dialog.isNull(); }));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
            QCOMPARE(boxes.seen().at(0).text, ConnectDialog::failureText());
            QCOMPARE(bools(unitWrites), QList<bool>{false});
            QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
            QCOMPARE(bench->flash(kPort), flash);
            QVERIFY(!suite->connected);
            return;
        }
        QVERIFY(boxes.seen().isEmpty());
        if (other.isEmpty()) {
            QCOMPARE(bools(unitWrites), QList<bool>{true});
            QCOMPARE(status(dialog), QString("Success!"));
            // Read, checked, erased, written and read back.
            QCOMPARE(bench->runs().mid(runsBefore), (QStringList{kRead, kErase, kWrite, kRead}));
            // Nothing was edited: the charger holds what it held.
            QCOMPARE(bench->profileArea(kPort), writtenArea());
            QVERIFY(suite->connected);
        } else {
            QCOMPARE(bools(unitWrites), QList<bool>{false});
            QCOMPARE(status(dialog), QString("Failed!"));
            QCOMPARE(errorIcon(dialog), QString("Communication Error!"));
            TransferTests::shot(dialog, "devicelink-pane-save-mismatch");
            QCOMPARE(bench->runs().mid(runsBefore), QStringList{kRead});
            QCOMPARE(bench->flash(kPort), flash);
            QVERIFY(!suite->connected);
            QVERIFY(!suite->link->awaitsRewrite());
        }
        dialog->close();
        QVERIFY(settle([&]() { return dialog.isNull(); }));
        QCOMPARE(unitWrites.count(), 1);
    }

    void settingsPaneSaveExportFails() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        QVERIFY(QDir().mkpath(bench->work().filePath("fs_to_write.hex/in-the-way")));
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        suite->importer.sendProfilesToUploader();
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Error while uploading!"));
        QCOMPARE(boxes.seen().at(0).text,
                 QString("An error occured while exporting settings to HEX. Please try again."));
        QVERIFY(progressDialog() == nullptr);
        QTest::qWait(300);
        QCOMPARE(bench->runs(), QStringList{kRead});
        QCOMPARE(unitWrites.count(), 0);
    }

    // ---- Disconnect and reset ---------------------------------------------------------

    void disconnectWithRestart() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QVERIFY(connectOk());
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        ModalBoxRecorder boxes;
        suite->link->on_disconnectButtonPressed();
        QCOMPARE(bools(reads), QList<bool>{false});
        QVERIFY(!suite->connected);
        QVERIFY(boxes.seen().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(rxPath()),
                                  QByteArray::fromHex("555500000004"), 5000);
    }

    void resetFromTheFirmwareTool() {
        QVERIFY(startCharger(fixture("save_fsv2.hex")));
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->onResetFromFirmware("\\\\.\\COM7");
        QCOMPARE(suite->link->getPort(), QString("COM7"));
        QCOMPARE(bools(reads), QList<bool>{false});
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(rxPath()),
                                  QByteArray::fromHex("555500000004"), 5000);
        // A later Read Data uses that port.
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() { return reads.count() == 2; }));
        QCOMPARE(bench->runs(), QStringList{kRead});
    }

    void disconnectWithoutACharger() {
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        suite->link->on_COMPortChosen("COM41");
        suite->link->on_disconnectButtonPressed();
        QCOMPARE(bools(reads), QList<bool>{false});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Failed Opening Serial Port"));
    }
};

VANTOREL_TEST_MAIN(DeviceLinkTest)
#include "test_devicelink.moc"
