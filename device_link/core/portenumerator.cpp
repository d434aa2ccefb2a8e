/*
 * Turns the devices of an installed, unowned PortSource into sorted PortInfo records and converts
 * between port names, device paths and system paths. The source sits in a file-local pointer set
 * by setSource; with none, getPorts is empty and systemPath returns its input.
 */
#include "device_link/core/portenumerator.h"

#include <QRegularExpression>
#include <algorithm>

namespace {
PortSource* g_source = nullptr;

int comNumber(const QString& name) {
    bool ok = false;
    // Skips the three letters "COM": "COM12" gives 12, while "COMX" fails to parse and gives 0.
    const int n = name.mid(3).toInt(&ok, 10);
    return ok ? n : 0;
}
}  // namespace

const QString PortEnumerator::devicePathPrefix = QStringLiteral("\\\\.\\");

PortSource* PortEnumerator::setSource(PortSource* source) {
    PortSource* previous = g_source;
    g_source = source;
    return previous;
}

PortSource* PortEnumerator::source() {
    return g_source;
}

PortInfo PortEnumerator::toPortInfo(const PortSource::Device& device) {
    PortInfo info;
    info.friendName = device.friendlyName;
    info.physName = device.physicalName;
    info.enumName = device.enumeratorName;
    info.portName = device.portName;
    // "USB\VID_0403&PID_6001" yields vendor 0x0403 (1027) and product 0x6001 (24577); "&" is not a
    // word character, so each capture stops there.
    static const QRegularExpression ids(QStringLiteral("VID_(\\w+)&PID_(\\w+)"));
    const QRegularExpressionMatch match = ids.match(device.hardwareId.toUpper());
    if (match.hasMatch()) {
        bool ok = false;
        const int vendor = match.captured(1).toInt(&ok, 16);
        // A capture that is not hexadecimal leaves that id 0; a hardware id without both parts
        // leaves both 0.
        info.vendorID = ok ? vendor : 0;
        const int product = match.captured(2).toInt(&ok, 16);
        info.productID = ok ? product : 0;
    }
    return info;
}

bool PortEnumerator::portLessThan(const PortInfo& a, const PortInfo& b) {
    const QString com = QStringLiteral("COM");
    if (a.portName.startsWith(com) && b.portName.startsWith(com)) {
        // Numeric, so COM2 sorts before COM10, which plain string order would reverse.
        return comNumber(a.portName) < comNumber(b.portName);
    }
    return a.portName < b.portName;
}

QList<PortInfo> PortEnumerator::getPorts() {
    QList<PortInfo> ports;
    if (!g_source) {
        return ports;
    }
    const QList<PortSource::Device> devices = g_source->devices();
    ports.reserve(devices.size());
    for (const PortSource::Device& device : devices) {
        ports.append(toPortInfo(device));
    }
    // std::sort is not stable, so devices sharing a name keep no guaranteed relative order.
    std::sort(ports.begin(), ports.end(), &PortEnumerator::portLessThan);
    return ports;
}

QStringList PortEnumerator::offeredPortNames() {
    QStringList names;
    for (const PortInfo& port : getPorts()) {
        if (isOffered(port.portName)) {
            // Prepending reverses the ascending list: COM3, COM10 become COM10, COM3.
            names.prepend(port.portName);
        }
    }
    return names;
}

bool PortEnumerator::isOffered(const QString& portName) {
    return !portName.contains(QLatin1String("ttyS"));
}

QString PortEnumerator::devicePath(const QString& portName) {
    return devicePathPrefix + portName;
}

QString PortEnumerator::portNameOf(const QString& devicePath) {
    // "\\.\COM3" gives "COM3".
    return devicePath.startsWith(devicePathPrefix) ? devicePath.mid(devicePathPrefix.size())
                                                   : devicePath;
}

QString PortEnumerator::systemPath(const QString& devicePath) {
    return g_source ? g_source->systemPath(devicePath) : devicePath;
}
