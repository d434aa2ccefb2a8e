// Flashes run end to end through the tool window against the simulated uploader (a real child
// process every time): the states, bars and check marks, every error box in the state that
// reads it, the watchdog, output cut anywhere by the pipe, the log of each run, the installed
// bundle's files after a failed or cancelled flash and the uploader's end with its run.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "device_link/core/bundleinfo.h"
#include "firmware/flasherrors.h"
#include "tests/firmware/flashfixture.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmain.h"

using namespace FlashTest;
using TestSupport::ModalBoxRecorder;

namespace {

const QString port5 = QStringLiteral("\\\\.\\COM5");

// The log header of a run of the fixture bundle.
QByteArray logHeader(const QString& logName) {
    return "FLASHING VANTOREL FIRMWARE\nHex File Name: v2.001.vantorel\nOutput File Log Name : " +
           logName.toLatin1() + "\n---------------------\n\n";
}

// What the simulated uploader prints for a good flash of the fixture's image (two words,
// eight bytes) with the profiles kept.
QByteArray goodFlashOutput() {
    QByteArray out =
        "bootlink (simulated charger)\n"
        "Opening \\\\.\\COM5 at 115200 baud\n"
        "Bootloader Version is 1.02, device VANTOREL-CHARGER 0x4D51\n"
        "Erasing 0x0000 to 0x9C00\n"
        "All flash above bldr erased\n"
        "Loading firmware_2.001.hex\n"
        "hex file loaded, 8 bytes\n";
    for (const char* step : {"Writing", "Verifying"}) {
        for (int percent = 10; percent <= 100; percent += 10) {
            out +=
                step + QByteArray(percent < 100 ? "  " : " ") + QByteArray::number(percent) + "%\n";
        }
        out += step == QByteArray("Writing") ? "Flash Write success\n" : "Verified Flash OK\n";
    }
    return out;
}

const QString error9Title = QStringLiteral("Unknown Error!");

// Closes the tool window as `how` names it: "frame", "exit" (File > Exit), or "-f" (the
// program's firmware-tool mode: its frame is closed, closing() ends a local event loop and the
// window is then destroyed at once). Returns once the close has been asked for, or for "-f"
// once the window is gone (false when closing() did not come within 20 s).
bool closeTool(ToolWindow& tool, const QString& how) {
    if (how == "exit") {
        tool.window->findChild<QAction*>("actionExit")->trigger();
        return true;
    }
    if (how == "frame") {
        tool.window->close();
        return true;
    }
    QEventLoop loop;
    bool closing = false;
    QObject::connect(tool.window, &FirmwareTool::VantorelFirmwareToolWindow::closing, &loop, [&]() {
        closing = true;
        loop.quit();
    });
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    tool.window->close();
    if (!closing) {
        loop.exec();
    }
    delete tool.window.data();
    return closing;
}

// The ways the tool window is closed during a flash: File > Exit, its frame, and the frame in
// the firmware-tool mode.
void closeWayRows() {
    QTest::addColumn<QString>("how");
    QTest::newRow("File > Exit") << "exit";
    QTest::newRow("window frame") << "frame";
    QTest::newRow("firmware-tool mode") << "-f";
}

}  // namespace

class FirmwareFlasherTest : public QObject {
    Q_OBJECT
    FlashWorkDir* work = nullptr;

private slots:
    void init() {
        work = new FlashWorkDir;
        QVERIFY(work->isValid());
        BundleInfo::setValue("bundle_version", "1.039");
    }
    void cleanup() {
        delete work;
        work = nullptr;
    }

    // Each scenario: one flash, its box (if any), the look of the window afterwards and the
    // files it leaves.
    void scenarios_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("uploaderThere");
        QTest::addColumn<QString>("settle");  // Error9 runs: what to wait for before the tick
        QTest::addColumn<QString>("title");   // of the box; empty for a success
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("bars");
        QTest::addColumn<bool>("lingers");  // the uploader runs on until it is ended

        const QString ok = "√,√,√,√";
        const QString full = "100,100,100,100";
        const QString bad = "Flashing Error!";
        const QString badPort = "Incorrect COM port or Vantorel is not in Bootloader";
        auto success = [&](const char* row, const char* fault) {
            QTest::newRow(row) << fault << "COM5" << true << ""
                               << ""
                               << "" << ok << full << false;
        };
        success("success", "");
        success("success, one byte per read", "chunks:bytes");
        success("success, markers cut across reads", "chunks:split");
        success("success, two messages per read", "chunks:2");
        success("success, all markers in one read", "chunks:all");

