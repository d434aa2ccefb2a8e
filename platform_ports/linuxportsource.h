#pragma once

#include <QString>

#include "device_link/core/portsource.h"

namespace PlatformPorts {

// The serial ports of a Linux machine: every entry under <sys>/class/tty that has a device
// (legacy UARTs that report no hardware, type 0, are left out), followed by the ports of the
// port list file (listedports.h). For a port on a USB adapter the hardware id is built from
// the USB device above it as "USB\VID_vvvv&PID_pppp&REV_rrrr", its enumerator is "USB" and its
// friendly name is the adapter's product name followed by the port name in brackets.
//
// Device paths ("\\.\" + name) open as the list file's device path for a listed port, else as
// <dev>/NAME.
class LinuxPortSource : public PortSource {
public:
    explicit LinuxPortSource(const QString& sysRoot = QStringLiteral("/sys"),
                             const QString& devRoot = QStringLiteral("/dev"));

    QList<Device> devices() const override;
    QString systemPath(const QString& devicePath) const override;

    // Installs one process-wide LinuxPortSource as the port enumerator's source.
    static void install();

private:
    QString m_sys;
    QString m_dev;
};

}  // namespace PlatformPorts
