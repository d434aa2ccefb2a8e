#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "device_link/core/portinfo.h"
#include "device_link/core/portsource.h"

// Lists the serial ports present on the machine, with their names and USB ids, in port order.
// The devices come from the installed PortSource; with none installed the list is empty.
class PortEnumerator {
public:
    // The serial ports present now, in port order (see portLessThan).
    static QList<PortInfo> getPorts();

    // The port names the suite's port lists offer, in the order they show them: the ports of
    // getPorts() in reverse port order (the highest COM number first), without the ports
    // whose name contains "ttyS" (a computer's own serial ports, never the charger's cable).
    // The connect dialog and the firmware tool window both list these.
    static QStringList offeredPortNames();
    // True when a port of that name is one the port lists offer.
    static bool isOffered(const QString& portName);

    // Installs the source that getPorts() and systemPath() use (not owned; nullptr for none)
    // and returns the one installed before.
    static PortSource* setSource(PortSource* source);
    static PortSource* source();

    // One device's record: the texts as given, the ids from the upper-cased hardware id.
    static PortInfo toPortInfo(const PortSource::Device& device);
    // The port order: two names that both begin with "COM" compare by the decimal number after
    // those letters (a missing or non-numeric number counts as 0); any other pair compares as
    // plain case-sensitive strings.
    static bool portLessThan(const PortInfo& a, const PortInfo& b);

    // The device path of a port: "\\.\" followed by the port name.
    static QString devicePath(const QString& portName);
    // The port name inside a device path (the path as it is when it lacks the prefix).
    static QString portNameOf(const QString& devicePath);
    // The path this system opens a device path under (the installed source decides; without
    // one, the device path itself).
    static QString systemPath(const QString& devicePath);

    static const QString devicePathPrefix;  // "\\.\"
};
