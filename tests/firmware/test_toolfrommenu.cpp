// The firmware tool window opened from the main window's menu: its port list is the connect
// dialog's, and while the suite is connected to a charger, that charger's port is selected. A
// flash that has succeeded reaches the main window (bundle reload, charger reset) even when
// the tool is closed while its uploader is still ending.
#include <QAction>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/shell/mainwindow.h"
#include "device_link/core/resetframe.h"
#include "device_link/ui/connectdialog.h"
#include "firmware/firmwareflasher.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"
#include "tests/support/widgettexts.h"
#include "tests/transfers/chargerbench.h"

using TestSupport::ModalBoxRecorder;
using TransferTests::ChargerBench;
using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;

namespace {

using TestSupport::entries;
using TestSupport::processGone;

// The reset frame's pause, replaced for the test's lifetime: `atReset` runs while the port is
// open, right after the frame was written.
struct ResetSeam {
    explicit ResetSeam(std::function<void()> atReset) {
        UploadDownload::ResetFrame::setPause([atReset](int) { atReset(); });
    }
    ~ResetSeam() { UploadDownload::ResetFrame::setPause({}); }
    ResetSeam(const ResetSeam&) = delete;
    ResetSeam& operator=(const ResetSeam&) = delete;
};

}  // namespace

class ToolFromMenuTest : public QObject {
    Q_OBJECT

    // Opens the tool from the menu and returns its port list's entries and selection.
    static bool openTool(MainWindow* window, QStringList* listed, QString* selected) {
        window->findChild<QAction*>("actionFlashFirmware")->trigger();
        QPointer<ToolWindow> tool = window->findChild<ToolWindow*>();
        if (!tool) {
            return false;
        }
        auto* ports = tool->findChild<QComboBox*>("comPortsDropdown");
        *listed = entries(ports);
        *selected = ports->currentText();
        TransferTests::shot(tool, "tool-from-menu-" + *selected);
        tool->close();
        return TransferTests::settle([&] { return tool.isNull(); }, 5000);
    }

private slots:
    void connectedPortIsSelected() {
        Q_INIT_RESOURCE(vantorel_images);
        Q_INIT_RESOURCE(vantorel_suite_files);
        UploadDownload::ResetFrame::setPause([](int) {});
        ChargerBench bench;
        QVERIFY(bench.isValid());
        bench.addCharger("COM3");
        bench.addCharger("COM7");
        QVERIFY(bench.seed("COM3", TestSupport::sourcePath("tests/image/fixtures/demo_fsv2.hex")));
        // The computer's own serial port, listed by the system but never offered.
        PortSource::Device own;
        own.portName = "ttyS0";
        bench.ports().addDevice(own);
        QVERIFY(
            bench.work().writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
        ModalBoxRecorder boxes;  // none expected; one that comes is closed and reported
        auto* window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));

        // Not connected: the first entry, as in the connect dialog.
        QStringList listed;
        QString selected;
        QVERIFY(openTool(window, &listed, &selected));
        QCOMPARE(listed, (QStringList{"COM7", "COM3"}));
        QCOMPARE(selected, QString("COM7"));

        // Connected to the charger on COM3, the lower of the two ports.
        QSignalSpy reads(window->wiredObject("deviceLink"), SIGNAL(settingsRead(bool)));
        window->findChild<QAction*>("actionConnectToVan")->trigger();
        QPointer<UploadDownload::ConnectDialog> dialog =
            window->findChild<UploadDownload::ConnectDialog*>();
        QVERIFY(dialog);
        auto* dialogPorts = dialog->findChild<QComboBox*>("comPortsDropdown");
        QCOMPARE(entries(dialogPorts), listed);
        dialogPorts->setCurrentIndex(dialogPorts->findText("COM3"));
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        QVERIFY(TransferTests::settle([&] { return dialog.isNull() && reads.count() >= 1; }));
        QCOMPARE(reads.at(0).at(0).toBool(), true);

