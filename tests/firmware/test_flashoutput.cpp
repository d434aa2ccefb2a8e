// The data side of a flash: the uploader's output split into lines however the reads cut
// it, the progress value of a line, the log file names and the installed bundle's files put
// back after a failed flash.
#include <QtTest>

#include "firmware/firmwareflasher.h"
#include "firmware/flashoutputstream.h"
#include "firmware/installedbundlefiles.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using FirmwareTool::FirmwareFlasher;
using FirmwareTool::FlashOutputStream;
using FirmwareTool::InstalledBundleFiles;

namespace {
// Takes every complete line the stream holds right now; an unfinished tail stays inside until more
// bytes arrive or takeTail takes it.
QList<QByteArray> drain(FlashOutputStream& stream) {
    QList<QByteArray> lines;
    QByteArray line;
    while (stream.nextLine(&line)) {
        lines << line;
    }
    return lines;
}
}  // namespace

class FlashOutputTest : public QObject {
    Q_OBJECT
private slots:
    // Each row feeds its reads one by one and collects lines after each; the tail column is the
    // unfinished text left at the end.
    void linesWhateverTheReads_data() {
        QTest::addColumn<QList<QByteArray>>("reads");
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::addColumn<QByteArray>("tail");
        const QList<QByteArray> two{"hex file loaded", "Writing  10%"};
        QTest::newRow("one line per read")
            << QList<QByteArray>{"hex file loaded\n", "Writing  10%\n"} << two << QByteArray();
        QTest::newRow("two lines in one read")
            << QList<QByteArray>{"hex file loaded\nWriting  10%\n"} << two << QByteArray();
        QTest::newRow("cut inside a marker")
            << QList<QByteArray>{"hex fi", "le loaded\nWri", "ting  10%\n"} << two << QByteArray();
        // A CR ending one read and the LF starting the next yield no extra line.
        QTest::newRow("cut between CR and LF")
            << QList<QByteArray>{"hex file loaded\r", "\nWriting  10%\r\n"} << two << QByteArray();
        QTest::newRow("CR alone ends a line")
            << QList<QByteArray>{"hex file loaded\rWriting  10%\r"} << two << QByteArray();
        QTest::newRow("blank lines dropped")
            << QList<QByteArray>{"\n\nhex file loaded\n\r\n\nWriting  10%\n\n"} << two
            << QByteArray();
        // "Writing  1" has no line ending yet, so nextLine holds it back and never gives it out.
        QTest::newRow("unfinished tail waits")
            << QList<QByteArray>{"hex file loaded\nWriting  1"} << QList<QByteArray>{two[0]}
            << QByteArray("Writing  1");
        QTest::newRow("nothing but a tail")
            << QList<QByteArray>{"Verified", " Flash OK"} << QList<QByteArray>{}
            << QByteArray("Verified Flash OK");
    }
    void linesWhateverTheReads() {
        QFETCH(QList<QByteArray>, reads);
        QFETCH(QList<QByteArray>, lines);
        QFETCH(QByteArray, tail);
        FlashOutputStream stream;
        QList<QByteArray> seen;
        for (const QByteArray& read : reads) {
            stream.append(read);
            seen << drain(stream);
        }
        QCOMPARE(seen, lines);
        QByteArray last;
        // takeTail reports whether anything was pending and hands it over once; the second call
        // finds the buffer empty.
        QCOMPARE(stream.takeTail(&last), !tail.isEmpty());
        QCOMPARE(last, tail);
        QVERIFY(!stream.takeTail(&last));
    }

    // Splits the same output at every byte position, from 0 to the full size (both ends give one
    // empty read), and then one byte per read; the lines must not depend on where a read ends.
    void everyByteBoundaryGivesTheSameLines() {
        const QByteArray text =
            "All flash above bldr erased\r\nhex file loaded\nWriting 100%\rFlash Write success\n";
        const QList<QByteArray> expected{"All flash above bldr erased", "hex file loaded",
                                         "Writing 100%", "Flash Write success"};
        for (int cut = 0; cut <= text.size(); ++cut) {
            FlashOutputStream stream;
            stream.append(text.left(cut));
            QList<QByteArray> seen = drain(stream);
            stream.append(text.mid(cut));
            seen << drain(stream);
            QVERIFY2(seen == expected, qPrintable(QString("cut at %1").arg(cut)));
        }
        // And one byte per read.
        FlashOutputStream stream;
        QList<QByteArray> seen;
        for (char c : text) {
            stream.append(QByteArray(1, c));
            seen << drain(stream);
        }
        QCOMPARE(seen, expected);
    }

    void recentOutputSpansLines() {
        FlashOutputStream stream;
        // recent() keeps the finished lines' raw bytes with their endings, even after they were
        // taken, but not the pending "next".
        stream.append("Bootloader Version is \nError: Timeout\nnext");
        drain(stream);
        QCOMPARE(stream.recent(), QByteArray("Bootloader Version is \nError: Timeout\n"));
        // Bounded: the oldest bytes go first.
        stream.append("\n" + QByteArray(FlashOutputStream::recentBytes, 'x') + "\n");
        drain(stream);
        QCOMPARE(stream.recent().size(), FlashOutputStream::recentBytes);
        QVERIFY(stream.recent().endsWith("xx\n"));
        stream.clear();
        QVERIFY(stream.recent().isEmpty());
    }

