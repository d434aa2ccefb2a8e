#pragma once

#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

namespace UploadDownload {

// Reads the charger's profile area into "fs_to_read.hex" with one uploader run.
//
// Every failed read is reported exactly once through errorDownloading(): a program that
// cannot be started through the process error, every other failure (a crash included) through
// the finished slot. Any earlier "fs_to_read.hex" is removed before the run, so a run that
// leaves no file can never pass old data off as the charger's. A read on a port that another
// uploader run is using waits for that run to end. A run that has not ended within the run
// time limit (UploaderRuns::runTimeLimitMs) is taken for hung: it is ended and reported as a
// failed read.
class DownloadProfiles : public QObject {
    Q_OBJECT
public:
    // `port` is the device path: "\\.\" followed by the port name.
    DownloadProfiles(const QString& port, QObject* parent);
    // Takes the process of a run that has ended with it.
    ~DownloadProfiles() override;

    // Starts the read run and returns at once.
    void downloadHEX();
    // Gives the read up without a report: a run still going is ended (without waiting for
    // it), a read still waiting for its port never starts.
    void abort();
    // True when the run was ended because it did not finish within the run time limit.
    bool timedOut() const { return endedByTimeLimit; }

signals:
    void errorDownloading();
    void finished();

public slots:
    void downloadHEXFinished(int exitCode, QProcess::ExitStatus status);

private slots:
    void onProcessError(QProcess::ProcessError error);

private:
    void startRun();
    void onHung();
    void endProcess();

    // Guarded: the process may belong to the worker's owner, which can delete it first.
    QPointer<QProcess> process;
    QString port;
    bool aborted = false;
    bool endedByTimeLimit = false;
};

}  // namespace UploadDownload
