#include "tests/simulator/simrun.h"

namespace SimRun {

const QString kPort = "\\\\.\\COM7";

Result runSim(const QStringList& args, int timeoutMs) {
    QProcess p;
    Result r;
    QObject::connect(&p, &QProcess::readyReadStandardOutput,
                     [&]() { r.chunks << p.readAllStandardOutput(); });
    p.start(QStringLiteral(BOOTLINK_SIM), args);
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished();
    }
    r.chunks << p.readAllStandardOutput();
    r.chunks.removeAll(QByteArray());
    r.out = QString::fromUtf8(r.chunks.join());
    r.exitCode = p.exitCode();
    r.status = p.exitStatus();
    return r;
}

QStringList readArgs(const QString& file, const QString& start, const QString& end) {
    return {"-s", kPort, "-h", "-V", "-l", start, end, file};
}
QStringList eraseArgs(const QString& start, const QString& end) {
    return {"-s", kPort, "-h", "-V", "-E", start, end};
}
QStringList writeArgs(const QString& file) {
    return {"-s", kPort, "-h", "-V", "-w", file};
}

}  // namespace SimRun
