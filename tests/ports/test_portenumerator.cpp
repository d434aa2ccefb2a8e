// The port list and the port watcher over an in-memory port source.
#include <QSignalSpy>
#include <QtTest>

#include "device_link/core/comdevicewatcher.h"
#include "device_link/core/portenumerator.h"
#include "device_link/core/portsource.h"
#include "tests/support/testmain.h"

namespace {
// Builds a device record; with no friendly name given it becomes "Port " plus the name, and each
// record gets a physical name from the port name and the USB enumerator.
PortSource::Device device(const QString& name, const QString& hardwareId = QString(),
                          const QString& friendly = QString()) {
    PortSource::Device d;
    d.portName = name;
    d.hardwareId = hardwareId;
    d.friendlyName = friendly.isEmpty() ? QStringLiteral("Port ") + name : friendly;
    d.physicalName = QStringLiteral("\\Device\\Serial_") + name;
    d.enumeratorName = QStringLiteral("USB");
    return d;
}

// The port names in list order, so two lists compare in one check.
QStringList names(const QList<PortInfo>& ports) {
    QStringList out;
    for (const PortInfo& p : ports) {
        out << p.portName;
    }
    return out;
}
}  // namespace

class PortEnumeratorTest : public QObject {
    Q_OBJECT
    InMemoryPortSource source;

private slots:
    // Each test starts from an empty source handed to the enumerator; cleanup takes it away again.
    void init() {
        source.setDevices({});
        PortEnumerator::setSource(&source);
    }
    void cleanup() { PortEnumerator::setSource(nullptr); }

    void noSourceListsNothing() {
        source.setDevices({device("COM1")});
        PortEnumerator::setSource(nullptr);
        QVERIFY(PortEnumerator::getPorts().isEmpty());
        // Without a source, systemPath gives its argument back unchanged.
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\COM1"), QString("\\\\.\\COM1"));
    }