        QVERIFY(openTool(window, &listed, &selected));
        QCOMPARE(listed, (QStringList{"COM7", "COM3"}));
        QCOMPARE(selected, QString("COM3"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        delete window;
        UploadDownload::ResetFrame::setPause({});
    }

    // The uploader stays after its success line until it is ended (2 s later); the tool is
    // closed in that time. The main window still hears of the flash once: it reloads the
    // bundles (the description the flash chose, keeping the profiles, gives way to the
    // shipped bundle's overwrite variant) and resets the charger, whose port gets the frame
    // only once the uploader is gone.
    void closedAfterTheSuccessLine_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("window frame") << "frame";
        QTest::newRow("File > Exit") << "exit";
    }
    void closedAfterTheSuccessLine() {
        QFETCH(QString, how);
        Q_INIT_RESOURCE(vantorel_images);
        Q_INIT_RESOURCE(vantorel_suite_files);
        qint64 pid = 0;
        QList<bool> uploaderGoneAtReset;
        ResetSeam seam([&]() { uploaderGoneAtReset << (pid > 0 && processGone(pid)); });
        ChargerBench bench;
        QVERIFY(bench.isValid());
        QVERIFY(bench.addScriptCharger(
            "COM7", TestSupport::sourcePath("tests/image/fixtures/demo_fsv2.hex")));
        QVERIFY(bench.queueFaults("COM7", {"linger"}));
        QVERIFY(
            bench.work().writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
        const QString rx = bench.flashPath("COM7").chopped(QString(".flash").size()) + ".rx";
        ModalBoxRecorder boxes;  // none expected
        auto* window = new MainWindow;
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QByteArray overwriteVariant = TestSupport::readAll("device_overwrite_profiles.txt");
        const QByteArray keepVariant = TestSupport::readAll("device_keep_profiles.txt");
        QVERIFY(!overwriteVariant.isEmpty() && overwriteVariant != keepVariant);

        window->findChild<QAction*>("actionFlashFirmware")->trigger();
        QPointer<ToolWindow> tool = window->findChild<ToolWindow*>();
        QVERIFY(tool);
        QPointer<FirmwareTool::FirmwareFlasher> flasher =
            tool->findChild<FirmwareTool::FirmwareFlasher*>();
        QVERIFY(flasher);
        QSignalSpy flashed(tool.data(), SIGNAL(flashed()));
        auto* ports = tool->findChild<QComboBox*>("comPortsDropdown");
        ports->setCurrentIndex(ports->findText("COM7"));
        QTest::keyClicks(tool->findChild<QLineEdit*>("fileInputBox"),
                         QFileInfo("v1.039.vantorel").absoluteFilePath());
        QTest::mouseClick(tool->findChild<QPushButton*>("submitButton"), Qt::LeftButton);
        auto* uploader = tool->findChild<QProcess*>();
        QVERIFY(uploader && uploader->waitForStarted(10000));
        pid = uploader->processId();

        QTRY_VERIFY_WITH_TIMEOUT(flasher && flasher->isEndingSuccess(), 30000);
        QVERIFY(!processGone(pid));
        QCOMPARE(TestSupport::readAll("device.txt"), keepVariant);
        TransferTests::shot(tool, "tool-closed-after-success-" + how);
        if (how == "frame") {
            tool->close();
        } else {
            tool->findChild<QAction*>("actionExit")->trigger();
        }
        QVERIFY(TransferTests::settle([&] { return tool.isNull(); }, 15000));
        QCOMPARE(flashed.count(), 1);
        QCOMPARE(TestSupport::readAll("device.txt"), overwriteVariant);
        QCOMPARE(uploaderGoneAtReset, QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(rx), UploadDownload::ResetFrame::bytes(),
                                  5000);
        QVERIFY(window->isVisible());
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        delete window;
    }
};

VANTOREL_TEST_MAIN(ToolFromMenuTest)
#include "test_toolfrommenu.moc"