        QTest::newRow("Error1: no bootloader") << "marker:timeout"
                                               << "COM5" << true << "" << bad << badPort << ",,,"
                                               << "0,0,0,0" << false;
        QTest::newRow("Error1: version and time-out cut across reads")
            << "marker:timeout,chunks:split"
            << "COM5" << true << "" << bad << badPort << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error1: one byte per read")
            << "marker:timeout,chunks:bytes"
            << "COM5" << true << "" << bad << badPort << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error2 while erasing") << "marker:findfile"
                                              << "COM5" << true << ""
                                              << "Flashing Error"
                                              << "Firmware file not found!"
                                              << ",!,,"
                                              << "100,0,0,0" << false;
        QTest::newRow("Error2 while loading") << "marker:loadfile"
                                              << "COM5" << true << ""
                                              << "Flashing Error"
                                              << "Firmware file not found!"
                                              << "√,!,,"
                                              << "100,0,0,0" << false;
        QTest::newRow("Error3: no device description")
            << "marker:device"
            << "COM5" << true << "" << bad
            << "\"device.txt\" not found! Please reinstall the program."
            << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error4: marker")
            << "marker:comport"
            << "COM5" << true << "" << bad
            << "Cannot open COM port. Please try selecting a different one."
            << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error4: the uploader stays after its error")
            << "marker:comport,linger"
            << "COM5" << true << "" << bad
            << "Cannot open COM port. Please try selecting a different one."
            << ",,,"
            << "0,0,0,0" << true;
        QTest::newRow("Error4: no charger on the port")
            << ""
            << "COM3" << true << "" << bad
            << "Cannot open COM port. Please try selecting a different one."
            << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error5: verify fails")
            << "marker:verify"
            << "COM5" << true << "" << bad
            << "Verification Failed. The firmware file could be corrupted."
            << "√,√,√,!"
            << "100,100,100,50" << false;
        QTest::newRow("Error13: no stx")
            << "marker:stx"
            << "COM5" << true << "" << bad << "\"no stx char!\" - Known bug. Please try again."
            << ",,,"
            << "0,0,0,0" << false;

