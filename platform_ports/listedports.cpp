/*
 * Reads the tab-separated port list file into ListedPort entries. readPortsFile skips comment,
 * blank and nameless lines and resolves relative paths against the file's own folder. listedPorts
 * takes the path from the environment on each call.
 */
#include "platform_ports/listedports.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace PlatformPorts {

namespace {
// An empty field stays empty rather than becoming the folder itself. For example "pts/3" in a file
// under /tmp/sim becomes "/tmp/sim/pts/3".
QString resolved(const QDir& folder, const QString& path) {
    return path.isEmpty() || QDir::isAbsolutePath(path) ? path
                                                        : QDir::cleanPath(folder.filePath(path));
}
}  // namespace

QList<ListedPort> readPortsFile(const QString& path) {
    QList<ListedPort> ports;
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
        return ports;
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    // Lines are split on '\n' only; a '\r' left at the end of a line is removed by trimmed().
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Missing trailing fields read as empty through value(), so a line holding only a name is
        // accepted.
        const QStringList f = line.split(QLatin1Char('\t'));
        ListedPort port;
        port.name = f.value(0).trimmed();
        if (port.name.isEmpty()) {
            continue;
        }
        port.devicePath = resolved(folder, f.value(1).trimmed());
        port.flashFile = resolved(folder, f.value(2).trimmed());
        port.friendlyName = f.value(3).trimmed();
        port.hardwareId = f.value(4).trimmed();
        ports.append(port);
    }
    return ports;
}

QList<ListedPort> listedPorts() {
    // When the variable is unset the path is empty, and the result is an empty list without
    // opening a file.
    return readPortsFile(QString::fromLocal8Bit(qgetenv(portsFileVariable)));
}

}  // namespace PlatformPorts
