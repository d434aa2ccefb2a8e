// The firmware tool window on its own: its port list and how it follows ports that come and
// go, the bundle checks before a flash, the file dialog, the overwrite choice, the help box,
// the device description put back at exit, and closing() once however the window closes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include "app/boxes/windowplacement.h"
#include "device_link/core/portenumerator.h"
#include "tests/firmware/flashfixture.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmain.h"
#include "tests/support/widgettexts.h"

Q_DECLARE_METATYPE(QMargins)

using namespace FlashTest;
using TestSupport::ModalBoxRecorder;

namespace {

using TestSupport::entries;

// Turns port names into the PortInfo values the window's connect and disconnect handlers take,
// building each from the fixture's device for that name so that it matches what the enumerator
// reports for the same port.
QList<PortInfo> infos(const QStringList& names) {
    QList<PortInfo> list;
    for (const QString& name : names) {
        list << PortEnumerator::toPortInfo(FlashWorkDir::port(name));
    }
    return list;
}

// Runs `answer` on the first file dialog that opens.
void onFileDialog(std::function<void(QFileDialog*)> answer) {
    // The click or action that opens the dialog does not return until the dialog closes, so the
    // answer must run inside that dialog's event loop; a parentless timer polls every 5 ms and
    // keeps polling until it finds a visible file dialog.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, answer]() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            if (dialog && dialog->isVisible()) {
                // Stopped and queued for deletion before answer runs, so each call answers exactly
                // one dialog.
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
        }
    });
    timer->start();
}

}  // namespace

class FirmwareToolWindowTest : public QObject {
    Q_OBJECT
    FlashWorkDir* work = nullptr;

private slots:
    // init and cleanup run around every test function and every data row, so each one gets its own
    // FlashWorkDir, whose ports, files and recorded calls the tests read and change.
    void init() {
        work = new FlashWorkDir;
        QVERIFY(work->isValid());
    }
    void cleanup() {
        delete work;
        work = nullptr;
    }

    // With no file chosen the label says so and the flasher reports "NOPATH" as its path; the
    // window is application-modal and deletes itself when closed, which closingOnce relies on.
    void firstLook() {
        ToolWindow tool;
        QVERIFY(tool.window->isVisible());
        QCOMPARE(tool.window->windowTitle(), QString("Vantorel Firmware Tool"));
        QCOMPARE(tool.window->windowModality(), Qt::ApplicationModal);
        QVERIFY(tool.window->testAttribute(Qt::WA_DeleteOnClose));
        QCOMPARE(tool.window->findChild<QLabel*>("fileSelectedLabel")->text(),
                 QString("No File Selected"));
        QCOMPARE(tool.flasher->getFilePath(), QString("NOPATH"));
        QCOMPARE(tool.marks(), QString(",,,"));
        TestSupport::saveShot(tool.window, "tool-window");
    }