    void recordFields() {
        PortSource::Device d;
        d.portName = "COM4";
        d.friendlyName = "USB Serial Port (COM4)";
        d.physicalName = "\\Device\\VCP0";
        d.enumeratorName = "FTDIBUS";
        d.hardwareId = "FTDIBUS\\COMPORT&VID_0403&PID_6015";
        source.setDevices({d});
        const QList<PortInfo> ports = PortEnumerator::getPorts();
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].portName, QString("COM4"));
        QCOMPARE(ports[0].friendName, QString("USB Serial Port (COM4)"));
        QCOMPARE(ports[0].physName, QString("\\Device\\VCP0"));
        QCOMPARE(ports[0].enumName, QString("FTDIBUS"));
        // Vendor and product are read from VID_ and PID_ in the hardware id, whatever comes before
        // them.
        QCOMPARE(ports[0].vendorID, 0x0403);
        QCOMPARE(ports[0].productID, 0x6015);
    }

    void unreportedFieldsStayEmpty() {
        source.setDevices({PortSource::Device()});
        const QList<PortInfo> ports = PortEnumerator::getPorts();
        QCOMPARE(ports.size(), 1);
        // A default device gives a default PortInfo: empty strings and ids of 0.
        QCOMPARE(ports[0], PortInfo());
    }

    void vendorAndProduct_data() {
        QTest::addColumn<QString>("hardwareId");
        QTest::addColumn<int>("vendor");
        QTest::addColumn<int>("product");
        QTest::newRow("upper case with revision")
            << "USB\\VID_0403&PID_6001&REV_0600" << 0x0403 << 0x6001;
        QTest::newRow("lower case is upper-cased first")
            << "usb\\vid_0403&pid_6001" << 0x0403 << 0x6001;
        QTest::newRow("mixed case hex digits") << "USB\\VID_10c4&PID_Ea60" << 0x10C4 << 0xEA60;
        QTest::newRow("no ids") << "ACPI\\PNP0501" << 0 << 0;
        // The table expects a missing PID part to leave both ids at 0, while a non-hexadecimal
        // number, as in the last two rows, zeroes only its own id.
        QTest::newRow("vendor without product") << "USB\\VID_0403" << 0 << 0;
        QTest::newRow("empty") << "" << 0 << 0;
        QTest::newRow("vendor not hexadecimal") << "USB\\VID_XYZ1&PID_6001" << 0 << 0x6001;
        QTest::newRow("product not hexadecimal") << "USB\\VID_0403&PID_60G1" << 0x0403 << 0;
    }
    void vendorAndProduct() {
        QFETCH(QString, hardwareId);
        QFETCH(int, vendor);
        QFETCH(int, product);
        source.setDevices({device("COM3", hardwareId)});
        const QList<PortInfo> ports = PortEnumerator::getPorts();
        QCOMPARE(ports.size(), 1);
        QCOMPARE(ports[0].vendorID, vendor);
        QCOMPARE(ports[0].productID, product);
    }

    void portOrder_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        // COM names compare by the number after COM, so COM2 comes before COM10.
        QTest::newRow("COM by number")
            << QStringList{"COM10", "COM2", "COM1"} << QStringList{"COM1", "COM2", "COM10"};
        QTest::newRow("other names by string")
            << QStringList{"COM10", "CNCA0", "COM3"} << QStringList{"CNCA0", "COM3", "COM10"};
        QTest::newRow("linux names") << QStringList{"ttyUSB0", "COM2", "ttyACM0"}
                                     << QStringList{"COM2", "ttyACM0", "ttyUSB0"};
        // COMX has no number, so it counts as 0 and comes before COM1.
        QTest::newRow("missing or non-numeric number counts as 0")
            << QStringList{"COM2", "COMX", "COM1"} << QStringList{"COMX", "COM1", "COM2"};
        // The table expects com2, which lacks the upper-case prefix, after the COM names.
        QTest::newRow("COM prefix is case-sensitive")
            << QStringList{"com2", "COM10", "COM9"} << QStringList{"COM9", "COM10", "com2"};
    }
    void portOrder() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        QList<PortSource::Device> devices;
        for (const QString& n : given) {
            devices << device(n);
        }
        source.setDevices(devices);
        QCOMPARE(names(PortEnumerator::getPorts()), expected);
    }

    // What the port lists offer: the ports in reverse port order, without the computer's own
    // serial ports (any name holding "ttyS").
    void offeredPorts_data() {
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("offered");
        // Offered names are in reverse port order, so COM10 comes first.
        QTest::newRow("highest COM number first")
            << QStringList{"COM1", "COM10", "COM2"} << QStringList{"COM10", "COM2", "COM1"};
        QTest::newRow("own serial port left out, though it sorts after COM7")
            << QStringList{"ttyS0", "COM7"} << QStringList{"COM7"};
        // Any name holding ttyS is dropped, also xttyS1 where it is not at the start.
        QTest::newRow("every name holding ttyS")
            << QStringList{"ttyS31", "ttyUSB0", "xttyS1", "ttyACM0"}
            << QStringList{"ttyUSB0", "ttyACM0"};
        // Only the exact case ttyS is dropped.
        QTest::newRow("the test is case-sensitive")
            << QStringList{"ttys0", "TTYS1"} << QStringList{"ttys0", "TTYS1"};
        QTest::newRow("only own serial ports") << QStringList{"ttyS0", "ttyS1"} << QStringList{};
        QTest::newRow("none") << QStringList{} << QStringList{};
    }
    void offeredPorts() {
        QFETCH(QStringList, given);
        QFETCH(QStringList, offered);
        QList<PortSource::Device> devices;
        for (const QString& n : given) {
            devices << device(n);
        }
        source.setDevices(devices);
        QCOMPARE(PortEnumerator::offeredPortNames(), offered);
        for (const QString& n : given) {
            // isOffered agrees with the offered list for each given name.
            QCOMPARE(PortEnumerator::isOffered(n), offered.contains(n));
        }
    }

    void everyDeviceIsKept() {
        // getPorts keeps duplicate and empty names: four devices give four ports.
        source.setDevices({device(""), device(""), device("COM1"), device("COM1")});
        QCOMPARE(PortEnumerator::getPorts().size(), 4);
    }

    void devicePaths() {
        QCOMPARE(PortEnumerator::devicePath("COM12"), QString("\\\\.\\COM12"));
        QCOMPARE(PortEnumerator::devicePath("COM12").size(), 9);
        // portNameOf strips the prefix and gives a bare name back as it is.
        QCOMPARE(PortEnumerator::portNameOf("\\\\.\\COM12"), QString("COM12"));
        QCOMPARE(PortEnumerator::portNameOf("COM12"), QString("COM12"));
        source.setSystemPath("COM12", "/dev/pts/9");
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\COM12"), QString("/dev/pts/9"));
        // A name the source has no path for is given back unchanged.
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\COM13"), QString("\\\\.\\COM13"));
    }

    // ---- the watcher -----------------------------------------------------------------

    void startTakesSnapshotWithoutSignals() {
        source.setDevices({device("COM1"), device("COM2")});
        COMDeviceWatcher watcher;
        QSignalSpy added(&watcher, SIGNAL(devicesAdded(QList<PortInfo>)));
        QSignalSpy removed(&watcher, SIGNAL(devicesRemoved(QList<PortInfo>)));
        // start takes the first snapshot without signals, so ports present before it are never
        // reported as added.
        watcher.start();
        watcher.onTimerFired();
        QCOMPARE(added.count(), 0);
        QCOMPARE(removed.count(), 0);
    }

    void pluggingAndUnplugging() {
        source.setDevices({device("COM1")});
        COMDeviceWatcher watcher;
        QStringList events;
        QList<PortInfo> lastRemoved;
        // The lambdas record each signal in order, so the order of added and removed can be
        // checked.
        connect(&watcher, &COMDeviceWatcher::devicesAdded, this,
                [&](QList<PortInfo> ports) { events << "added " + names(ports).join(','); });
        connect(&watcher, &COMDeviceWatcher::devicesRemoved, this, [&](QList<PortInfo> ports) {
            events << "removed " + names(ports).join(',');
            lastRemoved = ports;
        });
        watcher.start();

        source.addDevice(device("COM5", "USB\\VID_0403&PID_6001", "Adapter A"));
        // COM5 is new since the snapshot of start, so one added signal.
        watcher.onTimerFired();
        QCOMPARE(events, QStringList{"added COM5"});

        // The same name with other fields is neither added nor removed.
        source.removeDevice("COM5");
        source.addDevice(device("COM5", "USB\\VID_067B&PID_2303", "Adapter B"));
        // The watcher compares names only, so swapping the record behind COM5 gives no signal.
        watcher.onTimerFired();
        QCOMPARE(events.size(), 1);

        // Unplugging reports the record of the last poll's snapshot, which every poll renews.
        source.removeDevice("COM5");
        watcher.onTimerFired();
        QCOMPARE(events.last(), QString("removed COM5"));
        QCOMPARE(lastRemoved.size(), 1);
        // Adapter B and 0x067B come from the poll after the swap, not from the first plug.
        QCOMPARE(lastRemoved[0].friendName, QString("Adapter B"));
        QCOMPARE(lastRemoved[0].vendorID, 0x067B);

        // One plugged and another unplugged between two polls: added comes first.
        events.clear();
        source.setDevices({device("COM7")});
        watcher.onTimerFired();
        // COM7 replaced COM1 in one step; the added signal comes before the removed one.
        QCOMPARE(events, (QStringList{"added COM7", "removed COM1"}));

        // No change, no signal.
        events.clear();
        watcher.onTimerFired();
        QVERIFY(events.isEmpty());
    }

    void unnamedPortsCountAsOne() {
        // The watcher keys ports by name, so two unnamed ports are one entry, unlike in getPorts.
        source.setDevices({device(""), device("")});
        COMDeviceWatcher watcher;
        QSignalSpy removed(&watcher, SIGNAL(devicesRemoved(QList<PortInfo>)));
        watcher.start();
        source.setDevices({});
        watcher.onTimerFired();
        QCOMPARE(removed.count(), 1);
        // The one removed signal carries a single port.
        QCOMPARE(removed.at(0).at(0).value<QList<PortInfo>>().size(), 1);
    }

    void failingSourceRemovesEveryPort() {
        source.setDevices({device("COM1"), device("COM2")});
        COMDeviceWatcher watcher;
        QSignalSpy removed(&watcher, SIGNAL(devicesRemoved(QList<PortInfo>)));
        watcher.start();
        // Without a source getPorts is empty, so the next poll reports every port as removed in
        // one signal of two ports.
        PortEnumerator::setSource(nullptr);
        watcher.onTimerFired();
        QCOMPARE(removed.count(), 1);
        QCOMPARE(removed.at(0).at(0).value<QList<PortInfo>>().size(), 2);
    }

    void pollsEverySecondOnceStarted() {
        COMDeviceWatcher watcher;
        QSignalSpy added(&watcher, SIGNAL(devicesAdded(QList<PortInfo>)));
        source.setDevices({device("COM3")});
        // 1.3 s pass without start: no timer runs, so no poll sees COM3.
        QTest::qWait(1300);
        QCOMPARE(added.count(), 0);  // not started: no polling

        watcher.start();
        source.addDevice(device("COM4"));
        QElapsedTimer clock;
        clock.start();
        QVERIFY(added.wait(3000));
        // The first poll after start comes about a second later: not before 900 ms, and within the
        // 3 s wait.
        QVERIFY2(clock.elapsed() >= 900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(names(added.at(0).at(0).value<QList<PortInfo>>()), QStringList{"COM4"});
    }
};

VANTOREL_TEST_MAIN(PortEnumeratorTest)
#include "test_portenumerator.moc"
