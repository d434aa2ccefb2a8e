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
// mode; returns at once.
void start(QProcess* process, const QStringList& arguments);
}  // namespace UploaderCommand

}  // namespace UploadDownload