    // Each row starts the window on one system list, may select an entry, then delivers at most
    // one added or removed event; entries are expected highest number first, and where nothing was
    // selected the top entry is current.
    void portList_data() {
        QTest::addColumn<QStringList>("present");  // the ports the system lists at the start
        QTest::addColumn<QString>("select");       // chosen by the user first (may be empty)
        QTest::addColumn<QString>("event");        // "added", "removed" or empty
        QTest::addColumn<QStringList>("eventPorts");
        QTest::addColumn<QStringList>("presentLater");  // the system's list at the event
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("current");
        const QStringList two{"COM1", "COM3"};
        QTest::newRow("reverse order, highest selected")
            << two << ""
            << "" << QStringList{} << two << QStringList{"COM3", "COM1"} << "COM3";
        // Text order would put "COM9" above "COM10"; the expected list sorts by number, 10 above 9
        // above 2.
        QTest::newRow("numeric order, not text order")
            << QStringList{"COM10", "COM9", "COM2"} << ""
            << "" << QStringList{} << QStringList{} << QStringList{"COM10", "COM9", "COM2"}
            << "COM10";
        QTest::newRow("plugged in: rebuilt, new port selected")
            << two << "COM1"
            << "added" << QStringList{"COM5"} << QStringList{"COM1", "COM3", "COM5"}
            << QStringList{"COM5", "COM3", "COM1"} << "COM5";
        // COM3 is already listed, so the event neither rebuilds the list nor moves the selection
        // off COM1.
        QTest::newRow("reported again: nothing changes")
            << two << "COM1"
            << "added" << QStringList{"COM3"} << QStringList{"COM1", "COM3"}
            << QStringList{"COM3", "COM1"} << "COM1";
        // Only COM3 is taken out, and the user's COM1 stays current even though COM4 is now the
        // top entry.
        QTest::newRow("unplugged: only that entry goes")
            << QStringList{"COM1", "COM3", "COM4"} << "COM1"
            << "removed" << QStringList{"COM3"} << QStringList{"COM1", "COM4"}
            << QStringList{"COM4", "COM1"} << "COM1";
        // Removing a port the box never showed leaves both entries, and the current one, as they
        // were.
        QTest::newRow("unplugged, never listed")
            << two << ""
            << "removed" << QStringList{"COM9"} << two << QStringList{"COM3", "COM1"} << "COM3";
        QTest::newRow("no ports") << QStringList{} << ""
                                  << "" << QStringList{} << QStringList{} << QStringList{} << "";
        // The connect dialog's list: the computer's own serial ports are not offered.
        QTest::newRow("own serial port left out")
            << QStringList{"ttyS0", "COM7"} << ""
            << "" << QStringList{} << QStringList{} << QStringList{"COM7"} << "COM7";
        // ttyS0 is never offered, so its arrival changes neither the list nor the selection.
        QTest::newRow("own serial port plugged in: nothing changes")
            << two << "COM1"
            << "added" << QStringList{"ttyS0"} << QStringList{"COM1", "COM3", "ttyS0"}
            << QStringList{"COM3", "COM1"} << "COM1";
        // The list rebuilt when COM2 arrives still leaves out ttyS4, and the new port takes the
        // selection.
        QTest::newRow("rebuilt without own serial ports")
            << QStringList{"ttyS4", "COM1"} << ""
            << "added" << QStringList{"COM2"} << QStringList{"ttyS4", "COM1", "COM2"}
            << QStringList{"COM2", "COM1"} << "COM2";
    }
    void portList() {
        QFETCH(QStringList, present);
        QFETCH(QString, select);
        QFETCH(QString, event);
        QFETCH(QStringList, eventPorts);
        QFETCH(QStringList, presentLater);
        QFETCH(QStringList, shown);
        QFETCH(QString, current);
        QList<InMemoryPortSource::Device> devices;
        for (const QString& name : present) {
            devices << FlashWorkDir::port(name);
        }
        work->ports().setDevices(devices);
        ToolWindow tool;
        auto* box = tool.window->findChild<QComboBox*>("comPortsDropdown");
        // The initial entries must equal what PortEnumerator::offeredPortNames() gives for the
        // same devices, so the window and the enumerator agree on both the filter and the order.
        QCOMPARE(entries(box), PortEnumerator::offeredPortNames());
        if (!select.isEmpty()) {
            box->setCurrentIndex(box->findText(select));
        }
        // The fake system list is switched to presentLater before the handler runs, so the handler
        // sees the ports the system would list at the moment of the event.
        devices.clear();
        for (const QString& name : presentLater) {
            devices << FlashWorkDir::port(name);
        }
        work->ports().setDevices(devices);
        if (event == "added") {
            // The handlers are called directly, so these rows do not depend on the port watcher's
            // timing; portWatcherKeepsTheListCurrent covers that path.
            tool.window->onDevicesConnected(infos(eventPorts));
        } else if (event == "removed") {
            tool.window->onDevicesDisconnected(infos(eventPorts));
        }
        QCOMPARE(entries(box), shown);
        QCOMPARE(box->currentText(), current);
    }

    // Opened while the suite is connected, the window selects the connected port.
    void connectedPortIsSelected_data() {
        QTest::addColumn<QString>("connected");
        QTest::addColumn<QString>("current");
        QTest::newRow("connected on the lower port") << "COM3"
                                                     << "COM3";
        QTest::newRow("connected on the first port") << "COM5"
                                                     << "COM5";
        // With no connected port, or one the system no longer lists (COM4), the window falls back
        // to the top entry, COM5.
        QTest::newRow("not connected") << ""
                                       << "COM5";
        QTest::newRow("connected port gone") << "COM4"
                                             << "COM5";
    }
    // The second constructor argument names the connected port; without setDevices the work dir
    // lists COM5 and COM3.
    void connectedPortIsSelected() {
        QFETCH(QString, connected);
        QFETCH(QString, current);
        QPointer<FirmwareTool::VantorelFirmwareToolWindow> window =
            new FirmwareTool::VantorelFirmwareToolWindow(nullptr, connected);
        auto* box = window->findChild<QComboBox*>("comPortsDropdown");
        QCOMPARE(entries(box), (QStringList{"COM5", "COM3"}));
        QCOMPARE(box->currentText(), current);
        // The window has no parent here, so the test deletes it itself.
        delete window.data();
    }

