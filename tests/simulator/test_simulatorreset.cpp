// The simulated charger itself: the identity it keeps beside its flash, the reset that gives a
// profile area without a page count back its factory profiles, and its end of the serial port
// (run directly, and behind the pseudo-terminal of scripts/simulated-charger.sh). The factory
// areas are the templates that simulator/factory/make_factory.py worked out from the image
// format, with the identity words worked out by hand here.
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include "tests/simulator/simrun.h"
#include "tests/support/arearecords.h"
#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

using SimRun::eraseArgs;
using SimRun::readArgs;
using SimRun::runSim;
using SimRun::writeArgs;

QStringList charger(const QStringList& more) {
    return QStringList{"--charger", "COM7"} + more;
}

QByteArray erasedWords(int words) {
    return QByteArray::fromHex("FFFFFF00").repeated(words);
}

// The profile area a reset writes, as the flash file holds it: the variant's template with
// the version word after its page counter and the hardware-version and barcode words at its
// end, then erased words.
QByteArray factoryArea(const QString& variant, const QByteArray& versionWord,
                       const QByteArray& tail) {
    const QByteArray part =
        TestSupport::readAll(TestSupport::sourcePath("simulator/factory/" + variant + ".bin"));
    QByteArray image = part.left(4) + versionWord + part.mid(4) + tail;
    return TestSupport::flashOrder(image, TestSupport::kProfileAreaBytes);
}

QByteArray hex(const char* digits) {
    return QByteArray::fromHex(digits);
}

// The identity words worked out by hand (image byte order): a version or hardware-version
// struct is type, value, checksum and the zero byte; a barcode is type 17, five bytes, the
// checksum, in three words whose unused bytes are FF.
const QByteArray kVersion2 = hex("0402FA00");
const QByteArray kHardware1 = hex("1001EF00");
const QByteArray kBarcodeZeros = hex("11303000 30303000 FFFFFF00");  // "00000": sum 0x101
const QByteArray kHardware2 = hex("1002EE00");
const QByteArray kHardware5 = hex("1005EB00");

// Ended: gone, or a zombie not yet reaped (the port end is no child of the test).
bool ended(qint64 pid) {
    if (TestSupport::processGone(pid)) {
        return true;
    }
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return true;
    }
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close < 0 || text.mid(close + 2, 1) == "Z";
}

}  // namespace

class ChargerResetTest : public QObject {
    Q_OBJECT
    SimRun::SimWork* work = nullptr;

    QByteArray flash() const { return work->readFile("COM7.flash"); }
    QByteArray area() const { return flash().mid(0x13800, 0x800); }
    // The identity file without its comment line.
    QStringList identity() const {
        QStringList lines;
        for (const QString& line : QString::fromLatin1(work->readFile("COM7.flash.identity"))
                                       .split('\n', Qt::SkipEmptyParts)) {
            if (!line.startsWith('#')) {
                lines << line;
            }
        }
        return lines;
    }
    bool writeImage(const QString& fixture, int exitCode = 0) {
        QFile::remove(work->filePath("fs_to_write.hex"));
        return QFile::copy(TestSupport::sourcePath("tests/image/fixtures/" + fixture),
                           work->filePath("fs_to_write.hex")) &&
               runSim(writeArgs()).exitCode == exitCode;
    }

private slots:
    void init() {
        work = new SimRun::SimWork("COM7\t\tCOM7.flash\n");
        QVERIFY(work->isReady());
    }
    void cleanup() {
        if (QFileInfo::exists(work->filePath("state dir"))) {
            TestSupport::chargerScript(
                {"stop", "--dir", work->filePath("state dir")});  // after a failed check too
        }
        delete work;
        work = nullptr;
    }

    // ---- the identity ------------------------------------------------------------------

