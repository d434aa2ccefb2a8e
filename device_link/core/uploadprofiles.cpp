/*
 * Erases the profile area and then writes the image file through two uploader runs. Each run waits
 * for the port through UploaderRuns::whenFree, claims it in newProcess and is started with a hang
 * watch. A successful erase queues the write ahead of other waiters; a failure, a failed start or
 * a hang emits errorUploading. abort and onHung end any live run through UploaderRuns::end after
 * disconnecting it, and the aborted flag stops queued starts from running.
 */
#include "device_link/core/uploadprofiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "app/common/sharednames.h"
#include "device_link/core/uploaderruns.h"

namespace UploadDownload {

UploadProfiles::UploadProfiles(const QString& port, QObject* parent)
    : QObject(parent), port(port) {}

QProcess* UploadProfiles::newProcess() {
    // The processes live with the worker's owner; a worker without one keeps them itself.
    auto* process = new QProcess(parent() ? parent() : this);
    // Claimed before the program starts, so other runs on the port wait behind this one.
    UploaderRuns::claim(port, process);
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(onProcessError(QProcess::ProcessError)));
    return process;
}

void UploadProfiles::abort() {
    // A start still waiting in the queue then returns without claiming, and dispatch gives the
    // port to the next waiter.
    aborted = true;
    endProcesses();
}

void UploadProfiles::endProcesses() {
    for (QProcess** slot : {&eraseProcess, &writeProcess}) {
        // Each pointer is cleared before its run ends, and disconnect(this) drops the finished and
        // error slots, so an ended run sends no further report.
        QProcess* running = *slot;
        *slot = nullptr;
        if (running != nullptr) {
            running->disconnect(this);
            UploaderRuns::end(running);
        }
    }
}

void UploadProfiles::onHung(const char* run) {
    // Both processes are disconnected before the signal, so the killed run's own finished does not
    // report a second time.
    endedByTimeLimit = true;
    QTextStream(stdout) << "The uploader's " << run << " did not end within "
                        << UploaderRuns::runTimeLimitMs() << " ms; it was ended" << Qt::endl;
    endProcesses();
    emit errorUploading();
}

void UploadProfiles::eraseProfiles() {
    UploaderRuns::whenFree(port, this, [this]() { startErase(); });
}

void UploadProfiles::startErase() {
    if (aborted) {
        return;
    }
    QFile file(SharedNames::fsToWriteFile);
    // When the file is missing the port is never claimed, so the next waiter's turn follows at
    // once.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly)) {
        QTextStream(stdout) << SharedNames::fsToWriteFile << " is missing; nothing erased"
                            << Qt::endl;
        emit errorUploading();
        return;
    }
    imageText = file.readAll();
    file.close();
    eraseProcess = newProcess();
    connect(eraseProcess, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(eraseFinished(int, QProcess::ExitStatus)));
    // Set before the start, so that a failed-start error clearing it is not overwritten
    // afterwards.
    eraseStarted = true;
    UploaderCommand::start(eraseProcess, UploaderCommand::eraseArguments(port), this,
                           [this]() { onHung("erase"); });
}

void UploadProfiles::flashProfiles() {
    UploaderRuns::whenFree(port, this, [this]() { startWrite(); });
}

void UploadProfiles::startWrite() {
    if (aborted) {
        return;
    }
    writeProcess = newProcess();
    connect(writeProcess, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(flashFinished(int, QProcess::ExitStatus)));
    UploaderCommand::start(writeProcess, UploaderCommand::writeArguments(port), this,
                           [this]() { onHung("write"); });
}

// Because claim() connected release before this slot, the holder is already cleared here; whenFree
// with first then runs startWrite at once, ahead of the queued dispatch.
void UploadProfiles::eraseFinished(int exitCode, QProcess::ExitStatus status) {
    if (exitCode == 0 && status == QProcess::NormalExit) {
        // The erase has just let the port go; the write takes it before any waiting run.
        UploaderRuns::whenFree(
            port, this, [this]() { startWrite(); }, true);
    } else {
        emit errorUploading();
    }
}

void UploadProfiles::flashFinished(int exitCode, QProcess::ExitStatus status) {
    // A crash with exit code 0 still counts as a failure.
    if (exitCode == 0 && status == QProcess::NormalExit) {
        emit finished();
    } else {
        emit errorUploading();
    }
}

void UploadProfiles::onProcessError(QProcess::ProcessError error) {
    // Only a program that never started has no finished() to come; every other failure is
    // judged once, in the finished slot of its run.
    if (error == QProcess::FailedToStart) {
        // A failed start of the write leaves eraseStarted true, since the erase did run.
        if (sender() == eraseProcess) {
            eraseStarted = false;  // nothing was run, nothing erased
        }
        emit errorUploading();
    }
}

}  // namespace UploadDownload
