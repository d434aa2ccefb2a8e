/*
 * Prepares a working directory and environment for runs of the simulated charger, and starts those
 * runs. SimWork copies the device description, writes the port list and points the simulator's
 * variables at files in its directory. runSim starts the program, which inherits that environment,
 * and gathers its standard output. The helpers build the three profile command lines on one port.
 */
#include "tests/simulator/simrun.h"

#include <QFile>

namespace SimRun {

const QString kPort = "\\\\.\\COM7";

SimWork::SimWork(const QByteArray& portLines) {
    ready = isValid() &&
            QFile::copy(TestSupport::sourcePath("resources/device/device.txt"),
                        filePath("device.txt")) &&
            writeFile("ports.txt", portLines);
    qputenv("VANTOREL_PORTS_FILE", filePath("ports.txt").toLocal8Bit());
    qputenv("VANTOREL_SIM_CALL_LOG", filePath("calls.log").toLocal8Bit());
    qunsetenv("VANTOREL_SIM_FAULT");
    qputenv("VANTOREL_SIM_PAUSE_MS", "0");
}

SimWork::~SimWork() {
    qunsetenv("VANTOREL_PORTS_FILE");
    qunsetenv("VANTOREL_SIM_CALL_LOG");
    qunsetenv("VANTOREL_SIM_FAULT");
    qunsetenv("VANTOREL_SIM_PAUSE_MS");
}

Result runSim(const QStringList& args, int timeoutMs) {
    QProcess p;
    Result r;
    // Each delivery of standard output becomes its own chunk, so tests can see how the output was
    // split into writes.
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
