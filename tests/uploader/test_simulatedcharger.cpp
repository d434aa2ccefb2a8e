// The simulated charger of scripts/simulated-charger.sh end to end: the port is listed by the
// platform's port source, the profile area is read through the uploader, and the reset frame
// reaches the other end of its pseudo-terminal.
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

#include "device_link/core/downloadprofiles.h"
#include "device_link/core/portenumerator.h"
#include "device_link/core/resetframe.h"
#include "platform_ports/linuxportsource.h"
#include "platform_ports/listedports.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

class SimulatedChargerTest : public QObject {
    Q_OBJECT
    QTemporaryDir state;

private slots:
    void initTestCase() {
        // The test command installs socat: without it the charger cannot be simulated.
        QVERIFY2(!QStandardPaths::findExecutable("socat").isEmpty(), "socat is not installed");
    }
    void cleanupTestCase() {
        TestSupport::chargerScript({"stop", "--dir", state.filePath("charger")});
        qunsetenv(PlatformPorts::portsFileVariable);
        PortEnumerator::setSource(nullptr);
        UploadDownload::ResetFrame::setPause({});
    }

    void readAndResetThroughTheScriptsCharger() {
        const QString dir = state.filePath("charger");
        QVERIFY(QDir().mkpath(dir));
        // A seed image: word 0x9C00 = 00 03 FD (in the flash's order: a page counter, which
        // a reset leaves as it is), 0x9C02 = 44 55 66.
        const QString seed = state.filePath("seed.hex");
        {
            QFile f(seed);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(":020000040001F9\n:08380000FD00030044556600C1\n:00000001FF\n");
        }
        QString out;
        QCOMPARE(TestSupport::chargerScript(
                     {"start", "--dir", dir, "--uploader", BOOTLINK_SIM, "--seed", seed, "--fresh"},
                     &out),
                 0);
        QCOMPARE(out.trimmed(), "export VANTOREL_PORTS_FILE=" + dir + "/ports.txt");
        qputenv(PlatformPorts::portsFileVariable, (dir + "/ports.txt").toLocal8Bit());

        // Listed beside the system's ports (an empty sysfs here).
        PlatformPorts::LinuxPortSource source(state.filePath("no-sys"), "/dev");
        PortEnumerator::setSource(&source);
        const QList<PortInfo> ports = PortEnumerator::getPorts();
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].portName, QString("COM7"));
        QCOMPARE(ports[0].friendName, QString("Simulated Vantorel charger (COM7)"));
        QCOMPARE(ports[0].vendorID, 0x0403);

        // Read Data against it.
        {
            TestSupport::TempWorkDir work;
            QVERIFY(QFile::copy(BOOTLINK_SIM, work.filePath("bootlink.exe")));
            QVERIFY(QFile::copy(TestSupport::sourcePath("resources/device/device.txt"),
                                work.filePath("device.txt")));
            UploadDownload::DownloadProfiles reader("\\\\.\\COM7", nullptr);
            QSignalSpy done(&reader, SIGNAL(finished()));
            reader.downloadHEX();
            QVERIFY(done.wait(15000));
            const QList<QByteArray> lines = work.readFile("fs_to_read.hex").split('\n');
            QCOMPARE(lines.value(1), QByteArray(":10380000FD000300445566"
                                                "00FFFFFF00FFFFFF00BF"));
        }

        // Disconnect and Restart: the frame arrives at the charger's end of the port.
        TestSupport::ModalBoxRecorder boxes;
        UploadDownload::ResetFrame::setPause([](int) {});
        QVERIFY(UploadDownload::ResetFrame::send("COM7", nullptr));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QTRY_COMPARE_WITH_TIMEOUT(TestSupport::readAll(dir + "/COM7.rx"),
                                  QByteArray::fromHex("555500000004"), 5000);

        // The flash outlives a restart of the charger; --fresh starts over.
        QCOMPARE(TestSupport::chargerScript({"stop", "--dir", dir}), 0);
        QTRY_VERIFY(!QFileInfo::exists(dir + "/COM7"));
        QCOMPARE(TestSupport::chargerScript({"start", "--dir", dir, "--uploader", BOOTLINK_SIM}),
                 0);
        QCOMPARE(TestSupport::readAll(dir + "/COM7.flash").mid(0x13800, 4),
                 QByteArray::fromHex("FD000300"));
        QCOMPARE(TestSupport::chargerScript({"start", "--dir", dir, "--uploader", BOOTLINK_SIM,
                                             "--fresh", "--seed", "none"}),
                 0);
        QCOMPARE(TestSupport::readAll(dir + "/COM7.flash").mid(0x13800, 0x800),
                 QByteArray::fromHex("FFFFFF00").repeated(0x200));
        // Without a seed a new charger holds the 48 V profile-area image.
        const QString image = TestSupport::sourcePath("tests/image/fixtures/full_fsv2.hex");
        if (QFileInfo::exists(image)) {
            QCOMPARE(TestSupport::chargerScript(
                         {"start", "--dir", dir, "--uploader", BOOTLINK_SIM, "--fresh"}),
                     0);
            const QByteArray firstRecord = TestSupport::readAll(image).split('\n').value(1);
            QCOMPARE(TestSupport::readAll(dir + "/COM7.flash").mid(0x13800, 16).toHex().toUpper(),
                     firstRecord.mid(9, 32));
        }
    }
};

VANTOREL_TEST_MAIN(SimulatedChargerTest)
#include "test_simulatedcharger.moc"
