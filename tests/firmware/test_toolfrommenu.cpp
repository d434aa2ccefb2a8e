// The firmware tool window opened from the main window's menu: its port list is the connect
// dialog's, and while the suite is connected to a charger, that charger's port is selected.
#include <QAction>
#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "app/shell/mainwindow.h"
#include "device_link/core/resetframe.h"
#include "device_link/ui/connectdialog.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"
#include "tests/support/widgettexts.h"
#include "tests/transfers/chargerbench.h"

using TestSupport::ModalBoxRecorder;
using TransferTests::ChargerBench;
using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;

namespace {

using TestSupport::entries;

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
};

VANTOREL_TEST_MAIN(ToolFromMenuTest)
#include "test_toolfrommenu.moc"
