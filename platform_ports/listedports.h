#pragma once

#include <QList>
#include <QString>

namespace PlatformPorts {

// The environment variable naming the port list file: ports that the system does not list
// itself, such as a simulated charger's pseudo-terminal.
inline constexpr const char portsFileVariable[] = "VANTOREL_PORTS_FILE";

// One entry of the port list file. The file holds one port per line, tab-separated:
//   name, device path, flash file, friendly name, hardware id
// Only the name is required; blank lines and lines starting with '#' are skipped. A relative
// path is taken relative to the file's folder. The flash file is the simulated charger's and
// is not read here.
struct ListedPort {
    QString name;
    QString devicePath;
    QString flashFile;
    QString friendlyName;
    QString hardwareId;
};

// The entries of a port list file; an empty list when it cannot be read.
QList<ListedPort> readPortsFile(const QString& path);
// The entries of the file named by portsFileVariable, if any.
QList<ListedPort> listedPorts();

}  // namespace PlatformPorts
