#pragma once

// Runs of the simulated charger program for its tests.

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "tests/support/tempworkdir.h"

namespace SimRun {

// The current directory of the program's runs while it lives: the shipped "device.txt", a
// port list of these lines (named by VANTOREL_PORTS_FILE), a call log of its own, no fault
// and no pause between output writes; the environment is cleared again afterwards.
class SimWork : public TestSupport::TempWorkDir {
public:
    explicit SimWork(const QByteArray& portLines);
    ~SimWork();
    // The directory and its files are in place.
    bool isReady() const { return ready; }

private:
    bool ready = false;
};

struct Result {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::NormalExit;
    QString out;
    QList<QByteArray> chunks;  // standard output as it arrived
    bool finished = false;
};

// The program with these arguments, in the current directory and environment; killed when it
// has not ended after timeoutMs.
Result runSim(const QStringList& args, int timeoutMs = 20000);

// The uploader's command lines on port COM7.
extern const QString kPort;
QStringList readArgs(const QString& file = "fs_to_read.hex", const QString& start = "0x9C00",
                     const QString& end = "0xA000");
QStringList eraseArgs(const QString& start = "0x9C00", const QString& end = "0xA000");
QStringList writeArgs(const QString& file = "fs_to_write.hex");

}  // namespace SimRun
