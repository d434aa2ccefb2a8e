#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

namespace UploadDownload {

// Keeps uploader runs on one port apart: at most one run per port at a time. A run asked for
// while another run on its port is going waits until that one has ended, then starts; runs on
// different ports do not wait for each other. Everything happens in the GUI thread.
class UploaderRuns {
public:
    // Calls `start` at once when no run is going on the port, otherwise as soon as the port
    // is free again (waiting callers start in the order they asked). Dropped when `context`
    // is destroyed before its turn. `start` is expected to claim the port for the process it
    // starts; when it starts nothing, the next waiting caller gets its turn.
    // With `first` the caller goes before those already waiting (the second step of a run
    // pair that must not be split).
    static void whenFree(const QString& port, QObject* context, std::function<void()> start,
                         bool first = false);

    // Marks the port busy with `process` until the process has finished, has failed to start
    // or is destroyed (a destroyed QProcess has ended its program). Claim before starting the
    // process. False when another process holds the port.
    static bool claim(const QString& port, QProcess* process);

    // True while a run holds the port.
    static bool isBusy(const QString& port);

    // Ends a run that is still going without waiting for it: the program is killed, and the
    // QProcess is kept (away from its former owner) until it has been reaped, then deleted.
    // Until then the port stays claimed, so the next run on it starts once the killed one is
    // really gone. Callers disconnect their own slots from the process first.
    static void end(QProcess* process);

    // How long one uploader run may go on before it is taken for hung: it is then ended and
    // reported as failed. A healthy run of the profile area takes well under a second with
    // the simulated uploader (about six output lines; a few seconds when each line is made
    // to come slowly), and a few seconds on a real bootloader link; the limit is far above.
    static constexpr int defaultRunTimeLimitMs = 60000;
    static int runTimeLimitMs();
    // Changes the limit for the runs started from now on; 0 or less restores the default.
    static void setRunTimeLimitMs(int ms);
};

// The uploader's command lines and how a run is started.
namespace UploaderCommand {
// "./bootlink.exe": the uploader in the working directory.
QString program();
// "bootlinkLog.txt": every run's standard output is appended to it.
QString logFile();
// Read of the profile area into "fs_to_read.hex".
QStringList readArguments(const QString& port);
// Erase of the profile area.
QStringList eraseArguments(const QString& port);
// Write of "fs_to_write.hex".
QStringList writeArguments(const QString& port);
// Sends the process's standard output to the log (appending) and starts it in read-write
// mode; returns at once. When the run has not ended within UploaderRuns::runTimeLimitMs(),
// `hung` is called once (in `context`; dropped with it).
void start(QProcess* process, const QStringList& arguments, QObject* context,
           std::function<void()> hung);
}  // namespace UploaderCommand

}  // namespace UploadDownload
