#include "device_link/core/downloadprofiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "app/common/sharednames.h"
#include "device_link/core/uploaderruns.h"

namespace UploadDownload {

DownloadProfiles::DownloadProfiles(const QString& port, QObject* parent)
    : QObject(parent), port(port) {}

DownloadProfiles::~DownloadProfiles() {
    // A run that is still going is its owner's to end (deleting the owner ends it).
    if (process && process->state() == QProcess::NotRunning) {
        delete process.data();
    }
}

void DownloadProfiles::downloadHEX() {
    UploaderRuns::whenFree(port, this, [this]() { startRun(); });
}

void DownloadProfiles::abort() {
    aborted = true;
    endProcess();
}

void DownloadProfiles::endProcess() {
    QProcess* running = process;
    process = nullptr;
    if (running != nullptr) {
        running->disconnect(this);
        UploaderRuns::end(running);
    }
}

void DownloadProfiles::onHung() {
    endedByTimeLimit = true;
    QTextStream(stdout) << "The uploader's read did not end within "
                        << UploaderRuns::runTimeLimitMs() << " ms; it was ended" << Qt::endl;
    endProcess();
    emit errorDownloading();
}

void DownloadProfiles::startRun() {
    if (aborted) {
        return;
    }
    const QString target = SharedNames::fsToReadFile;
    const QFileInfo stale(target);
    if (stale.exists() || stale.isSymLink()) {
        QFile::remove(target);
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
            QTextStream(stdout) << "Could not remove the earlier " << target << Qt::endl;
            emit errorDownloading();
            return;
        }
    }
    // The process lives with the worker's owner (the dialog or window); a worker without one
    // keeps it itself.
    process = new QProcess(parent() ? parent() : this);
    UploaderRuns::claim(port, process);
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(downloadHEXFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(onProcessError(QProcess::ProcessError)));
    UploaderCommand::start(process, UploaderCommand::readArguments(port), this,
                           [this]() { onHung(); });
}

void DownloadProfiles::downloadHEXFinished(int exitCode, QProcess::ExitStatus status) {
    if (exitCode == 0 && status == QProcess::NormalExit &&
        QFileInfo(SharedNames::fsToReadFile).isFile()) {
        emit finished();
    } else {
        emit errorDownloading();
    }
}

void DownloadProfiles::onProcessError(QProcess::ProcessError error) {
    // Only a program that never started has no finished() to come; every other failure is
    // judged once, in downloadHEXFinished.
    if (error == QProcess::FailedToStart) {
        emit errorDownloading();
    }
}

}  // namespace UploadDownload
