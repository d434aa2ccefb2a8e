#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// One serial port as the system lists it. A field whose property the system does not report
// stays empty (texts) or 0 (ids).
class PortInfo {
public:
    QString portName;    // the port's name as the system knows it, such as COM3
    QString physName;    // the physical device object name
    QString friendName;  // the human-readable device name
    QString enumName;    // the enumerator (bus driver) that found the device, such as USB
    int vendorID = 0;    // USB vendor id, 0 when unknown
    int productID = 0;   // USB product id, 0 when unknown

    bool operator==(const PortInfo& other) const;
    bool operator!=(const PortInfo& other) const { return !(*this == other); }

    // Registers PortInfo and QList<PortInfo> with the meta-type system (queued connections,
    // signal spies). Safe to call more than once.
    static void registerMetaTypes();
};

Q_DECLARE_METATYPE(PortInfo)
Q_DECLARE_METATYPE(QList<PortInfo>)