    void endlessLineIsCut() {
        FlashOutputStream stream;
        // A line with no ending that is longer than maxLineBytes is given out as one line of
        // maxLineBytes; the 10 bytes left over stay pending as the tail.
        stream.append(QByteArray(FlashOutputStream::maxLineBytes + 10, 'a'));
        QByteArray line;
        QVERIFY(stream.nextLine(&line));
        QCOMPARE(line.size(), FlashOutputStream::maxLineBytes);
        QVERIFY(!stream.nextLine(&line));
        QVERIFY(stream.takeTail(&line));
        QCOMPARE(line, QByteArray(10, 'a'));
    }

    // The value comes from the characters before the last '%', a blank counting as nothing; a sign
    // at position 0 or 1 gives −1, and at position 2 or later it gives a value.
    void percentFromLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("two digits") << "Writing 45%" << 45;
        QTest::newRow("hundred") << "Writing 100%" << 100;
        QTest::newRow("blank and one digit") << "Writing  7%" << 7;
        QTest::newRow("padded ten") << "Verifying  10%" << 10;
        QTest::newRow("blank and zero") << "Writing   0%" << 0;
        QTest::newRow("sign at position 1") << "5%" << -1;
        QTest::newRow("sign at position 0") << "%" << -1;
        QTest::newRow("no sign") << "hex file loaded" << -1;
        // Only the last '%' counts: " 3%" gives 3, not 50.
        QTest::newRow("the last sign counts") << "50% then  3%" << 3;
        // Not tested to be digits: 'a' is 49 above '0', so 49 * 10 + 5.
        QTest::newRow("letter before a digit") << "xa5%" << 495;
        QTest::newRow("sign at position 2") << "12%" << 12;
    }
    void percentFromLine() {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(FirmwareFlasher::percentFromLine(text), value);
    }

    // Names use English day and month names and a 12-hour clock with am or pm and no leading
    // zeros; midnight is 12 am and noon is 12 pm.
    void logFileNames_data() {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<QString>("name");
        QTest::newRow("afternoon") << QDateTime(QDate(2021, 3, 15), QTime(16, 5, 9))
                                   << "outputlog-Mon-March-15-2021--4-5-9-pm.txt";
        QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 15), QTime(0, 0, 0))
                                  << "outputlog-Tue-December-15-2026--12-0-0-am.txt";
        QTest::newRow("noon, two-digit fields")
            << QDateTime(QDate(2024, 2, 29), QTime(12, 30, 45))
            << "outputlog-Thu-February-29-2024--12-30-45-pm.txt";
    }
    void logFileNames() {
        QFETCH(QDateTime, time);
        QFETCH(QString, name);
        QCOMPARE(FirmwareFlasher::logFileNameFor(time), name);
    }

    // capture records the installed bundle's files, noteUnpacked marks the files the flashed
    // bundle wrote, and restore puts the captured contents back and removes files that only the
    // flashed bundle added.
    void failedFlashPutsTheInstalledFilesBack() {
        TestSupport::TempWorkDir work;
        QVERIFY(work.isValid());
        QVERIFY(work.writeFile("master.vx", "installed master\n"));
        QVERIFY(work.writeFile("device.txt", "installed device\n"));
        QVERIFY(work.writeFile("48V_FSv1.vx", "same in both bundles\n"));
        QVERIFY(work.writeFile("bootlink_calls.log", "first call\n"));
        QVERIFY(work.writeFile("config.txt", "automatic_updates true\n"));
        QVERIFY(QDir().mkdir("logs"));

        InstalledBundleFiles installed;
        installed.capture();
        // The unpack of the flashed bundle.
        QVERIFY(work.writeFile("master.vx", "flashed master\n"));
        QVERIFY(work.writeFile("device.txt", "flashed device\n"));
        QVERIFY(work.writeFile("48V_FSv1.vx", "same in both bundles\n"));
        QVERIFY(work.writeFile("firmware_2.001.hex", ":00000001FF\n"));
        installed.noteUnpacked();
        // During the run: the uploader's call log and a run log.
        QVERIFY(work.writeFile("bootlink_calls.log", "first call\nsecond call\n"));
        QVERIFY(work.writeFile("logs/outputlog-x.txt", "log\n"));

        QVERIFY(installed.restore());
        QCOMPARE(work.readFile("master.vx"), QByteArray("installed master\n"));
        QCOMPARE(work.readFile("device.txt"), QByteArray("installed device\n"));
        QCOMPARE(work.readFile("48V_FSv1.vx"), QByteArray("same in both bundles\n"));
        QVERIFY(!work.exists("firmware_2.001.hex"));
        QCOMPARE(work.readFile("bootlink_calls.log"), QByteArray("first call\nsecond call\n"));
        QVERIFY(work.exists("logs/outputlog-x.txt"));
        QCOMPARE(work.readFile("config.txt"), QByteArray("automatic_updates true\n"));
        // restore ends the capture, so there is nothing left to undo afterwards.
        QVERIFY(!installed.isCaptured());

        // After a success the flashed files stay.
        installed.capture();
        QVERIFY(work.writeFile("master.vx", "flashed master\n"));
        installed.noteUnpacked();
        // clear, after a successful flash, drops the capture; restore then still returns true and
        // leaves the flashed master in place.
        installed.clear();
        QVERIFY(installed.restore());
        QCOMPARE(work.readFile("master.vx"), QByteArray("flashed master\n"));
    }
};

VANTOREL_TEST_MAIN(FlashOutputTest)
#include "test_flashoutput.moc"
