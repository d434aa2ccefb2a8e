// The simulated charger run directly: its command lines, its flash, its HEX files (checked
// against hand-worked records and against Debian's python3-intelhex), the flash markers and
// the fault injection.
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include "tests/simulator/simrun.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// The whole output expected from any refused command line, compared exactly, trailing newline
// included.
const QString kUsage =
    "usage: bootlink -s PORT -h -V (-l START END FILE | -E START END | -w FILE | "
    "-e -w IMAGE -v IMAGE)\n";

using SimRun::eraseArgs;
using SimRun::kPort;
using SimRun::readArgs;
using SimRun::Result;
using SimRun::runSim;
using SimRun::writeArgs;

// Erases, writes and verifies one image; the verify file must be the write file, as the "flash
// verifying another file" row shows.
QStringList flashArgs(const QString& image = "firmware.hex") {
    return {"-s", kPort, "-h", "-V", "-e", "-w", image, "-v", image};
}

// An erased word run: "FFFFFF00" n times.
QString erased(int words) {
    // Each erased word is four bytes, so erased(4) fills exactly one 16-byte data record and
    // erased(512) the whole 0x800-byte profile area.
    return QString("FFFFFF00").repeated(words);
}

// Reads a HEX file with python3-intelhex: "ok" and the bytes of [start, end) as hex digits,
// or "error" when it refuses the file.
QString pythonRead(const QString& path, int start, int end) {
    // The script prints "ok" only when every address in the file lies in [start, end), else
    // "outside", followed by the range as lowercase hex; a parse exception prints just "error".
    // The output is trimmed, so callers compare against "ok " plus hex.
    QProcess p;
    const QString script =
        "import sys, intelhex\n"
        "try:\n"
        "    h = intelhex.IntelHex(sys.argv[1])\n"
        "except Exception as e:\n"
        "    print('error'); sys.exit(0)\n"
        "a, b = int(sys.argv[2]), int(sys.argv[3])\n"
        "inside = all(a <= x < b for x in h.addresses())\n"
        "print('ok' if inside else 'outside', h.tobinarray(start=a, size=b - a).tobytes().hex())\n";
    p.start("/usr/bin/python3", {"-c", script, path, QString::number(start), QString::number(end)});
    // A stalled interpreter yields a string that matches no expected value, so the comparison
    // fails instead of the test hanging.
    if (!p.waitForFinished(20000)) {
        return "python did not finish";
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

}  // namespace

// Each test function gets a fresh SimWork from init and loses it in cleanup, so the directory, the
// call log and every simulator variable, a fault set by a test included, start clean for the next
// test.
class SimulatorTest : public QObject {
    Q_OBJECT
    SimRun::SimWork* work = nullptr;

    // The simulated flash behind COM7, the file the port list written in init names for that port.
    QByteArray flash() const { return work->readFile("COM7.flash"); }
    // "fs_to_write.hex" of three one-word records at word 0x9C00: 11 22 33, 44 55 66 and
    // 77 88 99.
    bool writeThreeRecords() const {
        // Address record 0x0001 sets the upper 16 bits, so offsets 0x3800, 0x3804 and 0x3808 are
        // bytes 0x13800 to 0x1380B, word 0x9C00 onward at two byte addresses per word; each
        // record's fourth data byte is the zero phantom byte.
        return work->writeFile("fs_to_write.hex",
                               ":020000040001F9\n"
                               ":04380000112233005E\n"
                               ":0438040044556600C1\n"
                               ":043808007788990024\n"
                               ":00000001FF\n");
    }
    // One entry per run; empty pieces are dropped so a trailing newline adds no entry.
    QStringList callLog() const {
        return QString::fromUtf8(work->readFile("calls.log")).split('\n', Qt::SkipEmptyParts);
    }

private slots:
    void init() {
        // Each port-list line names a port and, after two tabs, its flash file; COM8's file lies
        // in a subdirectory, which the queue test later finds created.
        work = new SimRun::SimWork("COM7\t\tCOM7.flash\nCOM8\t\tother/COM8.flash\n");
        QVERIFY(work->isReady());
    }
    void cleanup() {
        delete work;
        work = nullptr;
    }

    void otherCommandLinesGetTheUsageLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("none") << QStringList{};
        QTest::newRow("port only") << QStringList{"-s", kPort};
        QTest::newRow("switches out of order")
            << QStringList{"-h", "-s", kPort, "-V", "-l", "0x9C00", "0xA000", "f.hex"};
        QTest::newRow("read with extra argument") << (readArgs() << "x");
        // mid(0, 7) keeps "-l START END" but drops the file name.
        QTest::newRow("read without file") << QStringList(readArgs().mid(0, 7));
        // 39936 and 40960 are 0x9C00 and 0xA000 in decimal; only the 0x form is accepted.
        QTest::newRow("decimal address") << readArgs("f.hex", "39936", "40960");
        // mid(0, 6) drops the end address.
        QTest::newRow("erase without end") << QStringList(eraseArgs().mid(0, 6));
        QTest::newRow("unknown switch") << QStringList{"-s", kPort, "-h", "-V", "-x", "f.hex"};
        QTest::newRow("flash verifying another file")
            << QStringList{"-s", kPort, "-h", "-V", "-e", "-w", "a.hex", "-v", "b.hex"};
    }
    // Even a refused command line is logged once, but it never creates the flash file.
    void otherCommandLinesGetTheUsageLine() {
        QFETCH(QStringList, args);
        const Result r = runSim(args);
        QCOMPARE(r.status, QProcess::NormalExit);
        QVERIFY(r.exitCode != 0);
        QCOMPARE(r.out, kUsage);
        QCOMPARE(callLog().size(), 1);
        QVERIFY(!work->exists("COM7.flash"));
    }

    void callLogHoldsDirectoryAndArguments() {
        runSim(readArgs());
        runSim(eraseArgs());
        const QStringList log = callLog();
        QCOMPARE(log.size(), 2);
        // The first field is the directory the simulator ran in, this process's current directory;
        // the remaining fields are the arguments.
        QCOMPARE(log[0], QDir::currentPath() +
                             "\t-s\t\\\\.\\COM7\t-h\t-V\t-l\t0x9C00\t0xA000\t"
                             "fs_to_read.hex");
        // Dropping the first field leaves exactly the arguments passed.
        QCOMPARE(log[1].split('\t').mid(1), eraseArgs());
    }

    void missingDeviceFile() {
        // A relative path: the copy SimWork placed in the current directory.
        QVERIFY(QFile::remove("device.txt"));
        const Result r = runSim(readArgs());
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("Could not find device.txt file"));
        QVERIFY(!work->exists("fs_to_read.hex"));
    }

    void unknownPort_data() {
        QTest::addColumn<QString>("port");
        QTest::newRow("not listed") << "\\\\.\\COM9";
        // The device-namespace prefix with no port name after it.
        QTest::newRow("bare prefix") << "\\\\.\\";
    }
    void unknownPort() {
        QFETCH(QString, port);
        QStringList args = readArgs();
        // args[1] is the port that follows -s.
        args[1] = port;
        const Result r = runSim(args);
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("Can not open comport"));
        QVERIFY(!work->exists("fs_to_read.hex"));
    }

    void newChargerReadsErased() {
        // A first read on a port creates its flash file fully erased.
        const Result r = runSim(readArgs());
        QCOMPARE(r.exitCode, 0);
        // The flash: 0xA000 words, two byte addresses per word, erased words FF FF FF 00.
        QCOMPARE(flash(), QByteArray::fromHex("FFFFFF00").repeated(0xA000 / 2));
        const QStringList lines =
            QString::fromLatin1(work->readFile("fs_to_read.hex")).split('\n', Qt::SkipEmptyParts);
        // 2048 bytes: an address record, 128 data records, the end record.
        QCOMPARE(lines.size(), 130);
        QCOMPARE(lines[0], QString(":020000040001F9"));
        // Checksum worked: 0x10 + 0x38 + 0x00 + 0x00 plus four times (FF+FF+FF+00 = 0x2FD) is
        // 0xC3C; the low byte 0x3C negated is 0xC4.
        QCOMPARE(lines[1], ":10380000" + erased(4) + "C4");
        // The offset rises by 0x10, so the checksum falls by 0x10 to 0xB4.
        QCOMPARE(lines[2], ":10381000" + erased(4) + "B4");
        QCOMPARE(lines[16], ":1038F000" + erased(4) + "D4");
        // The 128th data record, offset 0x3800 + 127 * 16 = 0x3FF0, the last one before byte
        // 0x14000.
        QCOMPARE(lines[128], ":103FF000" + erased(4) + "CD");
        QCOMPARE(lines[129], QString(":00000001FF"));
        // Bytes 0x13800 to 0x14000 are the 512 words from 0x9C00 to 0xA000.
        QCOMPARE(pythonRead("fs_to_read.hex", 0x13800, 0x14000), "ok " + erased(512).toLower());
    }

    void readAcrossA64KBoundary() {
        // Words 0x7FF8 to 0x8008 are bytes 0xFFF0 to 0x1000F, so the read crosses byte 0x10000 and
        // needs a second address record.
        QVERIFY(runSim(readArgs("low.hex", "0x7FF8", "0x8008")).exitCode == 0);
        const QStringList lines =
            QString::fromLatin1(work->readFile("low.hex")).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines,
                 (QStringList{":020000040000FA", ":10FFF000" + erased(4) + "0D", ":020000040001F9",
                              ":10000000" + erased(4) + "FC", ":00000001FF"}));
    }

    void badRanges_data() {
        QTest::addColumn<QStringList>("args");
        // The end may be at most 0xA000, the end of the flash.
        QTest::newRow("read past the flash") << readArgs("f.hex", "0x9C00", "0xA002");
        QTest::newRow("read backwards") << readArgs("f.hex", "0xA000", "0x9C00");
        // An odd word address is refused.
        QTest::newRow("odd address") << readArgs("f.hex", "0x9C01", "0xA000");
        // 0x9C02 is not on a row boundary, while the default erase from 0x9C00 is accepted.
        QTest::newRow("erase not on rows") << eraseArgs("0x9C02", "0xA000");
    }
    void badRanges() {
        QFETCH(QStringList, args);
        // A good read first, so the flash file exists and there is a state to compare with.
        QVERIFY(runSim(readArgs()).exitCode == 0);
        const QByteArray before = flash();
        const Result r = runSim(args);
        QVERIFY(r.exitCode != 0);
        QCOMPARE(flash(), before);
        // A refused run writes no output file.
        QVERIFY(!work->exists("f.hex"));
    }

    void writeEraseAndFlashSemantics() {
        // Two words at word 0x9C00: 11 22 33 and 44 55 66 (the checksum worked out by hand).
        QVERIFY(work->writeFile("fs_to_write.hex",
                                ":020000040001F9\n:0838000011223300445566005B\n:00000001FF\n"));
        Result r = runSim(writeArgs());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("Flash Write success"));
        QVERIFY(runSim(readArgs()).exitCode == 0);
        QStringList lines = QString::fromLatin1(work->readFile("fs_to_read.hex")).split('\n');
        // Two written words, then two still erased; checksum 0x59.
        QCOMPARE(lines[1], QString(":10380000112233004455660"
                                   "0FFFFFF00FFFFFF0059"));
        // 510 erased words follow the two written ones.
        QCOMPARE(pythonRead("fs_to_read.hex", 0x13800, 0x14000),
                 "ok 1122330044556600" + erased(510).toLower());

        // Without an erase a write can only clear bits: F0 0F 00 over 11 22 33 leaves 10 02 00.
        QVERIFY(
            work->writeFile("second.hex", ":020000040001F9\n:04380000F00F0000C5\n:00000001FF\n"));
        r = runSim(writeArgs("second.hex"));
        // F0 over 11 would need bit 7 set again, which only an erase allows, so the run fails.
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("not erased"));
        QVERIFY(!r.out.contains("Flash Write success"));
        // The flash still holds only cleared bits: 11 AND F0 = 10, 22 AND 0F = 02, 33 AND 00 = 00;
        // the second word is untouched.
        QCOMPARE(flash().mid(0x13800, 8), QByteArray::fromHex("1002000044556600"));

        // After an erase of the profile area the same write succeeds.
        r = runSim(eraseArgs());
        QCOMPARE(r.exitCode, 0);
        // 0x800 bytes are 0x200 erased words, the whole profile area from word 0x9C00.
        QCOMPARE(flash().mid(0x13800, 0x800), QByteArray::fromHex("FFFFFF00").repeated(0x200));
        QVERIFY(runSim(writeArgs("second.hex")).exitCode == 0);
        // The new word is stored as written, and the next word is erased again.
        QCOMPARE(flash().mid(0x13800, 8), QByteArray::fromHex("F00F0000FFFFFF00"));
        // The rest of the flash was never touched.
        QCOMPARE(flash().left(0x13800), QByteArray::fromHex("FFFFFF00").repeated(0x13800 / 4));
    }

    void phantomBytesStayZero() {
        // The record writes 04 as the fourth byte (checksum 0xBA), but the flash keeps 00 there,
        // whatever the file holds.
        QVERIFY(work->writeFile("fs_to_write.hex",
                                ":020000040001F9\n:0438000001020304BA\n:00000001FF\n"));
        QCOMPARE(runSim(writeArgs()).exitCode, 0);
        QCOMPARE(flash().mid(0x13800, 4), QByteArray::fromHex("01020300"));
    }

    // A write cut off after N records: exactly those records are in the flash, the rest of
    // the erased area stays erased, and the run fails.
    void cutWrites_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<QByteArray>("area");  // the first 12 bytes of the profile area after
        QTest::addColumn<QString>("message");
        const QByteArray none = QByteArray::fromHex("FFFFFF00").repeated(3);
        // cut:0 stops before the first record, so the area stays erased.
        QTest::newRow("nothing") << 0 << none << "after 0 of 3 records";
        QTest::newRow("two records")
            << 2 << QByteArray::fromHex("1122330044556600FFFFFF00") << "after 2 of 3 records";
        // A cut count past the file's three records still fails, naming all three as written.
        QTest::newRow("more than the file holds")
            << 7 << QByteArray::fromHex("112233004455660077889900") << "after 3 of 3 records";
    }
    void cutWrites() {
        QFETCH(int, records);
        QFETCH(QByteArray, area);
        QFETCH(QString, message);
        QVERIFY(writeThreeRecords());
        // Erased first so every record lands on erased words.
        QCOMPARE(runSim(eraseArgs()).exitCode, 0);
        // The fault is set only after the erase, since every later run in this test inherits it.
        qputenv("VANTOREL_SIM_FAULT", QByteArray("cut:") + QByteArray::number(records));
        const Result r = runSim(writeArgs());
        // A cut connection ends with exit code 6.
        QCOMPARE(r.exitCode, 6);
        QVERIFY2(r.out.contains("connection lost " + message), qPrintable(r.out));
        QVERIFY(!r.out.contains("Flash Write success"));
        // Compared as spaced hex so a failure prints readable bytes.
        QCOMPARE(flash().mid(0x13800, 12).toHex(' '), area.toHex(' '));
        // From 0x1380C to the end of the 0x800-byte area: 0x7F4 bytes, 509 words.
        QCOMPARE(flash().mid(0x1380C, 0x800 - 12), QByteArray::fromHex("FFFFFF00").repeated(509));
    }

    // A write whose one byte arrives changed: the first data byte of the Nth record XOR 0x01.
    // The run reports success and is judged against the changed byte: over the unerased image
    // the change clears a bit, which a write can do, so it still succeeds.
    void flippedWrites_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("writtenBefore");  // the image is in the flash already, unerased
        QTest::addColumn<QByteArray>("area");     // the first 12 bytes of the profile area after
        // flip:1 changes 11 to 10 (0x11 XOR 0x01).
        QTest::newRow("first record")
            << "flip:1" << false << QByteArray::fromHex("102233004455660077889900");
        // flip:3 changes 77 to 76.
        QTest::newRow("last record")
            << "flip:3" << false << QByteArray::fromHex("112233004455660076889900");
        // There is no fourth record, so nothing changes.
        QTest::newRow("beyond the records")
            << "flip:4" << false << QByteArray::fromHex("112233004455660077889900");
        // 10 over an unerased 11 only clears bit 0, so no erase is needed.
        QTest::newRow("over the same image, unerased")
            << "flip:1" << true << QByteArray::fromHex("102233004455660077889900");
    }
    void flippedWrites() {
        QFETCH(QString, fault);
        QFETCH(bool, writtenBefore);
        QFETCH(QByteArray, area);
        QVERIFY(writeThreeRecords());
        QCOMPARE(runSim(eraseArgs()).exitCode, 0);
        if (writtenBefore) {
            // The unfaulted write goes first; the fault variable is set only after it.
            QCOMPARE(runSim(writeArgs()).exitCode, 0);
        }
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        const Result r = runSim(writeArgs());
        QCOMPARE(r.status, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        // The success line must be the last output.
        QVERIFY2(r.out.endsWith("Writing fs_to_write.hex\nFlash Write success\n"),
                 qPrintable(r.out));
        QCOMPARE(flash().mid(0x13800, 12).toHex(' '), area.toHex(' '));
        QCOMPARE(flash().mid(0x1380C, 0x800 - 12), QByteArray::fromHex("FFFFFF00").repeated(509));
    }

    void badWriteFiles_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("message");
        // The correct checksum is 5B, as in writeEraseAndFlashSemantics.
        QTest::newRow("bad checksum")
            << QByteArray(":020000040001F9\n:0838000011223300445566005C\n:00000001FF\n")
            << "bad checksum";
        QTest::newRow("no end record")
            << QByteArray(":020000040001F9\n:0838000011223300445566005B\n") << "no end record";
        // Address record 0x0002 puts the data at byte 0x20000, past the flash that ends at byte
        // 0x14000.
        QTest::newRow("outside the flash")
            << QByteArray(":020000040002F8\n:0400000001020300F6\n:00000001FF\n")
            << "outside the flash";
        // Z is not a hexadecimal digit.
        QTest::newRow("not hex") << QByteArray(":0400000001020Z00F6\n:00000001FF\n")
                                 << "hexadecimal";
    }
    void badWriteFiles() {
        QFETCH(QByteArray, text);
        QFETCH(QString, message);
        // A read first creates the flash file to compare against.
        QVERIFY(runSim(readArgs()).exitCode == 0);
        const QByteArray before = flash();
        QVERIFY(work->writeFile("fs_to_write.hex", text));
        const Result r = runSim(writeArgs());
        QVERIFY(r.exitCode != 0);
        QVERIFY2(r.out.contains(message), qPrintable(r.out));
        // A refused file leaves the flash untouched.
        QCOMPARE(flash(), before);
    }

    void missingWriteFile() {
        const Result r = runSim(writeArgs("nothing.hex"));
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("failed to find input file"));
    }

    // ---- firmware flash ------------------------------------------------------------

    void firmwareFlash_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("profilesKept");
        // The two device descriptions differ in whether the firmware erase spares the profile
        // area.
        QTest::newRow("overwrite profiles") << "device_overwrite_profiles.txt" << false;
        QTest::newRow("keep profiles") << "device_keep_profiles.txt" << true;
    }
    void firmwareFlash() {
        QFETCH(QString, description);
        QFETCH(bool, profilesKept);
        QFile::remove("device.txt");
        QVERIFY(
            QFile::copy(TestSupport::sourcePath("resources/device/" + description), "device.txt"));
        // A 40 ms pause between output writes lets each message reach this process as a chunk of
        // its own, which the chunk checks below rely on.
        qputenv("VANTOREL_SIM_PAUSE_MS", "40");
        // Profile data and old firmware in the flash.
        QVERIFY(work->writeFile("fs_to_write.hex",
                                ":020000040001F9\n:0838000011223300445566005B\n"
                                ":020000040000FA\n:04010000AABBCC00CA\n:00000001FF\n"));
        // Loads the profile words and the old firmware word AA BB CC 00 at byte 0x100 in one
        // write.
        QCOMPARE(runSim(writeArgs()).exitCode, 0);
        // New firmware: one word at byte 0x0100 (word 0x0080), one at byte 0x10000.
        QVERIFY(work->writeFile("firmware.hex",
                                ":020000040000FA\n:0401000001020300F5\n:020000040001F9\n"
                                ":0400000004050600ED\n:00000001FF\n"));
        // Erases, writes and verifies firmware.hex.
        const Result r = runSim(flashArgs());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.status, QProcess::NormalExit);

        const QStringList markers{"All flash above bldr erased", "hex file loaded",
                                  "Flash Write success", "Verified Flash OK"};
        int from = 0;
        for (const QString& m : markers) {
            // Each marker is searched from where the previous one was found, so they must appear
            // in this order.
            const int at = r.out.indexOf(m, from);
            QVERIFY2(at >= 0, qPrintable(m));
            from = at;
        }
        QVERIFY(!r.out.contains("Timeout"));
        // Each message came as a write of its own: no chunk carries two markers, and the
        // percentages arrived one by one.
        QList<int> writing;
        QList<int> verifying;
        // One or more spaces: percentages are padded to three columns, as "Writing  10%" shows.
        const QRegularExpression percent("(Writing|Verifying) +(\\d+)%");
        for (const QByteArray& chunk : r.chunks) {
            int seen = 0;
            for (const QString& m : markers) {
                seen += chunk.contains(m.toLatin1()) ? 1 : 0;
            }
            QVERIFY2(seen <= 1, chunk.constData());
            auto it = percent.globalMatch(QString::fromLatin1(chunk));
            int matches = 0;
            while (it.hasNext()) {
                // Each match's number goes to the list of its phase, in arrival order.
                const auto match = it.next();
                (match.captured(1) == "Writing" ? writing : verifying) << match.captured(2).toInt();
                ++matches;
            }
            // At most one percentage per chunk.
            QVERIFY2(matches <= 1, chunk.constData());
        }
        // Ten steps of ten percent for each phase.
        const QList<int> steps{10, 20, 30, 40, 50, 60, 70, 80, 90, 100};
        QCOMPARE(writing, steps);
        QCOMPARE(verifying, steps);
        QVERIFY(r.out.contains("Writing 100%") && r.out.contains("Writing  10%"));

        const QByteArray f = flash();
        // The new firmware replaced the old word at byte 0x100.
        QCOMPARE(f.mid(0x100, 4), QByteArray::fromHex("01020300"));
        QCOMPARE(f.mid(0x10000, 4), QByteArray::fromHex("04050600"));
        // The profile words survive only with the keep-profiles description; otherwise the erase
        // cleared them.
        QCOMPARE(f.mid(0x13800, 8), profilesKept ? QByteArray::fromHex("1122330044556600")
                                                 : QByteArray::fromHex("FFFFFF00FFFFFF00"));
    }

    void firmwareImageMissing() {
        // A read creates the flash so there is a state to compare.
        QVERIFY(runSim(readArgs()).exitCode == 0);
        const QByteArray before = flash();
        const Result r = runSim(flashArgs("absent.hex"));
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("failed to find input file"));
        // The missing image is noticed before anything is erased.
        QVERIFY(!r.out.contains("All flash above bldr erased"));
        QCOMPARE(flash(), before);
    }

    void flashMarkerFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("pattern");
        // Each marker:NAME fault prints the error of that stage and fails the run.
        QTest::newRow("input file") << "marker:findfile"
                                    << "failed to find input file";
        QTest::newRow("comport") << "marker:comport"
                                 << "Can not open comport";
        // DotMatchesEverythingOption lets .* cross lines, so Timeout must come somewhere after the
        // version line.
        QTest::newRow("bootloader timeout") << "marker:timeout"
                                            << "Bootloader Version is.*Timeout";
        QTest::newRow("device file") << "marker:device"
                                     << "Could not find device.txt file";
        QTest::newRow("no stx") << "marker:stx"
                                << "no stx char";
        // The verify failure must come after a reported successful write.
        QTest::newRow("verify") << "marker:verify"
                                << "Flash Write success.*verify fail";
    }
    void flashMarkerFaults() {
        QFETCH(QString, fault);
        QFETCH(QString, pattern);
        QVERIFY(
            work->writeFile("firmware.hex", ":020000040000FA\n:0401000001020300F5\n:00000001FF\n"));
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        const Result r = runSim(flashArgs());
        QVERIFY(r.exitCode != 0);
        // Marker faults end the process normally with a non-zero code, not by a crash.
        QCOMPARE(r.status, QProcess::NormalExit);
        const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(re.match(r.out).hasMatch(), qPrintable(r.out));
        QVERIFY(!r.out.contains("Verified Flash OK"));
    }

    // The same flash output, cut into writes the ways a pipe may cut it.
    void flashOutputCuts_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("cut");  // what the chunks must show
        QTest::newRow("one byte per write") << "chunks:bytes"
                                            << "bytes";
        QTest::newRow("markers cut in two") << "chunks:split"
                                            << "split";
        QTest::newRow("two messages per write") << "chunks:2"
                                                << "pairs";
        QTest::newRow("everything at once") << "chunks:all"
                                            << "all";
    }
    void flashOutputCuts() {
        QFETCH(QString, fault);
        QFETCH(QString, cut);
        QVERIFY(
            work->writeFile("firmware.hex", ":020000040000FA\n:0401000001020300F5\n:00000001FF\n"));
        // A run without the fault gives the reference output.
        const Result whole = runSim(flashArgs());
        QCOMPARE(whole.exitCode, 0);
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        // A message's two halves are half a pause apart: long enough that a loaded machine
        // still reads them as two.
        qputenv("VANTOREL_SIM_PAUSE_MS", cut == "split" ? "120" : "20");
        const Result r = runSim(flashArgs());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, whole.out);  // the bytes are the same, only the writes differ
        const QList<QByteArray> markers{"All flash above bldr erased", "hex file loaded",
                                        "Flash Write success", "Verified Flash OK"};
        int markerChunks = 0;  // chunks that hold a whole marker
        int most = 0;          // the most markers in one chunk
        for (const QByteArray& chunk : r.chunks) {
            int here = 0;
            for (const QByteArray& m : markers) {
                here += chunk.contains(m) ? 1 : 0;
            }
            markerChunks += here > 0 ? 1 : 0;
            most = qMax(most, here);
        }
        if (cut == "bytes") {
            QCOMPARE(markerChunks, 0);
            // With one byte per write, pipe reads may still join a few bytes; at least one chunk
            // per four characters is required.
            QVERIFY(r.chunks.size() > r.out.size() / 4);
        } else if (cut == "split") {
            QCOMPARE(markerChunks, 0);
            // A percent sign came apart from its number.
            QVERIFY(r.chunks.contains("%\n"));
        } else if (cut == "pairs") {
            // Two messages in one write: the last percentage and the write marker arrive together.
            QVERIFY(r.chunks.contains("Writing 100%\nFlash Write success\n"));
        } else {
            // Everything in one write: a single chunk holding all four markers.
            QCOMPARE(r.chunks.size(), 1);
            QCOMPARE(most, 4);
        }
    }

    void flashStallsAndLateMarkers_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<QString>("lastLine");
        // stall:50 stops after the 50% line and never ends, so runSim kills it at the limit.
        QTest::newRow("stall mid-upload") << "stall:50" << false << "Writing  50%";
        QTest::newRow("image not found while loading")
            << "marker:loadfile" << true << "Error: failed to find input file firmware.hex";
        // No output at all: value() past an empty list gives an empty string, which this row
        // expects.
        QTest::newRow("silent hang") << "silent,hang" << false << "";
        QTest::newRow("non-zero exit, nothing printed") << "silent,exit:3" << true << "";
        // The error is printed but the process does not end within the limit.
        QTest::newRow("lingers after its error")
            << "marker:comport,linger" << false << "Error: Can not open comport";
    }
    void flashStallsAndLateMarkers() {
        QFETCH(QString, fault);
        QFETCH(bool, ends);
        QFETCH(QString, lastLine);
        QVERIFY(
            work->writeFile("firmware.hex", ":020000040000FA\n:0401000001020300F5\n:00000001FF\n"));
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        // A 3 s limit, shorter than the default 20 s, for the rows that never end.
        const Result r = runSim(flashArgs(), 3000);
        QCOMPARE(r.finished, ends);
        // The exit code is checked only for runs that ended on their own.
        if (ends) {
            QVERIFY(r.exitCode != 0);
        }
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.value(lines.size() - 1), lastLine);
        if (fault == "marker:loadfile") {
            // The erase marker is third from last: the image failed to load only after the erase.
            QCOMPARE(lines.value(lines.size() - 3), QString("All flash above bldr erased"));
        }
    }

    void errorOutputGoesToStandardError() {
        qputenv("VANTOREL_SIM_FAULT", "stderr");
        // Started directly because runSim reads only standard output.
        QProcess p;
        p.start(QStringLiteral(BOOTLINK_SIM), readArgs());
        QVERIFY(p.waitForFinished(20000));
        // Writing to standard error does not fail the run.
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(p.readAllStandardError(), QByteArray("Warning: simulated error output\n"));
        QVERIFY(!p.readAllStandardOutput().contains("Warning"));
    }

    // ---- faults for the profile runs ------------------------------------------------

    void readFaults_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("exitsNormally");
        QTest::addColumn<int>("exitCode");  // -1: any non-zero
        QTest::addColumn<QString>("file");  // "none", "valid", "refused"
        QTest::addColumn<bool>("printsSomething");
        QTest::newRow("exit code") << "exit:7" << true << 7 << "none" << true;
        // crash: an abnormal exit, so the exit code column is not checked.
        QTest::newRow("crash") << "crash" << false << -1 << "none" << true;
        // silent: no output, yet a valid file.
        QTest::newRow("silent") << "silent" << true << 0 << "valid" << false;
        QTest::newRow("no file") << "nofile" << true << 0 << "none" << true;
        // truncated and corrupt exit 0 and leave a file that python3-intelhex refuses.
        QTest::newRow("truncated") << "truncated" << true << 0 << "refused" << true;
        QTest::newRow("corrupt") << "corrupt" << true << 0 << "refused" << true;
        QTest::newRow("marker") << "marker:stx" << true << -1 << "none" << true;
    }
    void readFaults() {
        QFETCH(QString, fault);
        QFETCH(bool, exitsNormally);
        QFETCH(int, exitCode);
        QFETCH(QString, file);
        QFETCH(bool, printsSomething);
        qputenv("VANTOREL_SIM_FAULT", fault.toLatin1());
        const Result r = runSim(readArgs());
        QVERIFY(r.finished);
        // The exit code is only meaningful after a normal exit.
        QCOMPARE(r.status == QProcess::NormalExit, exitsNormally);
        if (exitsNormally) {
            if (exitCode < 0) {
                QVERIFY(r.exitCode != 0);
            } else {
                QCOMPARE(r.exitCode, exitCode);
            }
        }
        QCOMPARE(!r.out.isEmpty(), printsSomething);
        if (file == "none") {
            QVERIFY(!work->exists("fs_to_read.hex"));
        } else {
            QVERIFY(work->exists("fs_to_read.hex"));
            const QString python = pythonRead("fs_to_read.hex", 0x13800, 0x14000);
            // The first word of pythonRead's output: "ok" for a valid file, "error" for one it
            // refused.
            QCOMPARE(python.section(' ', 0, 0), file == "valid" ? QString("ok") : "error");
        }
    }

    void hangRunsUntilKilled() {
        qputenv("VANTOREL_SIM_FAULT", "hang");
        // Killed after 1.5 s; no file was written before that.
        const Result r = runSim(readArgs(), 1500);
        QVERIFY(!r.finished);
        QVERIFY(!work->exists("fs_to_read.hex"));
    }

    void slowOutput() {
        qputenv("VANTOREL_SIM_FAULT", "slow:150");
        QElapsedTimer clock;
        clock.start();
        const Result r = runSim(readArgs());
        QCOMPARE(r.exitCode, 0);
        // slow:150 must cost at least five pauses of 150 ms and arrive in at least five chunks.
        QVERIFY(clock.elapsed() >= 150 * 5);
        QVERIFY(r.chunks.size() >= 5);
    }

    void queuedFaultsApplyOneRunEach() {
        // A queue file beside COM7's flash file: one line per run, taken in order; "none" and the
        // empty line mean no fault.
        QVERIFY(work->writeFile("COM7.flash.faults", "none\nexit:5\n\ncrash\n"));
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        QCOMPARE(runSim(readArgs()).exitCode, 5);
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        QCOMPARE(runSim(readArgs()).status, QProcess::CrashExit);
        // The queue is used up, so later runs are plain.
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        // A queue belongs to its port.
        QVERIFY(work->writeFile("COM7.flash.faults", "exit:4\n"));
        QStringList other = readArgs();
        other[1] = "\\\\.\\COM8";
        // COM8's run leaves COM7's queue alone and creates its flash in the other subdirectory.
        QCOMPARE(runSim(other).exitCode, 0);
        QVERIFY(work->exists("other/COM8.flash"));
        // The queued exit:4 waits for COM7's next run.
        QCOMPARE(runSim(readArgs()).exitCode, 4);
    }

    void unknownFaultIsRefused() {
        qputenv("VANTOREL_SIM_FAULT", "explode");
        const Result r = runSim(readArgs());
        QVERIFY(r.exitCode != 0);
        QVERIFY(r.out.contains("unknown simulated fault explode"));
    }

    void secondRunOnABusyPortFails() {
        // The plain read runs before the queue file exists, so it takes no fault.
        QVERIFY(runSim(readArgs()).exitCode == 0);
        QVERIFY(work->writeFile("COM7.flash.faults", "slow:200\n"));
        QProcess first;
        first.start(QStringLiteral(BOOTLINK_SIM), readArgs("first.hex"));
        QVERIFY(first.waitForStarted());
        // 100 ms gives the first run time to open the port; its slow output keeps it busy much
        // longer.
        QTest::qWait(100);
        const Result second = runSim(readArgs("second.hex"));
        // A busy port gives exit code 3.
        QCOMPARE(second.exitCode, 3);
        QVERIFY(second.out.contains("Can not open comport"));
        QStringList other = readArgs("other.hex");
        other[1] = "\\\\.\\COM8";
        QCOMPARE(runSim(other).exitCode, 0);  // another port is not busy
        QVERIFY(first.waitForFinished(10000));
        QCOMPARE(first.exitCode(), 0);
        QVERIFY(work->exists("first.hex"));
        // The refused second run wrote no file.
        QVERIFY(!work->exists("second.hex"));
    }
};

VANTOREL_TEST_MAIN(SimulatorTest)
#include "test_simulator.moc"