        QTest::newRow("Error9: silent hang") << "silent,hang"
                                             << "COM5" << true << "started" << error9Title << ""
                                             << ",,,"
                                             << "0,0,0,0" << true;
        QTest::newRow("Error9: stall mid-upload")
            << "stall:50"
            << "COM5" << true << "Writing  50%" << error9Title << ""
            << "√,√,,"
            << "100,100,50,0" << true;
        QTest::newRow("Error9: crash") << "crash"
                                       << "COM5" << true << "ended" << error9Title << ""
                                       << ",,,"
                                       << "0,0,0,0" << false;
        QTest::newRow("Error9: non-zero exit, no output")
            << "silent,exit:3"
            << "COM5" << true << "ended" << error9Title << ""
            << ",,,"
            << "0,0,0,0" << false;
        QTest::newRow("Error9: no uploader") << ""
                                             << "COM5" << false << "ended" << error9Title << ""
                                             << ",,,"
                                             << "0,0,0,0" << false;
    }
    void scenarios() {
        QFETCH(QString, fault);
        QFETCH(QString, port);
        QFETCH(bool, uploaderThere);
        QFETCH(QString, settle);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, marks);
        QFETCH(QString, bars);
        QFETCH(bool, lingers);
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        if (!uploaderThere) {
            QVERIFY(QFile::remove("bootlink.exe"));
        }
        const bool success = title.isEmpty();
        const bool watchdog = title == error9Title;

        ModalBoxRecorder boxes;
        ToolWindow tool;
        QVERIFY(tool.flasher);
        auto* ports = tool.window->findChild<QComboBox*>("comPortsDropdown");
        ports->setCurrentIndex(ports->findText(port));
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        QSignalSpy reset(tool.window, SIGNAL(resetVantorelSignalFT(QString)));
        if (!success) {
            boxes.answer(QMessageBox::Ok);
        }
        tool.startFlash(bundleName);
        QVERIFY(!tool.button("submitButton")->isEnabled());
        QVERIFY(!tool.button("closeButton")->isEnabled());
        QPointer<QProcess> uploader = tool.uploader();
        QVERIFY(uploader);
        const qint64 pid = uploaderThere ? waitForPid(uploader) : 0;

        if (watchdog) {
            if (settle == "started") {
                QTRY_COMPARE_WITH_TIMEOUT(work->calls().size(), 1, 10000);
                QTest::qWait(300);
            } else if (settle == "ended") {
                QTRY_VERIFY_WITH_TIMEOUT(!uploader || uploader->state() == QProcess::NotRunning,
                                         10000);
                QTest::qWait(100);
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(work->dir()
                                             .readFile("logs/" + tool.flasher->logFileName())
                                             .contains(settle.toLatin1()),
                                         10000);
            }
            // Just under four seconds without progress are allowed; four end the run.
            tool.now += 3999;
            tool.flasher->checkAppFrozen();
            QCOMPARE(boxes.seen().size(), 0);
            QVERIFY(tool.flasher->getState() != 6);
            tool.now += 1;
            tool.flasher->checkAppFrozen();
        }
        QTRY_COMPARE_WITH_TIMEOUT(tool.flasher->getState(), 6, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(tool.button("submitButton")->isEnabled(), 10000);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));

        if (success) {
            QCOMPARE(boxes.seen().size(), 0);
            QCOMPARE(flashed.count(), 1);
            QCOMPARE(reset.count(), 1);
            QCOMPARE(reset.at(0).at(0).toString(), port5);
            // The flashed bundle's files stay, with the description chosen (profiles kept).
            QCOMPARE(work->dir().readFile("master.vx"), flashedMaster);
            QCOMPARE(work->dir().readFile("device.txt"), flashedKeepDescription);
            QVERIFY(work->dir().exists(flashedImage));
            QCOMPARE(work->chargerFlash().mid(0x100, 4), QByteArray::fromHex("01020300"));
            QCOMPARE(work->chargerFlash().mid(0x10000, 4), QByteArray::fromHex("04050600"));
            QCOMPARE(work->chargerFlash().mid(0x13800, 4), QByteArray::fromHex("11223300"));
        } else {
            QCOMPARE(boxes.seen().size(), 1);
            const ModalBoxRecorder::Box box = boxes.seen().at(0);
            QCOMPARE(box.title, title);
            if (watchdog) {
                QCOMPARE(box.text, FlashErrors::error9Text(tool.flasher->logFileName()));
                QVERIFY(box.text.contains("\"logs/outputlog-"));
            } else {
                QCOMPARE(box.text, text);
            }
            QCOMPARE(box.icon,
                     title == "Flashing Error" ? QMessageBox::Critical : QMessageBox::NoIcon);
            QCOMPARE(box.buttonTexts, QStringList{"OK"});
            QCOMPARE(flashed.count(), 0);
            QCOMPARE(reset.count(), 0);
            // The installed bundle's files are back.
            QVERIFY(work->holdsInstalledFiles());
        }
        QCOMPARE(BundleInfo::value("bundle_version"), QString("1.039"));
        QCOMPARE(tool.marks(), marks);
        QCOMPARE(tool.bars(), bars);
        QVERIFY(!tool.anyBarBusy());
        // Whatever the end, the window can be closed again.
        QVERIFY(tool.button("closeButton")->isEnabled());
        // The run's uploader is gone, its object too.
        QTRY_VERIFY(!uploader);
        if (pid > 0) {
            QVERIFY(processGone(pid));
        } else {
            QVERIFY(!lingers);
        }
        // One log for the run, its header first.
        QCOMPARE(work->logFiles(), QStringList{tool.flasher->logFileName()});
        QVERIFY(work->dir()
                    .readFile("logs/" + tool.flasher->logFileName())
                    .startsWith(logHeader(tool.flasher->logFileName())));
        if (success && fault.isEmpty()) {
            QCOMPARE(work->calls(),
                     QStringList{QDir::currentPath() + "\t-s\t" + port5 +
                                 "\t-h\t-V\t-e\t-w\tfirmware_2.001.hex\t-v\tfirmware_2.001.hex"});
        }
    }

    void overwriteChoiceReachesTheUploader_data() {
        QTest::addColumn<bool>("overwrite");
        QTest::newRow("overwrite profile data") << true;
        QTest::newRow("keep profile data") << false;
    }
    void overwriteChoiceReachesTheUploader() {
        QFETCH(bool, overwrite);
        ToolWindow tool;
        tool.window->findChild<QCheckBox*>("deleteProfilesCB")->setChecked(overwrite);
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 20000);
        QCOMPARE(work->dir().readFile("device.txt"),
                 overwrite ? flashedOverwriteDescription : flashedKeepDescription);
        // The overwrite description erases the profile area with the firmware.
        QCOMPARE(work->chargerFlash().mid(0x13800, 4),
                 QByteArray::fromHex(overwrite ? "FFFFFF00" : "11223300"));
    }

    // The uploader's output handed over in reads cut as the test chooses (no uploader runs:
    // "bootlink.exe" is missing, so nothing else arrives).
    void outputCutAnywhere_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<bool>("ended");  // the output ends after the last read
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("bars");

        const QByteArray good = goodFlashOutput();
        QList<QByteArray> bytes;
        for (char c : good) {
            bytes << QByteArray(1, c);
        }
        QList<QByteArray> lines;
        for (const QByteArray& line : good.split('\n')) {
            if (!line.isEmpty()) {
                lines << line + "\n";
            }
        }
        QList<QByteArray> halves;  // every line cut in its middle
        for (const QByteArray& line : lines) {
            halves << line.left(line.size() / 2) << line.mid(line.size() / 2);
        }
        QList<QByteArray> beforePercent;  // the number and its percent sign apart
        for (const QByteArray& line : lines) {
            const int at = line.indexOf('%');
            if (at > 0) {
                beforePercent << line.left(at) << line.mid(at);
            } else {
                beforePercent << line;
            }
        }
        const QString full = "100,100,100,100";
        QTest::newRow("a line per read") << lines << false << 6 << "" << full;
        QTest::newRow("a byte per read") << bytes << false << 6 << "" << full;
        QTest::newRow("everything in one read")
            << QList<QByteArray>{good} << false << 6 << "" << full;
        QTest::newRow("lines cut in the middle") << halves << false << 6 << "" << full;
        QTest::newRow("numbers cut from their percent signs")
            << beforePercent << false << 6 << "" << full;
        QTest::newRow("CR LF line ends")
            << QList<QByteArray>{QByteArray(good).replace("\n", "\r\n")} << false << 6 << ""
            << full;
        QTest::newRow("progress overwritten with CR")
            << QList<QByteArray>{
                   "All flash above bldr erased\nhex file loaded\n"
                   "Writing  10%\rWriting  20%\rWriting 30%\r"}
            << false << 3 << "" << "100,100,30,0";
        QTest::newRow("last line without line end, output ended")
            << QList<QByteArray>{good.chopped(1)} << true << 6 << "" << full;
        QTest::newRow("last line without line end, output goes on")
            << QList<QByteArray>{good.chopped(1)} << false << 4 << ""
            << "100,100,100,100";
        QTest::newRow("version and time-out on two lines, reads cut inside them")
            << QList<QByteArray>{"Bootloader Version is", " 1.02\n", "Error: Time", "out\n"}
            << false << 6 << "Flashing Error!"
            << "0,0,0,0";
        QTest::newRow("input file error before the erase marker, one read")
            << QList<QByteArray>{"failed to find input file\nAll flash above bldr erased\n"}
            << false << 6 << "Flashing Error"
            << "100,0,0,0";
        QTest::newRow("input file error after the erase marker, one read")
            << QList<QByteArray>{"All flash above bldr erased\nfailed to find input file\n"}
            << false << 6 << "Flashing Error"
            << "100,0,0,0";
        QTest::newRow("verified before written is ignored")
            << QList<QByteArray>{"All flash above bldr erased\nhex file loaded\n"
                                 "Verified Flash OK\nfailed to find input file\n"}
            << false << 3 << "" << "100,100,0,0";
    }
    void outputCutAnywhere() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(bool, ended);
        QFETCH(int, state);
        QFETCH(QString, box);
        QFETCH(QString, bars);
        QVERIFY(QFile::remove("bootlink.exe"));
        ModalBoxRecorder boxes;
        if (!box.isEmpty()) {
            boxes.answer(QMessageBox::Ok);
        }
        ToolWindow tool;
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QTRY_VERIFY(!tool.uploader() || tool.uploader()->state() == QProcess::NotRunning);
        for (const QByteArray& read : reads) {
            tool.flasher->takeOutput(read);
        }
        if (ended) {
            tool.flasher->takeEndOfOutput();
        }
        QVERIFY(boxes.waitForBoxes(box.isEmpty() ? 0 : 1));
        QCOMPARE(tool.flasher->getState(), state);
        QCOMPARE(flashed.count(), state == 6 && box.isEmpty() ? 1 : 0);
        QCOMPARE(boxes.seen().isEmpty() ? QString() : boxes.seen().at(0).title, box);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(tool.bars(), bars);
        // Every read reached the log unchanged.
        QVERIFY(work->dir().readFile("logs/" + tool.flasher->logFileName()).contains(reads.join()));
    }

    // In the upload and verify steps only a parsed percentage refreshes the watchdog's stamp.
    void progressKeepsTheWatchdogAway_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("refreshes");
        QTest::addColumn<int>("value");  // the upload bar afterwards (0: unchanged)
        QTest::newRow("two digits") << QByteArray("Writing 45%") << true << 45;
        QTest::newRow("hundred") << QByteArray("Writing 100%") << true << 100;
        QTest::newRow("blank and a digit") << QByteArray("Writing  7%") << true << 7;
        QTest::newRow("out of range") << QByteArray("Writing x5%") << true << 0;
        QTest::newRow("sign at position 1") << QByteArray("5%") << false << 0;
        QTest::newRow("no sign") << QByteArray("Writing row 12") << false << 0;
        QTest::newRow("input file error is progress text")
            << QByteArray("failed to find input file") << false << 0;
    }
    void progressKeepsTheWatchdogAway() {
        QFETCH(QByteArray, line);
        QFETCH(bool, refreshes);
        QFETCH(int, value);
        QVERIFY(QFile::remove("bootlink.exe"));
        ModalBoxRecorder boxes;
        if (!refreshes) {
            boxes.answer(QMessageBox::Ok);
        }
        ToolWindow tool;
        tool.startFlash(bundleName);
        tool.flasher->takeOutput("All flash above bldr erased\nhex file loaded\n");
        QCOMPARE(tool.flasher->getState(), 3);
        tool.now += 3000;
        tool.flasher->takeOutput(line + "\n");
        tool.now += 1000;  // four seconds after the state change, one after the line
        tool.flasher->checkAppFrozen();
        QCOMPARE(tool.flasher->getState(), refreshes ? 3 : 6);
        QCOMPARE(tool.bar("uploadPB")->value(), value);
        QVERIFY(boxes.waitForBoxes(refreshes ? 0 : 1));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    }

    // The watchdog counts milliseconds since the last sign of life: a run is stopped at the
    // first tick once four whole seconds have passed, never earlier.
    void watchdogBoundary_data() {
        QTest::addColumn<qint64>("origin");   // the clock when the run starts
        QTest::addColumn<qint64>("elapsed");  // milliseconds until the tick
        QTest::addColumn<bool>("stopped");
        QTest::newRow("3.1 s, the start late in its second")
            << qint64(2900) << qint64(3100) << false;
        QTest::newRow("3.99 s") << qint64(1000000) << qint64(3990) << false;
        QTest::newRow("3.999 s") << qint64(1000000) << qint64(3999) << false;
        QTest::newRow("4.0 s") << qint64(1000000) << qint64(4000) << true;
        QTest::newRow("4.0 s, the start late in its second")
            << qint64(2900) << qint64(4000) << true;
        QTest::newRow("9 s") << qint64(1000000) << qint64(9000) << true;
    }
    void watchdogBoundary() {
        QFETCH(qint64, origin);
        QFETCH(qint64, elapsed);
        QFETCH(bool, stopped);
        QVERIFY(QFile::remove("bootlink.exe"));  // nothing but the watchdog ends the run
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        ToolWindow tool;
        tool.now = origin;
        tool.startFlash(bundleName);
        QCOMPARE(tool.flasher->getState(), 1);
        tool.now += elapsed;
        tool.flasher->checkAppFrozen();
        QVERIFY(boxes.waitForBoxes(stopped ? 1 : 0, 2000));
        QCOMPARE(tool.flasher->getState() == 6, stopped);
        QCOMPARE(boxes.seen().size(), stopped ? 1 : 0);
        if (!stopped) {
            // The next tick, four seconds or more after the start, stops it.
            tool.now = origin + 4000 + (elapsed % 1000);
            tool.flasher->checkAppFrozen();
            QVERIFY(boxes.waitForBoxes(1, 2000));
            QCOMPARE(tool.flasher->getState(), 6);
        }
        QCOMPARE(boxes.seen().at(0).title, error9Title);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(tool.button("submitButton")->isEnabled());
        QVERIFY(tool.button("closeButton")->isEnabled());
        QVERIFY(work->holdsInstalledFiles());
    }

    // After a success the uploader is given time to end by itself, with the event loop
    // running; flashed() and the reset request come only once it is gone. This uploader never
    // ends by itself: a flasher that waited for it without turning the event loop would hold
    // the loop for the whole grace time, far beyond any pause a loaded machine makes.
    void successWaitsForTheUploaderWithoutBlocking() {
        qputenv("VANTOREL_SIM_FAULT", "linger");  // the uploader stays after its run
        ToolWindow tool;
        qint64 pid = 0;
        bool goneAtReset = false;
        bool goneAtFlashed = false;
        QObject::connect(tool.window, &FirmwareTool::VantorelFirmwareToolWindow::flashed,
                         [&]() { goneAtFlashed = pid > 0 && processGone(pid); });
        QObject::connect(tool.window,
                         &FirmwareTool::VantorelFirmwareToolWindow::resetVantorelSignalFT,
                         [&](const QString&) { goneAtReset = pid > 0 && processGone(pid); });
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout,
                         [&]() { longestGap = qMax(longestGap, sinceTick.restart()); });
        tool.startFlash(bundleName);
        // From the started run to flashed(): the run's output, its success and the end of
        // its uploader.
        sinceTick.start();
        ticker.start();
        pid = waitForPid(tool.uploader());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(tool.flasher->getState() == 6, 20000);
        QVERIFY(tool.flasher->isEndingRun());
        QCOMPARE(flashed.count(), 0);
        QVERIFY(!tool.button("submitButton")->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 10000);
        ticker.stop();
        QVERIFY2(longestGap < FirmwareTool::FirmwareFlasher::successExitWaitMs,
                 qPrintable(QString::number(longestGap)));
        QVERIFY(goneAtFlashed);
        QVERIFY(goneAtReset);
        QVERIFY(tool.button("submitButton")->isEnabled());
        QVERIFY(tool.button("closeButton")->isEnabled());
        const QByteArray log = work->dir().readFile("logs/" + tool.flasher->logFileName());
        QVERIFY(log.contains("Verified Flash OK\n"));
        QVERIFY(log.contains("The uploader was ended."));
    }

    void logHoldsEveryChunkAndTheErrorOutput() {
        qputenv("VANTOREL_SIM_FAULT", "stderr");
        ToolWindow tool;
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 20000);
        const QString name = tool.flasher->logFileName();
        static const QRegularExpression pattern(
            "^outputlog-[A-Z][a-z]{2}-[A-Z][a-z]+-[0-9]{1,2}-[0-9]{4}--"
            "[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}-(am|pm)\\.txt$");
        QVERIFY2(pattern.match(name).hasMatch(), qPrintable(name));
        QByteArray log = work->dir().readFile("logs/" + name);
        const QByteArray warning = "Warning: simulated error output\n";
        QCOMPARE(log.count(warning), 1);
        log.replace(warning, "");
        QCOMPARE(log, logHeader(name) + goodFlashOutput());
    }

    void eachRunHasItsOwnLog() {
        // Runs that start in the same second: the names of the next seconds are taken.
        QVERIFY(QDir().mkdir("logs"));
        const QDateTime start = QDateTime::currentDateTime();
        QStringList taken;
        for (int s = 0; s < 5; ++s) {
            taken << FirmwareTool::FirmwareFlasher::logFileNameFor(start.addSecs(s));
            QVERIFY(work->dir().writeFile("logs/" + taken.last(), "earlier run\n"));
        }
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        boxes.answer(QMessageBox::Ok);
        ToolWindow tool;
        qputenv("VANTOREL_SIM_FAULT", "marker:comport");
        tool.startFlash(bundleName);
        const QString first = tool.flasher->logFileName();
        QVERIFY2(taken.contains(first.chopped(6) + ".txt"), qPrintable(first));
        QVERIFY(first.endsWith("-2.txt"));
        QTRY_VERIFY_WITH_TIMEOUT(tool.button("submitButton")->isEnabled(), 10000);
        tool.startFlash(bundleName);
        const QString second = tool.flasher->logFileName();
        QTRY_VERIFY_WITH_TIMEOUT(tool.button("submitButton")->isEnabled(), 10000);
        QVERIFY(second != first);
        for (const QString& name : taken) {
            QCOMPARE(work->dir().readFile("logs/" + name), QByteArray("earlier run\n"));
        }
        QVERIFY(work->dir().readFile("logs/" + first).contains("Can not open comport"));
        QVERIFY(work->dir().readFile("logs/" + second).contains("Can not open comport"));
        QVERIFY(boxes.waitForBoxes(2));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
    }

    void flashGoesOnWithoutALog() {
        QVERIFY(work->dir().writeFile("logs", "a file where the folder should be\n"));
        ToolWindow tool;
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 20000);
        QCOMPARE(work->dir().readFile("logs"), QByteArray("a file where the folder should be\n"));
    }

    // While the box is open the run has already ended: the uploader is gone, the log is
    // complete on disk and the installed files are back.
    void runIsOverWhileTheBoxIsOpen() {
        // The uploader would stay after its error: only the flasher ends it.
        qputenv("VANTOREL_SIM_FAULT", "marker:verify,stderr,linger");
        ToolWindow tool;
        qint64 pid = 0;
        bool goneWhileOpen = false;
        QByteArray logWhileOpen;
        bool filesBackWhileOpen = false;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            watcher.stop();
            goneWhileOpen = pid > 0 && processGone(pid);
            logWhileOpen = work->dir().readFile("logs/" + tool.flasher->logFileName());
            filesBackWhileOpen = work->holdsInstalledFiles();
            box->button(QMessageBox::Ok)->click();
        });
        watcher.start();
        tool.startFlash(bundleName);
        pid = waitForPid(tool.uploader());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(tool.button("submitButton")->isEnabled(), 20000);
        QVERIFY(goneWhileOpen);
        QVERIFY(filesBackWhileOpen);
        QVERIFY(logWhileOpen.contains("Verifying  50%\nError: verify fail\n"));
        QVERIFY(logWhileOpen.contains("Warning: simulated error output\n"));
    }

    // The window closed from its frame while an error box is open over it.
    void windowClosedWhileTheBoxIsOpen() {
        qputenv("VANTOREL_SIM_FAULT", "marker:comport");
        ToolWindow tool;
        QSignalSpy closing(tool.window, SIGNAL(closing()));
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible() && tool.window) {
                watcher.stop();
                tool.window->close();
                box->button(QMessageBox::Ok)->click();
            }
        });
        watcher.start();
        tool.startFlash(bundleName);
        QTRY_VERIFY_WITH_TIMEOUT(!tool.window, 20000);
        QCOMPARE(closing.count(), 1);
        QVERIFY(work->holdsInstalledFiles());
    }

    // Closed before the success line, the run is cut off: its uploader is ended, the installed
    // bundle's files come back and nothing is told.
    void closingMidFlashEndsTheRun_data() { closeWayRows(); }
    void closingMidFlashEndsTheRun() {
        QFETCH(QString, how);
        qputenv("VANTOREL_SIM_FAULT", "stall:30");
        ToolWindow tool;
        QSignalSpy closing(tool.window, SIGNAL(closing()));
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        QSignalSpy reset(tool.window, SIGNAL(resetVantorelSignalFT(QString)));
        tool.startFlash(bundleName);
        const qint64 pid = waitForPid(tool.uploader());
        QVERIFY(pid > 0);
        QTRY_COMPARE_WITH_TIMEOUT(tool.bar("uploadPB")->value(), 30, 20000);
        const QString logName = tool.flasher->logFileName();
        QVERIFY(closeTool(tool, how));
        QTRY_VERIFY(!tool.window);
        QVERIFY(processGone(pid));
        QCOMPARE(closing.count(), 1);
        QCOMPARE(flashed.count(), 0);
        QCOMPARE(reset.count(), 0);
        QVERIFY(work->holdsInstalledFiles());
        const QByteArray log = work->dir().readFile("logs/" + logName);
        QVERIFY(log.contains("Writing  30%\n"));
        QVERIFY(log.contains("Flash cancelled: the tool window was closed."));
    }

    // Closed after the success line while the uploader stays on (it is ended 2 s later), the
    // flash is done: the window still tells flashed() and then the reset request, once the
    // uploader has let go of the port, and only then closes. The flashed bundle's files stay.
    void closingAfterTheSuccessLineStillTellsIt_data() { closeWayRows(); }
    void closingAfterTheSuccessLineStillTellsIt() {
        QFETCH(QString, how);
        QVERIFY(work->dir().writeFile("device_overwrite.txt", "saved description\n"));
        qputenv("VANTOREL_SIM_FAULT", "linger");
        ToolWindow tool;
        QStringList told;  // what the window said, in order
        qint64 pid = 0;
        bool goneAtReset = false;
        QObject::connect(tool.window, &FirmwareTool::VantorelFirmwareToolWindow::flashed,
                         [&]() { told << "flashed"; });
        QObject::connect(tool.window,
                         &FirmwareTool::VantorelFirmwareToolWindow::resetVantorelSignalFT,
                         [&](const QString& port) {
                             told << "reset " + port;
                             goneAtReset = pid > 0 && processGone(pid);
                         });
        QObject::connect(tool.window, &FirmwareTool::VantorelFirmwareToolWindow::closing,
                         [&]() { told << "closing"; });
        tool.startFlash(bundleName);
        pid = waitForPid(tool.uploader());
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(tool.flasher->getState() == 6, 20000);
        QVERIFY(tool.flasher->isEndingSuccess());
        QVERIFY(!processGone(pid));
        const QString logName = tool.flasher->logFileName();
        QVERIFY(closeTool(tool, how));
        QTRY_VERIFY_WITH_TIMEOUT(!tool.window, 15000);
        QCOMPARE(told, (QStringList{"flashed", "reset " + port5, "closing"}));
        QVERIFY(goneAtReset);
        // The flashed bundle's files stay, with the description the flash chose; only Exit puts
        // a saved description back.
        QCOMPARE(work->dir().readFile("master.vx"), flashedMaster);
        QVERIFY(work->dir().exists(flashedImage));
        QCOMPARE(work->dir().readFile("device.txt"),
                 how == "exit" ? QByteArray("saved description\n") : flashedKeepDescription);
        const QByteArray log = work->dir().readFile("logs/" + logName);
        QVERIFY(log.contains("Verified Flash OK\n"));
        QVERIFY(log.contains("The uploader was ended."));
        QVERIFY(!log.contains("Flash cancelled"));
    }

    // A second run starts from the window's first look; a success after an error enables
    // both buttons.
    void secondRunStartsAfresh() {
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        ToolWindow tool;
        const QString firstLook = tool.bars();
        QCOMPARE(firstLook, QString("-1,-1,-1,-1"));  // nothing shown before the first run
        qputenv("VANTOREL_SIM_FAULT", "marker:verify");
        tool.startFlash(bundleName);
        QTRY_VERIFY_WITH_TIMEOUT(tool.button("submitButton")->isEnabled(), 20000);
        QCOMPARE(tool.marks(), QString("√,√,√,!"));
        QVERIFY(tool.button("closeButton")->isEnabled());
        TestSupport::saveShot(tool.window, "flash-verify-failed");

        qunsetenv("VANTOREL_SIM_FAULT");
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QCOMPARE(tool.marks(), QString(",,,"));
        QCOMPARE(tool.bars(), QString("busy,0,0,0"));
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 20000);
        QTRY_VERIFY(tool.button("closeButton")->isEnabled());
        QVERIFY(tool.button("submitButton")->isEnabled());
        QCOMPARE(tool.marks(), QString("√,√,√,√"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // After a success the watchdog goes on ticking and does nothing.
        tool.now += 100000;
        tool.flasher->checkAppFrozen();
        QCOMPARE(boxes.seen().size(), 1);
    }

    void screenshotsMidFlashAndAfterSuccess() {
        qputenv("VANTOREL_SIM_PAUSE_MS", "60");
        ToolWindow tool;
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        QTRY_VERIFY_WITH_TIMEOUT(tool.bar("uploadPB")->value() >= 50, 20000);
        TestSupport::saveShot(tool.window, "flash-mid-upload");
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 20000);
        TestSupport::saveShot(tool.window, "flash-success");
    }

    // Error10 is shown only when an error code escapes the start of a flash, which nothing
    // here raises: its box and Error9's rich text are looked at directly.
    void boxesWithoutARun_data() {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("Error9") << 9 << error9Title
                                << "Please make sure you selected a valid Vantorel firmware file, "
                                   "the correct COM port, <br>and it is in bootloader mode.<br><br>"
                                   "                   The log file \"logs/outputlog-Mon-March-"
                                   "15-2021--4-5-9-pm.txt\"<br>will contain more information";
        QTest::newRow("Error10") << 10 << "Error!"
                                 << "An Exception occured while flashing!";
    }
    void boxesWithoutARun() {
        QFETCH(int, tag);
        QFETCH(QString, title);
        QFETCH(QString, text);
        ToolWindow tool;
        QString seenTitle;
        QString seenText;
        QTimer watcher;
        watcher.setInterval(5);
        QObject::connect(&watcher, &QTimer::timeout, [&]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) {
                return;
            }
            watcher.stop();
            seenTitle = box->windowTitle();
            seenText = box->text();
            TestSupport::saveShot(box, "box-error" + QString::number(tag));
            box->button(QMessageBox::Ok)->click();
        });
        watcher.start();
        if (tag == 9) {
            FlashErrors::error9("outputlog-Mon-March-15-2021--4-5-9-pm.txt", tool.window);
        } else {
            FlashErrors::error10(tool.window);
        }
        QCOMPARE(seenTitle, title);
        QCOMPARE(seenText, text);
    }

    // The two runs that wait for the watchdog's real ticks. What they judge is read through
    // the flasher's clock (here the steady clock, every reading kept), so a loaded machine,
    // slow to start a run or to show a box, does not change the outcome.
    void silentHangEndsAtARealWatchdogTick() {
        qputenv("VANTOREL_SIM_FAULT", "silent,hang");
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        // The first reading is the run's start stamp; a silent run parses no progress, so each
        // later one is a watchdog tick.
        QList<qint64> readings;
        ToolWindow tool;
        tool.flasher->setClock([&readings]() {
            readings << FirmwareTool::FirmwareFlasher::steadyMilliseconds();
            return readings.last();
        });
        tool.startFlash(bundleName);
        const qint64 pid = waitForPid(tool.uploader());
        QVERIFY(pid > 0);
        QVERIFY(boxes.waitForBoxes(1, 30000));
        QCOMPARE(boxes.seen().at(0).title, error9Title);
        // Stopped by the first tick that found four seconds without a sign of life, and within
        // the watchdog's window: 4 to 9 seconds after the start.
        QVERIFY(readings.size() >= 2);
        for (int i = 1; i + 1 < readings.size(); ++i) {
            QVERIFY(readings.at(i) - readings.first() < 4000);
        }
        const qint64 idle = readings.last() - readings.first();
        QVERIFY2(idle >= 4000 && idle < 9000, qPrintable(QString::number(idle)));
        QTRY_VERIFY(tool.button("closeButton")->isEnabled());
        QVERIFY(processGone(pid));
        QVERIFY(work->holdsInstalledFiles());
    }

    void slowButSteadyRunIsNotAborted() {
        // Two seconds in the erase step, then a state change or a percentage every 400 ms: the
        // run lasts over eleven seconds, so at least two real ticks find it going.
        qputenv("VANTOREL_SIM_FAULT", "slow:400");
        ModalBoxRecorder boxes;
        ToolWindow tool;
        tool.flasher->setClock({});
        QSignalSpy flashed(tool.window, SIGNAL(flashed()));
        tool.startFlash(bundleName);
        const QList<QTimer*> timers = tool.flasher->findChildren<QTimer*>();
        QCOMPARE(timers.size(), 1);  // the watchdog
        int ticksWhileGoing = 0;
        QObject::connect(timers.first(), &QTimer::timeout, [&]() {
            const int state = tool.flasher->getState();
            if (state >= 1 && state <= 4) {
                ++ticksWhileGoing;
            }
        });
        QTRY_COMPARE_WITH_TIMEOUT(flashed.count(), 1, 60000);
        QVERIFY2(ticksWhileGoing >= 2, qPrintable(QString::number(ticksWhileGoing)));
        QCOMPARE(boxes.seen().size(), 0);
        QCOMPARE(tool.marks(), QString("√,√,√,√"));
    }
};

VANTOREL_TEST_MAIN(FirmwareFlasherTest)
#include "test_firmwareflasher.moc"