    // Goes through the real port watcher: adding or removing a fake device has to reach the box on
    // its own, which can take time, hence the polling compares with a five-second limit. After
    // COM3 is chosen by index, the arriving COM8 takes the selection.
    void portWatcherKeepsTheListCurrent() {
        ToolWindow tool;
        auto* box = tool.window->findChild<QComboBox*>("comPortsDropdown");
        QCOMPARE(entries(box), (QStringList{"COM5", "COM3"}));
        box->setCurrentIndex(1);
        work->ports().addDevice(FlashWorkDir::port("COM8"));
        QTRY_COMPARE_WITH_TIMEOUT(entries(box), (QStringList{"COM8", "COM5", "COM3"}), 5000);
        QCOMPARE(box->currentText(), QString("COM8"));
        work->ports().removeDevice("COM5");
        QTRY_COMPARE_WITH_TIMEOUT(entries(box), (QStringList{"COM8", "COM3"}), 5000);
    }

    // Each row types its texts into the field in turn and then presses the flash button; a
    // non-empty title means one information box with that title and text is expected instead of a
    // flash.
    void bundleChecks_data() {
        QTest::addColumn<QStringList>("typed");  // texts typed one after the other
        QTest::addColumn<QString>("title");      // empty: the flash starts
        QTest::addColumn<QString>("text");
        const QString noFile = "Please specify a file to flash to the Vantorel.";
        const QString wrong = "Please choose a .vantorel file to flash to the Vantorel.";
        QTest::newRow("nothing chosen") << QStringList{} << "No File" << noFile;
        QTest::newRow("typed and cleared again")
            << QStringList{"v2.001.vantorel", ""} << "No File" << noFile;
        // The extension check is case-sensitive, so the upper-case extension is refused.
        QTest::newRow("extension in upper case")
            << QStringList{"V2.001.VANTOREL"} << "Wrong File" << wrong;
        QTest::newRow("firmware image") << QStringList{"firmware.hex"} << "Wrong File" << wrong;
        QTest::newRow("extension runs on") << QStringList{"v2.vantorelx"} << "Wrong File" << wrong;
        QTest::newRow("bundle") << QStringList{"v2.001.vantorel"} << ""
                                << "";
        // ".vantorel" followed by another extension passes, while "v2.vantorelx" above does not.
        QTest::newRow("bundle extension then another") << QStringList{"v2.001.vantorel.old"} << ""
                                                       << "";
    }
    void bundleChecks() {
        QFETCH(QStringList, typed);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(QFile::remove("bootlink.exe"));  // a flash that starts goes nowhere
        // Only rows that expect a box queue an OK answer; for the flash rows, waitForBoxes(0) and
        // the size check below require that none opened.
        ModalBoxRecorder boxes;
        if (!title.isEmpty()) {
            boxes.answer(QMessageBox::Ok);
        }
        ToolWindow tool;
        auto* input = tool.window->findChild<QLineEdit*>("fileInputBox");
        for (const QString& t : typed) {
            // Selecting all and pressing Backspace empties the field before each text, so the
            // second text of "typed and cleared again" leaves it empty instead of being appended.
            input->selectAll();
            QTest::keyClick(input, Qt::Key_Backspace);
            QTest::keyClicks(input, t);
        }
        QTest::mouseClick(tool.button("submitButton"), Qt::LeftButton);
        QVERIFY(boxes.waitForBoxes(title.isEmpty() ? 0 : 1));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        if (title.isEmpty()) {
            QCOMPARE(boxes.seen().size(), 0);
            // A started flash leaves both buttons disabled, and the flasher's port is the top
            // entry COM5 in Windows device-path form, \\.\COM5.
            QVERIFY(!tool.button("submitButton")->isEnabled());
            QVERIFY(!tool.button("closeButton")->isEnabled());
            QCOMPARE(tool.flasher->getPort(), QString("\\\\.\\COM5"));
        } else {
            QCOMPARE(boxes.seen().at(0).title, title);
            QCOMPARE(boxes.seen().at(0).text, text);
            QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Information);
            QCOMPARE(boxes.seen().at(0).buttonTexts, QStringList{"OK"});
            QVERIFY(tool.button("submitButton")->isEnabled());
            QVERIFY(tool.button("closeButton")->isEnabled());
            // A refused file reaches neither the fixture's recorded calls nor its log files.
            QVERIFY(work->calls().isEmpty());
            QVERIFY(work->logFiles().isEmpty());
        }
    }

    // The label shows only the part after the last slash or backslash, while the flasher keeps the
    // whole typed text as its path.
    void typedPathNamesItsFile_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("path");
        QTest::newRow("bare name") << "v2.vantorel"
                                   << "File Selected : v2.vantorel"
                                   << "v2.vantorel";
        QTest::newRow("folders") << "/home/u/fw/v2.vantorel"
                                 << "File Selected : v2.vantorel"
                                 << "/home/u/fw/v2.vantorel";
        QTest::newRow("Windows folders") << "C:\\fw\\v2.vantorel"
                                         << "File Selected : v2.vantorel"
                                         << "C:\\fw\\v2.vantorel";
    }
    void typedPathNamesItsFile() {
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, path);
        ToolWindow tool;
        QTest::keyClicks(tool.window->findChild<QLineEdit*>("fileInputBox"), typed);
        QCOMPARE(tool.window->findChild<QLabel*>("fileSelectedLabel")->text(), label);
        QCOMPARE(tool.flasher->getFilePath(), path);
    }

    // The first dialog starts in the current folder with the bundle filter listed first; the
    // chosen absolute path goes to the flasher and the text field, and only its file name goes to
    // the label.
    void fileDialogChoosesTheBundle() {
        QVERIFY(QDir().mkdir("downloads"));
        QVERIFY(QFile::copy(bundleName, "downloads/" + bundleName));
        const QString chosen = QDir::current().absoluteFilePath("downloads/" + bundleName);
        ToolWindow tool;
        QString title;
        QString startFolder;
        QStringList filters;
        // Armed before the click, because the click does not return until the dialog is closed.
        onFileDialog([&](QFileDialog* dialog) {
            title = dialog->windowTitle();
            startFolder = dialog->directory().absolutePath();
            filters = dialog->nameFilters();
            dialog->selectFile(chosen);
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QTest::mouseClick(tool.button("selectFileButton"), Qt::LeftButton);
        QCOMPARE(title, QString("Select Vantorel Firmware File"));
        QCOMPARE(startFolder, QDir::currentPath());
        QCOMPARE(filters, (QStringList{"Vantorel Firmware Files (*.vantorel)", "All Files (*.*)"}));
        QCOMPARE(tool.flasher->getFilePath(), chosen);
        QCOMPARE(tool.window->findChild<QLineEdit*>("fileInputBox")->text(), chosen);
        QCOMPARE(tool.window->findChild<QLabel*>("fileSelectedLabel")->text(),
                 "File Selected : " + bundleName);

        // File > Load File... starts in the folder of the last choice; cancelling keeps it.
        onFileDialog([&](QFileDialog* dialog) {
            startFolder = dialog->directory().absolutePath();
            dialog->reject();
        });
        // QAction::trigger also blocks until the dialog closes, so the answer is set up before it,
        // as it was for the click.
        tool.window->findChild<QAction*>("actionLoad_File")->trigger();
        QCOMPARE(startFolder, QDir::current().absoluteFilePath("downloads"));
        QCOMPARE(tool.flasher->getFilePath(), chosen);
        QCOMPARE(tool.window->findChild<QLabel*>("fileSelectedLabel")->text(),
                 "File Selected : " + bundleName);
    }

    // Where a new window goes: centred over what it belongs to, moved (and cut to size when
    // larger) into the screen's available area, frame included. Worked out by hand.
    void placedGeometry_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("over");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QRect>("placed");
        const QRect screen(0, 0, 1280, 1024);
        const QSize tool(535, 309);
        const QMargins none;
        const QMargins titleBar(4, 30, 4, 4);  // outer size 543 x 343
        // Centred: x = (707 − 535) / 2 = 86, and y = (730 − 309) / 2 = 210.5, taken as 210.
        QTest::newRow("centred over the main window")
            << tool << none << QRect(0, 0, 707, 730) << screen << QRect(86, 210, 535, 309);
        // Centred, y would be 700 + 210 = 910, and its bottom at 1219 passes 1024, so the window
        // moves up to 1024 − 309 = 715; x stays at 300 + 86.
        QTest::newRow("main window reaching below the screen")
            << tool << none << QRect(300, 700, 707, 730) << screen << QRect(386, 715, 535, 309);
        // The outer 543 × 343 is what gets centred: the outer top is (730 − 343) / 2 = 193 (from
        // 193.5), plus the 30 title bar gives 223; the outer left is 82, plus 4 gives 86.
        QTest::newRow("with a frame") << tool << titleBar << QRect(0, 0, 707, 730) << screen
                                      << QRect(86, 223, 535, 309);
        // The outer top moves to 1024 − 343 = 681, so the frame ends at the screen's bottom; the
        // client top is 681 + 30 = 711.
        QTest::newRow("with a frame, below the screen")
            << tool << titleBar << QRect(300, 700, 707, 730) << screen
            << QRect(386, 711, 535, 309);
        // The centred x, −500 + 86 = −414, moves to the left edge 0, while y = 100 + 210 already
        // lies inside.
        QTest::newRow("left of the screen")
            << tool << none << QRect(-500, 100, 707, 730) << screen << QRect(0, 310, 535, 309);
        // The available area's own origin counts: its bottom at 738 forces y = 738 − 309 = 429,
        // and x = 1386 already lies within 1280..2304.
        QTest::newRow("second screen with a task bar")
            << tool << none << QRect(1300, 500, 707, 730) << QRect(1280, 0, 1024, 738)
            << QRect(1386, 429, 535, 309);
        // Without a frame, the window is cut to exactly the available area.
        QTest::newRow("larger than the screen")
            << QSize(1400, 1100) << none << QRect(0, 0, 707, 730) << screen << screen;
        // The outer size is cut to the full 1280 × 1024, so the client area is that minus the
        // frame, 1272 × 990, placed at the frame's left and top widths.
        QTest::newRow("larger than the screen, with a frame")
            << QSize(1400, 1100) << titleBar << QRect(0, 0, 707, 730) << screen
            << QRect(4, 30, 1272, 990);
    }
    void placedGeometry() {
        QFETCH(QSize, size);
        QFETCH(QMargins, frame);
        QFETCH(QRect, over);
        QFETCH(QRect, available);
        QFETCH(QRect, placed);
        QCOMPARE(WindowPlacement::placedGeometry(size, frame, over, available), placed);
    }

    // The window and its file dialog open centred over what they belong to and fully on the
    // screen, even when the main window reaches below it.
    void windowAndFileDialogOnTheScreen() {
        QMainWindow parent;
        parent.resize(707, 730);
        parent.move(50, 300);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QRect available = parent.screen()->availableGeometry();
        // Precondition: the main window must reach outside the available area, or the bottom-edge
        // check below would pass without any moving.
        QVERIFY2(!available.contains(parent.frameGeometry()), "the main window fits the screen");

        QPointer<FirmwareTool::VantorelFirmwareToolWindow> window =
            new FirmwareTool::VantorelFirmwareToolWindow(&parent);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        const QRect tool = window->frameGeometry();
        QVERIFY2(available.contains(tool), qPrintable(QString("%1,%2 %3x%4")
                                                           .arg(tool.x())
                                                           .arg(tool.y())
                                                           .arg(tool.width())
                                                           .arg(tool.height())));
        QVERIFY(qAbs(tool.center().x() - parent.frameGeometry().center().x()) <= 1);
        // Besides lying inside the area, the frame's bottom must equal the area's bottom, as
        // placedGeometry gives when centring would go past the screen.
        QCOMPARE(tool.bottom(), available.bottom());
        TestSupport::saveShot(window, "tool-window-over-main-window");

        QRect dialogRect;
        onFileDialog([&](QFileDialog* dialog) {
            dialogRect = dialog->frameGeometry();
            TestSupport::saveShot(dialog, "tool-file-dialog");
            dialog->reject();
        });
        QTest::mouseClick(window->findChild<QPushButton*>("selectFileButton"), Qt::LeftButton);
        QVERIFY(!dialogRect.isEmpty());
        QVERIFY(available.contains(dialogRect));
        // The dialog is centred horizontally on the tool window to within a pixel; vertically it
        // is either centred or pushed against the top or bottom of the available area.
        QVERIFY(qAbs(dialogRect.center().x() - tool.center().x()) <= 1);
        QVERIFY(qAbs(dialogRect.center().y() - tool.center().y()) <= 1 ||
                dialogRect.bottom() == available.bottom() || dialogRect.top() == available.top());
        delete window.data();
    }

    void overwriteChoiceFollowsTheCheckBox() {
        ToolWindow tool;
        auto* box = tool.window->findChild<QCheckBox*>("deleteProfilesCB");
        QCOMPARE(box->toolTip(), QString("Check this if you are getting an \"Invalid Type\" error "
                                         "when attempting to connect"));
        // The overwrite flag starts off, and each click on the box turns it on or off.
        QVERIFY(!tool.flasher->getOverwriteProfiles());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(tool.flasher->getOverwriteProfiles());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!tool.flasher->getOverwriteProfiles());
    }

    // Every way of closing must delete the window and emit closing() exactly once.
    void closingOnce_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << "close button";
        QTest::newRow("File > Exit") << "exit";
        QTest::newRow("window frame") << "frame";
        QTest::newRow("frame, then Exit") << "frame then exit";
        QTest::newRow("parent window goes") << "parent";
    }
    void closingOnce() {
        QFETCH(QString, how);
        // Only the "parent" row gives the window a parent, and that parent is deleted instead of
        // the window being closed.
        QWidget* parent = how == "parent" ? new QWidget : nullptr;
        QPointer<FirmwareTool::VantorelFirmwareToolWindow> window =
            new FirmwareTool::VantorelFirmwareToolWindow(parent);
        QSignalSpy closing(window.data(), SIGNAL(closing()));
        if (how == "close button") {
            QTest::mouseClick(window->findChild<QPushButton*>("closeButton"), Qt::LeftButton);
        } else if (how == "exit") {
            window->findChild<QAction*>("actionExit")->trigger();
        } else if (how == "frame") {
            window->close();
        } else if (how == "frame then exit") {
            // close() with WA_DeleteOnClose only queues deletion, so the window still exists when
            // exitProgram runs, and it must not emit closing() a second time.
            window->close();
            window->exitProgram();
        } else {
            delete parent;
        }
        // The QPointer becomes null once the window is deleted; QTRY_VERIFY spins the event loop
        // so that a deferred delete can happen.
        QTRY_VERIFY(!window);
        QCOMPARE(closing.count(), 1);
    }

    void exitPutsTheSavedDescriptionBack_data() {
        QTest::addColumn<bool>("saved");
        QTest::newRow("saved description present") << true;
        QTest::newRow("none saved") << false;
    }
    // At exit, a saved device_overwrite.txt is put back as device.txt; without one, device.txt
    // keeps the installed description. Either way the overwrite file is gone afterwards.
    void exitPutsTheSavedDescriptionBack() {
        QFETCH(bool, saved);
        if (saved) {
            QVERIFY(work->dir().writeFile("device_overwrite.txt", "saved description\n"));
        }
        ToolWindow tool;
        tool.window->exitProgram();
        QCOMPARE(work->dir().readFile("device.txt"),
                 saved ? QByteArray("saved description\n") : work->installedDevice());
        QVERIFY(!work->dir().exists("device_overwrite.txt"));
    }

    // The help action runs a modal box that blocks trigger(), so a 5 ms timer reads the box from
    // inside its loop and clicks OK.
    void helpBox() {
        ToolWindow tool;
        QString title;
        QString text;
        int width = 0;
        // Starts as Warning, so a box that was never read fails the NoIcon check.
        QMessageBox::Icon icon = QMessageBox::Warning;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            watcher.stop();
            title = box->windowTitle();
            text = box->text();
            width = box->width();
            icon = box->icon();
            TestSupport::saveShot(box, "help-box");
            box->button(QMessageBox::Ok)->click();
        });
        watcher.start();
        tool.window->findChild<QAction*>("actionHelp")->trigger();
        QCOMPARE(title, QString("Basic Usage"));
        QCOMPARE(icon, QMessageBox::NoIcon);
        QVERIFY2(width >= 520, qPrintable(QString::number(width)));
        // The help text is HTML with 34 spaces between its tags; the first item has no break
        // before it, and each of the other four has "<br>" before it, which gives five items and
        // four breaks.
        const QString gap(34, ' ');
        QVERIFY(text.startsWith(
            "<b><font size = \"5\">Vantorel Firmware Tool Basic Usage:"
            "</font></b>" +
            gap + "<font size = \"4\">" + gap + "<ol>" + gap + "<li>Connect the USB end"));
        QVERIFY(text.endsWith("until this process is complete.</li>" + gap + "</ol>" + gap +
                              "</font>"));
        QCOMPARE(text.count("<li>"), 5);
        QCOMPARE(text.count(gap + "<br><li>"), 4);
        QVERIFY(text.contains("(1/8\" audio plug)"));
        QVERIFY(text.contains("\"Ports (COM & LPT)\""));
    }
};

VANTOREL_TEST_MAIN(FirmwareToolWindowTest)
#include "test_firmwaretoolwindow.moc"
