// The Linux port source on a fake sysfs tree, with the port list file of the simulated charger.
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "device_link/core/comdevicewatcher.h"
#include "device_link/core/portenumerator.h"
#include "platform_ports/linuxportsource.h"
#include "platform_ports/listedports.h"
#include "tests/support/testmain.h"

namespace {
// Creates the parent folders, then writes the text over any earlier content; true only if every
// byte was written.
bool writeText(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The link's parent folder is created first, since QFile::link does not create it.
bool link(const QString& target, const QString& linkPath) {
    QDir().mkpath(QFileInfo(linkPath).absolutePath());
    return QFile::link(target, linkPath);
}
}  // namespace

class LinuxPortSourceTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Root of the fake sysfs tree inside the temporary folder, set by initTestCase.
    QString sys;

    // A tty class entry in the layout of the kernel: /sys/class/tty/NAME links to the tty's
    // folder below the device, whose "device" link points at the port's device.
    void addTty(const QString& name, const QString& devicePath, const QByteArray& type = {}) {
        // The tty's own folder lies outside class/tty, which only holds a link to it.
        const QString ttyDir = sys + "/devices/virtual-tty/" + name;
        QDir().mkpath(ttyDir);
        QVERIFY(link(ttyDir, sys + "/class/tty/" + name));
        // Without a device path the tty gets no "device" link, like the virtual terminals below.
        if (!devicePath.isEmpty()) {
            QDir().mkpath(sys + "/devices/" + devicePath);
            QVERIFY(link(sys + "/devices/" + devicePath, ttyDir + "/device"));
        }
        if (!type.isEmpty()) {
            QVERIFY(writeText(ttyDir + "/type", type + "\n"));
        }
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        sys = dir.filePath("sys");
        // The USB device folder holds the ids; the tty folder sits deeper, below the interface
        // 1-2:1.0.
        const QString usb = sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-2";
        QVERIFY(writeText(usb + "/idVendor", "0403\n"));
        QVERIFY(writeText(usb + "/idProduct", "6001\n"));
        QVERIFY(writeText(usb + "/bcdDevice", "0600\n"));
        QVERIFY(writeText(usb + "/product", "FT232R USB UART\n"));
        addTty("ttyUSB0", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
        const QString acm = sys + "/devices/pci0000:00/0000:00:14.0/usb1/1-3";
        QVERIFY(writeText(acm + "/idVendor", "2341\n"));
        QVERIFY(writeText(acm + "/idProduct", "0043\n"));
        // This device has no bcdDevice and no product file, which sysfsPorts expects as no REV
        // part and a generic friendly name.
        addTty("ttyACM0", "pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0");
        QDir().mkpath(sys + "/bus/pnp");
        // Type 4 with a pnp subsystem link: a port with hardware behind it, reported with the PNP
        // enumerator.
        addTty("ttyS0", "pnp0/00:01", "4");
        QVERIFY(link(sys + "/bus/pnp", sys + "/devices/pnp0/00:01/subsystem"));
        addTty("ttyS1", "platform/serial8250", "0");  // a UART slot without hardware
        addTty("tty0", QString());                    // a virtual terminal
        addTty("ptmx", QString());
    }

    // The list variable is cleared before and after each test, so a list set by one test never
    // reaches another.
    void init() { qunsetenv(PlatformPorts::portsFileVariable); }
    void cleanup() {
        qunsetenv(PlatformPorts::portsFileVariable);
        // The source is a local of each test, so the enumerator must not keep a pointer to it
        // afterwards.
        PortEnumerator::setSource(nullptr);
    }

    void sysfsPorts() {
        PlatformPorts::LinuxPortSource source(sys, "/devroot");
        const QList<PortSource::Device> devices = source.devices();
        // Of six tty entries only three are ports: ttyS1 has type 0, and tty0 and ptmx have no
        // device link.
        QCOMPARE(devices.size(), 3);
        // Physical names are compared as canonical paths, because the link targets resolve through
        // any symbolic links in the temporary folder's path.
        const QString root = QFileInfo(sys).canonicalFilePath();

        // The ports come sorted by name.
        QCOMPARE(devices[0].portName, QString("ttyACM0"));
        // The hardware id is built from idVendor and idProduct of the USB device above the tty.
        QCOMPARE(devices[0].hardwareId, QString("USB\\VID_2341&PID_0043"));
        QCOMPARE(devices[0].friendlyName, QString("USB Serial Port (ttyACM0)"));
        QCOMPARE(devices[0].enumeratorName, QString("USB"));

        QCOMPARE(devices[1].portName, QString("ttyS0"));
        QCOMPARE(devices[1].hardwareId, QString());
        QCOMPARE(devices[1].enumeratorName, QString("PNP"));
        QCOMPARE(devices[1].friendlyName, QString("Serial Port (ttyS0)"));
        QCOMPARE(devices[1].physicalName, root + "/devices/pnp0/00:01");

        QCOMPARE(devices[2].portName, QString("ttyUSB0"));
        // Here bcdDevice adds REV_0600, and the product file gives the friendly name before the
        // port name.
        QCOMPARE(devices[2].hardwareId, QString("USB\\VID_0403&PID_6001&REV_0600"));
        QCOMPARE(devices[2].friendlyName, QString("FT232R USB UART (ttyUSB0)"));
        QCOMPARE(devices[2].physicalName,
                 root + "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/ttyUSB0");
    }

    void listedPortsFollowTheSystemOnes() {
        const QString list = dir.filePath("sim/ports.txt");
        // Lines hold tab-separated fields; the # line and the blank line are skipped, and COM9
        // gives only a name.
        QVERIFY(writeText(list,
                          "# name\tdevice\tflash\tfriendly\thardware id\n"
                          "\n"
                          "COM7\tpty/COM7\tCOM7.flash\tSimulated Vantorel charger\t"
                          "USB\\VID_0403&PID_6001\n"
                          "COM9\n"));
        qputenv(PlatformPorts::portsFileVariable, list.toLocal8Bit());
        const QList<PlatformPorts::ListedPort> listed = PlatformPorts::listedPorts();
        QCOMPARE(listed.size(), 2);
        // Relative device and flash paths are taken from the folder of the list file.
        QCOMPARE(listed[0].devicePath, dir.filePath("sim/pty/COM7"));
        QCOMPARE(listed[0].flashFile, dir.filePath("sim/COM7.flash"));

        PlatformPorts::LinuxPortSource source(sys, "/devroot");
        PortEnumerator::setSource(&source);
        const QList<PortInfo> ports = PortEnumerator::getPorts();
        QStringList names;
        for (const PortInfo& p : ports) {
            names << p.portName;
        }
        // Listed and sysfs ports form one list, sorted by name.
        QCOMPARE(names, (QStringList{"COM7", "COM9", "ttyACM0", "ttyS0", "ttyUSB0"}));
        QCOMPARE(ports[0].friendName, QString("Simulated Vantorel charger"));
        QCOMPARE(ports[0].physName, dir.filePath("sim/pty/COM7"));
        QCOMPARE(ports[0].enumName, QString("USB"));
        // Vendor and product come from the hardware id given in the list.
        QCOMPARE(ports[0].vendorID, 0x0403);
        QCOMPARE(ports[0].productID, 0x6001);
        // COM9 has no friendly name or hardware id, so its fields stay empty and its ids 0.
        QCOMPARE(ports[1].friendName, QString());
        QCOMPARE(ports[1].vendorID, 0);
        QCOMPARE(ports[2].vendorID, 0x2341);
        QCOMPARE(ports[2].productID, 0x0043);
        QCOMPARE(ports[4].vendorID, 0x0403);

        // The suite keeps "\\.\" + name; the layer opens the listed path, else /dev/NAME.
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\COM7"), dir.filePath("sim/pty/COM7"));
        // A listed port without a device path, or a name that isn't listed, opens under the device
        // root given to the source.
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\COM9"), QString("/devroot/COM9"));
        QCOMPARE(PortEnumerator::systemPath("\\\\.\\ttyUSB0"), QString("/devroot/ttyUSB0"));
        // A path without the "\\.\" prefix passes unchanged.
        QCOMPARE(PortEnumerator::systemPath("/dev/ttyUSB0"), QString("/dev/ttyUSB0"));
    }

    void unreadableListLeavesTheSystemPorts() {
        qputenv(PlatformPorts::portsFileVariable, dir.filePath("missing.txt").toLocal8Bit());
        PlatformPorts::LinuxPortSource source(sys, "/devroot");
        // A list file that can't be read adds nothing, and COM7 falls back to the device root.
        QCOMPARE(source.devices().size(), 3);
        QCOMPARE(source.systemPath("\\\\.\\COM7"), QString("/devroot/COM7"));
    }

    void missingSysfsGivesNoPorts() {
        // A missing sysfs root gives an empty list, not an error.
        PlatformPorts::LinuxPortSource source(dir.filePath("nothing"), "/dev");
        QVERIFY(source.devices().isEmpty());
    }

    void watcherSeesAListedPortComeAndGo() {
        const QString list = dir.filePath("watch/ports.txt");
        // The list starts empty, so the snapshot taken by start holds only the sysfs ports.
        QVERIFY(writeText(list, ""));
        qputenv(PlatformPorts::portsFileVariable, list.toLocal8Bit());
        PlatformPorts::LinuxPortSource source(sys, "/devroot");
        PortEnumerator::setSource(&source);
        COMDeviceWatcher watcher;
        QSignalSpy added(&watcher, SIGNAL(devicesAdded(QList<PortInfo>)));
        QSignalSpy removed(&watcher, SIGNAL(devicesRemoved(QList<PortInfo>)));
        watcher.start();
        QVERIFY(writeText(list, "COM7\tpty/COM7\n"));
        // The poll is run directly instead of waiting for the timer.
        watcher.onTimerFired();
        QCOMPARE(added.count(), 1);
        QCOMPARE(added.at(0).at(0).value<QList<PortInfo>>().at(0).portName, QString("COM7"));
        // Emptying the list again makes COM7 disappear at the next poll.
        QVERIFY(writeText(list, ""));
        watcher.onTimerFired();
        QCOMPARE(removed.count(), 1);
    }
};

VANTOREL_TEST_MAIN(LinuxPortSourceTest)
#include "test_linuxportsource.moc"
