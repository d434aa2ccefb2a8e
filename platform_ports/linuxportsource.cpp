/*
 * Lists the machine's serial ports for the port enumerator by reading sysfs under m_sys, then
 * adding the entries of the port list file. devices() turns each tty entry that has a device into
 * a Device, with USB details taken from the nearest USB device folder above it. systemPath() maps
 * an enumerator device path back to a file to open. install() points PortEnumerator at one static
 * instance, so the list file is read again on each devices() or systemPath() call.
 */
#include "platform_ports/linuxportsource.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "device_link/core/portenumerator.h"
#include "platform_ports/listedports.h"

namespace PlatformPorts {

namespace {

// Gives an empty text when the file cannot be opened. Otherwise it reads at most 4096 bytes and
// trims them, which drops the trailing newline that sysfs attributes end with.
QString readAttribute(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// The USB device above a port's device: the nearest folder up the tree that holds idVendor
// and idProduct, or an empty text.
QString usbDeviceAbove(const QString& devicePath, const QString& sysRoot) {
    // The walk stops at the root itself, so the root is never taken as the USB device. The test is
    // a plain text prefix, which is why both sides must be canonical (see the constructor and
    // devices()).
    QDir dir(devicePath);
    const QString top = QDir::cleanPath(sysRoot);
    while (dir.absolutePath().startsWith(top) && dir.absolutePath() != top) {
        if (QFileInfo::exists(dir.filePath(QStringLiteral("idVendor"))) &&
            QFileInfo::exists(dir.filePath(QStringLiteral("idProduct")))) {
            return dir.absolutePath();
        }
        // cdUp fails at the top of the filesystem or when the parent does not exist; the loop ends
        // there with no match.
        if (!dir.cdUp()) {
            break;
        }
    }
    return QString();
}

// Windows-style enumerator of a listed port: the hardware id's text before its first '\'.
QString enumeratorOf(const QString& hardwareId) {
    // An id that has no backslash or starts with one gives an empty enumerator, for example
    // "USB\VID_1234" gives "USB" but "\x" gives nothing.
    const int slash = hardwareId.indexOf(QLatin1Char('\\'));
    return slash > 0 ? hardwareId.left(slash) : QString();
}

}  // namespace

// canonicalFilePath is empty for a root that does not exist, so such a root is kept as written.
// When it exists, symlinks are resolved so it can match the canonical device paths compared
// against it in usbDeviceAbove.
LinuxPortSource::LinuxPortSource(const QString& sysRoot, const QString& devRoot)
    : m_sys(QFileInfo(sysRoot).canonicalFilePath().isEmpty()
                ? sysRoot
                : QFileInfo(sysRoot).canonicalFilePath()),
      m_dev(devRoot) {}

QList<PortSource::Device> LinuxPortSource::devices() const {
    QList<Device> found;
    // Entries come sorted by name, so the sysfs ports keep a stable order.
    const QDir ttyClass(m_sys + QStringLiteral("/class/tty"));
    const QStringList entries =
        ttyClass.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString& name : entries) {
        const QString entry = ttyClass.filePath(name);
        const QFileInfo deviceLink(entry + QStringLiteral("/device"));
        if (!deviceLink.exists()) {
            continue;  // a virtual terminal, not a serial port
        }
        // A missing type file reads as empty text, not "0", so the entry is kept.
        const QString type = readAttribute(entry + QStringLiteral("/type"));
        if (type == QLatin1String("0")) {
            continue;  // a legacy UART slot with no hardware behind it
        }
        // The device link is resolved so that walking up with cdUp follows the real tree under
        // m_sys rather than the class folder.
        const QString device = deviceLink.canonicalFilePath();
        Device d;
        d.portName = name;
        d.physicalName = device;
        const QString usb = usbDeviceAbove(device, m_sys);
        if (!usb.isEmpty()) {
            const QString vendor = readAttribute(usb + QStringLiteral("/idVendor"));
            const QString product = readAttribute(usb + QStringLiteral("/idProduct"));
            const QString revision = readAttribute(usb + QStringLiteral("/bcdDevice"));
            // With idVendor 1234, idProduct 5678 and bcdDevice 0100 this gives
            // "USB\VID_1234&PID_5678&REV_0100"; when there is no bcdDevice the REV part is left
            // off.
            d.hardwareId = QStringLiteral("USB\\VID_%1&PID_%2").arg(vendor, product);
            if (!revision.isEmpty()) {
                d.hardwareId += QStringLiteral("&REV_") + revision;
            }
            d.enumeratorName = QStringLiteral("USB");
            QString productName = readAttribute(usb + QStringLiteral("/product"));
            if (productName.isEmpty()) {
                productName = QStringLiteral("USB Serial Port");
            }
            d.friendlyName = productName + QStringLiteral(" (") + name + QLatin1Char(')');
        } else {
            // Uses the name of the folder the subsystem link resolves to, in upper case. If the
            // link cannot be resolved, the canonical path is empty and so is the enumerator.
            d.enumeratorName =
                QFileInfo(QFileInfo(device + QStringLiteral("/subsystem")).canonicalFilePath())
                    .fileName()
                    .toUpper();
            d.friendlyName = QStringLiteral("Serial Port (") + name + QLatin1Char(')');
        }
        found.append(d);
    }
    // Listed ports are appended after the sysfs ones without checking names, so a port can appear
    // twice.
    for (const ListedPort& port : listedPorts()) {
        Device d;
        d.portName = port.name;
        d.physicalName = port.devicePath;
        d.friendlyName = port.friendlyName;
        d.hardwareId = port.hardwareId;
        d.enumeratorName = enumeratorOf(port.hardwareId);
        found.append(d);
    }
    return found;
}

// A path without the enumerator's prefix is returned as given. Otherwise the first listed port
// with that name and a device path wins, and any other name opens under m_dev.
QString LinuxPortSource::systemPath(const QString& devicePath) const {
    if (!devicePath.startsWith(PortEnumerator::devicePathPrefix)) {
        return devicePath;
    }
    const QString name = PortEnumerator::portNameOf(devicePath);
    for (const ListedPort& port : listedPorts()) {
        if (port.name == name && !port.devicePath.isEmpty()) {
            return port.devicePath;
        }
    }
    return m_dev + QLatin1Char('/') + name;
}

void LinuxPortSource::install() {
    // Built once, with the default roots, on the first call and kept until exit; later calls set
    // the same pointer again.
    static LinuxPortSource source;
    PortEnumerator::setSource(&source);
}

}  // namespace PlatformPorts
