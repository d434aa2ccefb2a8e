#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>

namespace UploadDownload {

// Erases the charger's profile area and writes "fs_to_write.hex" into it: two uploader runs,
// the write started by a successful erase.
//
// Every failed transfer is reported exactly once through errorUploading(). The erase is not
// started when "fs_to_write.hex" is missing (the profile area would be left empty). The two
// runs hold the port together: no other uploader run on the port comes between them, and a
// transfer on a port that another run is using waits for that run to end. A run that has not
// ended within the run time limit (UploaderRuns::runTimeLimitMs) is taken for hung: it is
// ended and reported as a failed transfer.
class UploadProfiles : public QObject {
    Q_OBJECT
public:
    // `port` is the device path: "\\.\" followed by the port name.
    UploadProfiles(const QString& port, QObject* parent);

    // Starts the erase run; a successful erase starts the write run by itself.
    void eraseProfiles();
    // Starts the write run.
    void flashProfiles();
    // Gives the transfer up without a report: a run still going is ended (without waiting for
    // it), a run still waiting for its port never starts.
    void abort();
    // True once the erase run has been started: from then on the profile area may have been
    // erased, whatever the outcome.
    bool eraseBegan() const { return eraseStarted; }
    // The contents of "fs_to_write.hex" as they were when the erase was started: the image
    // this transfer writes. Empty before.
    QByteArray image() const { return imageText; }
    // True when a run was ended because it did not finish within the run time limit.
    bool timedOut() const { return endedByTimeLimit; }

signals:
    void errorUploading();
    void finished();

public slots:
    void eraseFinished(int exitCode, QProcess::ExitStatus status);
    void flashFinished(int exitCode, QProcess::ExitStatus status);

private slots:
    void onProcessError(QProcess::ProcessError error);

private:
    void startErase();
    void startWrite();
    QProcess* newProcess();
    void onHung(const char* run);
    void endProcesses();

    QProcess* eraseProcess = nullptr;
    QProcess* writeProcess = nullptr;
    QString port;
    bool aborted = false;
    bool eraseStarted = false;
    bool endedByTimeLimit = false;
    QByteArray imageText;
};

}  // namespace UploadDownload