    void identityFromTheFirstImage_data() {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("48 V") << "demo_fsv2.hex"
                              << QStringList{"variant=fsv2", "version=2", "hardware=4",
                                             "barcode=00000"};
        QTest::newRow("24 V") << "full_24v.hex"
                              << QStringList{"variant=24v", "version=3", "hardware=2",
                                             "barcode=V24R7"};
        QTest::newRow("72 V, version 0")
            << "full_72v.hex"
            << QStringList{"variant=72v", "version=0", "hardware=5", "barcode=Z9-72"};
        QTest::newRow("first generation: no hardware version, no barcode")
            << "full_fsv1.hex"
            << QStringList{"variant=fsv1", "version=1", "hardware=none", "barcode=none"};
        QTest::newRow("the last of repeated structs")
            << "repeated_single_structs.hex"
            << QStringList{"variant=fsv2", "version=2", "hardware=4", "barcode=B2-00"};
        QTest::newRow("only a version struct")
            << "no_page_counter.hex"
            << QStringList{"variant=fsv2", "version=2", "hardware=none", "barcode=none"};
    }
    void identityFromTheFirstImage() {
        QFETCH(QString, fixture);
        QFETCH(QStringList, lines);
        QVERIFY(writeImage(fixture));
        QCOMPARE(identity(), lines);
        // The charger command shows it.
        const SimRun::Result r = runSim(charger({}));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, lines.join('\n') + '\n');
    }

    void identityIsTakenFromTheFirstImageWithAVersionOnly() {
        // A write that fails takes nothing.
        qputenv("VANTOREL_SIM_FAULT", "cut:5");
        QVERIFY(writeImage("demo_fsv2.hex", 6));
        qunsetenv("VANTOREL_SIM_FAULT");
        QVERIFY(!work->exists("COM7.flash.identity"));
        QCOMPARE(runSim(eraseArgs()).exitCode, 0);
        // An image without a version struct takes nothing either.
        QVERIFY(writeImage("only_page_counter.hex"));
        QVERIFY(!work->exists("COM7.flash.identity"));
        QCOMPARE(runSim(eraseArgs()).exitCode, 0);
        QVERIFY(writeImage("demo_fsv2.hex"));
        const QStringList first{"variant=fsv2", "version=2", "hardware=4", "barcode=00000"};
        QCOMPARE(identity(), first);
        // A later image leaves the charger as it is.
        QCOMPARE(runSim(eraseArgs()).exitCode, 0);
        QVERIFY(writeImage("full_24v.hex"));
        QCOMPARE(identity(), first);
    }

    void chargerCommandSetsTheIdentity_data() {
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("a variant alone takes its usual values")
            << "" << QStringList{"--variant", "24v"}
            << QStringList{"variant=24v", "version=2", "hardware=2", "barcode=00000"};
        QTest::newRow("first generation drops hardware version and barcode")
            << "demo_fsv2.hex" << QStringList{"--variant", "fsv1"}
            << QStringList{"variant=fsv1", "version=1", "hardware=none", "barcode=none"};
        QTest::newRow("all four") << "" << QStringList{"--barcode",  "Z9-72", "--variant", "72v",
                                                       "--hardware", "5",     "--version", "0"}
                                  << QStringList{"variant=72v", "version=0", "hardware=5",
                                                 "barcode=Z9-72"};
        QTest::newRow("one field over the image's identity")
            << "demo_fsv2.hex" << QStringList{"--barcode", "12345"}
            << QStringList{"variant=fsv2", "version=2", "hardware=4", "barcode=12345"};
        QTest::newRow("none") << "demo_fsv2.hex"
                              << QStringList{"--hardware", "none", "--barcode", "none"}
                              << QStringList{"variant=fsv2", "version=2", "hardware=none",
                                             "barcode=none"};
        QTest::newRow("a barcode with a blank and a backslash")
            << "" << QStringList{"--barcode", "A B\\"}
            << QStringList{"variant=fsv2", "version=2", "hardware=1", "barcode=A\\x20B\\x5C"};
    }
    void chargerCommandSetsTheIdentity() {
        QFETCH(QString, seed);
        QFETCH(QStringList, args);
        QFETCH(QStringList, lines);
        if (!seed.isEmpty()) {
            QVERIFY(writeImage(seed));
        }
        const SimRun::Result r = runSim(charger(args));
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, lines.join('\n') + '\n');
        QCOMPARE(identity(), lines);
        // The charger command is no uploader run: it is not in the call log.
        QCOMPARE(work->readFile("calls.log").count('\n'), seed.isEmpty() ? 0 : 1);
    }

    void chargerCommandRefusals_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("text");
        const QString usage = "usage: bootlink_sim --charger PORT";
        QTest::newRow("no port") << QStringList{"--charger"} << 2 << usage;
        QTest::newRow("unknown option") << charger({"--colour", "red"}) << 2 << usage;
        QTest::newRow("option without its value") << charger({"--version"}) << 2 << usage;
        QTest::newRow("option twice")
            << charger({"--version", "2", "--version", "3"}) << 2 << usage;
        QTest::newRow("reset and port end") << charger({"--reset", "--port-end"}) << 2 << usage;
        QTest::newRow("unknown variant") << charger({"--variant", "48v"}) << 2 << "unknown variant";
        QTest::newRow("version past a byte") << charger({"--version", "256"}) << 2 << "bad version";
        QTest::newRow("hardware version not a number")
            << charger({"--hardware", "x"}) << 2 << "bad hardware version";
        QTest::newRow("barcode of six") << charger({"--barcode", "123456"}) << 2 << "bad barcode";
        QTest::newRow("port not listed")
            << QStringList{"--charger", "COM9", "--variant", "24v"} << 3 << "not listed";
    }
    void chargerCommandRefusals() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, text);
        QVERIFY(writeImage("demo_fsv2.hex"));
        const QByteArray before = work->readFile("COM7.flash.identity");
        const SimRun::Result r = runSim(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.contains(text), qPrintable(r.out));
        QCOMPARE(work->readFile("COM7.flash.identity"), before);
    }

    // ---- the reset -------------------------------------------------------------------

    // A profile area without a page count becomes the factory area of the charger's variant
    // with its own identity; nothing else in the flash changes, and the next reset finds a
    // page count and keeps it.
    void resetRebuildsAnAreaWithoutAPageCount_data() {
        QTest::addColumn<bool>("newCharger");    // no flash file before the reset
        QTest::addColumn<QByteArray>("before");  // HEX written into the erased area first
        QTest::addColumn<QStringList>("args");   // the identity set first
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QByteArray>("versionWord");
        QTest::addColumn<QByteArray>("tail");  // hardware-version and barcode words
        QTest::newRow("new charger, default identity")
            << true << QByteArray() << QStringList() << "fsv2" << kVersion2
            << kHardware1 + kBarcodeZeros;
        // "V24R7": 0x11 + 0x56 + 0x32 + 0x34 + 0x52 + 0x37 = 0x156, checksum 0xAA.
        QTest::newRow("erased area, 24 V")
            << false << QByteArray()
            << QStringList{"--variant", "24v", "--version", "3", "--barcode", "V24R7"} << "24v"
            << hex("0403F900") << kHardware2 + hex("11563200 34523700 AAFFFF00");
        // A version struct where the page counter belongs (FA 02 04 in the file).
        QTest::newRow("a version first, first generation")
            << false << QByteArray(":020000040001F9\n:04380000FA020400C4\n:00000001FF\n")
            << QStringList{"--variant", "fsv1"} << "fsv1" << hex("0401FB00") << QByteArray();
        // Type 3 with a wrong checksum (FE); "A B": 0x11 + 0x41 + 0x20 + 0x42 = 0xB4 -> 0x4C.
        QTest::newRow("a page counter with a wrong checksum, 72 V")
            << false << QByteArray(":020000040001F9\n:04380000FE000300C3\n:00000001FF\n")
            << QStringList{"--variant", "72v", "--version", "0", "--barcode", "A B"} << "72v"
            << hex("0400FC00") << kHardware5 + hex("11412000 42000000 4CFFFF00");
    }
    void resetRebuildsAnAreaWithoutAPageCount() {
        QFETCH(bool, newCharger);
        QFETCH(QByteArray, before);
        QFETCH(QStringList, args);
        QFETCH(QString, variant);
        QFETCH(QByteArray, versionWord);
        QFETCH(QByteArray, tail);
        if (!newCharger) {
            QCOMPARE(runSim(readArgs()).exitCode, 0);
        }
        if (!before.isEmpty()) {
            QVERIFY(work->writeFile("fs_to_write.hex", before));
            QCOMPARE(runSim(writeArgs()).exitCode, 0);
        }
        if (!args.isEmpty()) {
            QCOMPARE(runSim(charger(args)).exitCode, 0);
        }
        const QByteArray old = newCharger ? erasedWords(0x14000 / 4) : flash();
        QCOMPARE(work->exists("COM7.flash"), !newCharger);

        SimRun::Result r = runSim(charger({"--reset"}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.endsWith("Reset: the profile area was rebuilt as the factory area of a " +
                                variant + " charger\n"),
                 qPrintable(r.out));
        const QByteArray now = flash();
        QCOMPARE(now.size(), 0x14000);
        QCOMPARE(area().toHex(' '), factoryArea(variant, versionWord, tail).toHex(' '));
        QCOMPARE(now.left(0x13800), old.left(0x13800));
        QVERIFY(work->exists("COM7.flash.identity"));

        r = runSim(charger({"--reset"}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(
            r.out.endsWith("Reset: the profile area holds a page count and is left as it is\n"));
        QCOMPARE(flash(), now);
        QCOMPARE(runSim(readArgs()).exitCode, 0);  // a flash that fits the device description
    }

    void resetKeepsAnAreaWithAPageCount_data() {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("a charger's image") << "demo_fsv2.hex";
        QTest::newRow("a page counter and nothing else") << "only_page_counter.hex";
    }
    void resetKeepsAnAreaWithAPageCount() {
        QFETCH(QString, fixture);
        QVERIFY(writeImage(fixture));
        const QByteArray before = flash();
        const QByteArray identityBefore = work->readFile("COM7.flash.identity");
        const SimRun::Result r = runSim(charger({"--reset"}));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("holds a page count and is left as it is"));
        QCOMPARE(flash(), before);
        QCOMPARE(work->readFile("COM7.flash.identity"), identityBefore);
    }

    // The reset takes the port's lock as the runs do: it waits for a run on the port, and
    // gives up when the run never lets go.
    void resetWaitsForARunOnThePort_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("a slow read") << "slow:200" << true;
        QTest::newRow("a read that hangs") << "hang" << false;
    }
    void resetWaitsForARunOnThePort() {
        QFETCH(QString, fault);
        QFETCH(bool, rebuilt);
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        const QByteArray before = flash();
        QVERIFY(work->writeFile("COM7.flash.faults", fault.toLatin1() + "\n"));
        QProcess run;
        run.start(QStringLiteral(BOOTLINK_SIM), readArgs("first.hex"));
        QVERIFY(run.waitForStarted());
        QTRY_VERIFY(work->readFile("calls.log").count('\n') == 2);  // it holds the port
        QElapsedTimer clock;
        clock.start();
        const SimRun::Result r = runSim(charger({"--reset"}), 30000);
        if (rebuilt) {
            QCOMPARE(r.exitCode, 0);
            QVERIFY(clock.elapsed() >= 600);  // the read's messages, 200 ms apart
            QVERIFY(run.waitForFinished(10000));
            QCOMPARE(run.exitCode(), 0);
            QCOMPARE(area(), factoryArea("fsv2", kVersion2, kHardware1 + kBarcodeZeros));
        } else {
            QCOMPARE(r.exitCode, 8);
            QVERIFY(r.out.contains("the port stayed busy"));
            QCOMPARE(flash(), before);
            run.kill();
            run.waitForFinished();
        }
    }

    // ---- the charger's end of the port ------------------------------------------------

    void portEndAppendsAndResets() {
        QCOMPARE(runSim(readArgs()).exitCode, 0);
        QCOMPARE(runSim(charger({"--variant", "24v"})).exitCode, 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("VANTOREL_SIM_RX", work->filePath("COM7.rx"));
        environment.insert("VANTOREL_SIM_PIDFILE", work->filePath("portend.pid"));
        QProcess end;
        end.setProcessEnvironment(environment);
        end.start(QStringLiteral(BOOTLINK_SIM), charger({"--port-end"}));
        QVERIFY(end.waitForStarted());
        QTRY_COMPARE(work->readFile("portend.pid"), QByteArray::number(end.processId()) + "\n" +
                                                        QByteArray::number(qApp->applicationPid()) +
                                                        "\n");

        // Noise, a third 55 and the first half of a frame: no reset. What arrived is appended
        // after the resets it completes, so once the file holds it the flash shows them.
        const QByteArray first = hex("41555555 00");
        end.write(first);
        QVERIFY(end.waitForBytesWritten());
        QTRY_COMPARE(work->readFile("COM7.rx"), first);
        QCOMPARE(area(), erasedWords(512));
        // The rest of the frame.
        end.write(hex("000004"));
        QVERIFY(end.waitForBytesWritten());
        QTRY_COMPARE(work->readFile("COM7.rx"), first + hex("000004"));
        const QByteArray rebuilt = factoryArea("24v", kVersion2, kHardware2 + kBarcodeZeros);
        QCOMPARE(area(), rebuilt);
        // Another frame finds the page count.
        end.write(hex("55550000000442"));
        end.closeWriteChannel();
        QVERIFY(end.waitForFinished(10000));
        QCOMPARE(end.exitCode(), 0);
        QCOMPARE(work->readFile("COM7.rx"), hex("415555550000000455550000000442"));
        QCOMPARE(area(), rebuilt);
        QVERIFY(!work->exists("portend.pid"));
        QVERIFY(QString::fromUtf8(end.readAllStandardError()).contains("left as it is"));
        QCOMPARE(end.readAllStandardOutput(), QByteArray());
    }

    // The script's port: the reset frame sent to its pseudo-terminal rebuilds the area and is
    // still appended to NAME.rx; after a stop neither socat nor the charger's end is left.
    void resetFrameThroughTheScriptsPort() {
        const QString dir = work->filePath("state dir");
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(TestSupport::chargerScript({"start", "--dir", dir, "--uploader", BOOTLINK_SIM,
                                             "--fresh", "--seed", "none", "--variant", "72v",
                                             "--version", "0", "--barcode", "Z9-72"}),
                 0);
        QVERIFY(clock.elapsed() < 10000);
        QCOMPARE(QString::fromLatin1(TestSupport::readAll(dir + "/COM7.flash.identity"))
                     .split('\n', Qt::SkipEmptyParts)
                     .mid(1),
                 (QStringList{"variant=72v", "version=0", "hardware=5", "barcode=Z9-72"}));
        QTRY_VERIFY(QFileInfo::exists(dir + "/portend.pid"));
        const qint64 socat = TestSupport::readAll(dir + "/socat.pid").trimmed().toLongLong();
        const QList<QByteArray> ends = TestSupport::readAll(dir + "/portend.pid").split('\n');
        const qint64 end = ends.value(0).toLongLong();     // the charger's end
        const qint64 parent = ends.value(1).toLongLong();  // socat's child that runs it
        QVERIFY(socat > 0 && end > 0 && parent > 0);

        QFile port(dir + "/COM7");
        QVERIFY(port.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray sent = hex("555500000004") + "!";
        QCOMPARE(port.write(sent), sent.size());
        port.close();
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(dir + "/COM7.rx"), sent, 5000);
        // "Z9-72": 0x11 + 0x5A + 0x39 + 0x2D + 0x37 + 0x32 = 0x13A, checksum 0xC6.
        QCOMPARE(TestSupport::readAll(dir + "/COM7.flash").mid(0x13800, 0x800).toHex(' '),
                 factoryArea("72v", hex("0400FC00"), kHardware5 + hex("115A3900 2D373200 C6FFFF00"))
                     .toHex(' '));

        // A stop returns once all three have ended and the port's link is gone, so that a
        // start right after it cannot lose its new link to the old socat's clean-up.
        QCOMPARE(TestSupport::chargerScript({"stop", "--dir", dir}), 0);
        QVERIFY(ended(socat) && ended(end) && ended(parent));
        QVERIFY(!QFileInfo::exists(dir + "/portend.pid"));
        QVERIFY(!QFileInfo::exists(dir + "/COM7"));
    }
};

VANTOREL_TEST_MAIN(ChargerResetTest)
#include "test_simulatorreset.moc"
