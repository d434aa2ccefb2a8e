/*
 * Runs one firmware flash by starting the bootlink uploader on the chosen port and following its
 * output line by line through states 1 to 4. Each state updates the window's progress bars and
 * check marks. Each run first records the installed bundle files, loads the new bundle and opens a
 * log file of its own. stop() ends a run at once, but completeStop, which closes the log, restores
 * or keeps the files and then reports the outcome, waits until the uploader process is gone. A
 * watchdog timer stops any run whose lastProgress stamp has grown too old.
 */
#include "firmware/firmwareflasher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "device_link/core/vantorelbundle.h"
#include "firmware/flasherrors.h"
#include "ui_vantorelfirmwaretoolwindow.h"

namespace FirmwareTool {

namespace {

const QString noPath = QStringLiteral("NOPATH");
const QString devicePathPrefix = QStringLiteral("\\\\.\\");
const QString logFolder = QStringLiteral("logs");
const QString checkMark = QStringLiteral("\u221A");

#ifdef Q_OS_WIN
// The log's own notes use the platform line end. Uploader output is written to the log byte for
// byte.
const char lineEnd[] = "\r\n";
#else
const char lineEnd[] = "\n";
#endif

void setBusy(QProgressBar* bar) {
    // A range of 0 to 0 makes the bar show a busy indicator instead of a percentage.
    bar->setRange(0, 0);
    bar->setValue(100);
}

}  // namespace

FirmwareFlasher::FirmwareFlasher(QObject* parent, Ui_VantorelFirmwareToolWindow* form)
    : QObject(parent), filePath(noPath), parentWidget(qobject_cast<QWidget*>(parent)), form(form) {
    // Single-shot because each wait for an ending uploader is started explicitly by stop or
    // killEnding.
    endingTimer.setSingleShot(true);
    connect(&endingTimer, SIGNAL(timeout()), this, SLOT(onEndingTimeout()));
}

FirmwareFlasher::~FirmwareFlasher() {
    endingTimer.stop();
    // Cleared first, so nothing completed below can show a box or emit a signal.
    afterEnd = nullptr;  // the window goes: nothing is shown or told any more
    // Computed before the process pointer is cleared, because a run counts as cancelled only while
    // it was in states 1 to 4 with a process or log.
    const bool running = state >= 1 && state <= 4 && (process || logFile);
    if (process) {
        QProcess* uploader = process;
        process = nullptr;
        killNow(uploader);
    }
    if (running) {
        // Cancelled: the installed bundle's files return.
        writeLogNote(QStringLiteral("Flash cancelled: the tool window was closed."));
        installed.restore();
    }
    if (ending) {
        // A run that had ended, its uploader not yet gone: its end is completed here.
        QProcess* uploader = ending;
        ending = nullptr;
        killNow(uploader);
        // Same outcome handling as completeStop, but done synchronously because no event loop will
        // deliver the uploader's end any more.
        if (endingOutcome == Outcome::Failed) {
            installed.restore();
        } else {
            installed.clear();
        }
    }
    closeLog();
    if (watchdog) {
        watchdog->stop();
    }
    delete watchdog;
    delete bundle;
}

void FirmwareFlasher::setFilePath(const QString& path) {
    filePath = path == QLatin1String("") ? noPath : path;
}

void FirmwareFlasher::setPort(const QString& portName) {
    port = devicePathPrefix + portName;
}

void FirmwareFlasher::setOverwriteProfiles(bool overwrite) {
    overwriteProfiles = overwrite;
}

void FirmwareFlasher::setClock(std::function<qint64()> nowMilliseconds) {
    clock = std::move(nowMilliseconds);
}

// Function-static timer that starts on the first call, so its values count from then. Only
// differences between them are meaningful.
qint64 FirmwareFlasher::steadyMilliseconds() {
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer.elapsed();
}

qint64 FirmwareFlasher::now() const {
    return clock ? clock() : steadyMilliseconds();
}

int FirmwareFlasher::percentFromLine(const QString& text) {
    const int at = text.lastIndexOf(QLatin1Char('%'));
    if (at < 2) {
        return -1;
    }
    // Example: "upload 45%" gives '4' and 5, so 45. " 7%" has a space first and gives 7. "100%"
    // gives '0' and 0, so value 0, which is read as 100.
    const int first = text.at(at - 2).unicode();
    const int second = text.at(at - 1).unicode() - '0';
    if (first == ' ') {
        return second;
    }
    // Non-digit characters give values outside 0 to 100. The progress lambda in examineLine does
    // not show such a value but still counts it as a sign of life.
    const int value = (first - '0') * 10 + second;
    return value == 0 ? 100 : value;
}

QString FirmwareFlasher::logFileNameFor(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    // Built with the system locale, so day and month names and the am/pm marker follow the user's
    // language.
    return QStringLiteral("outputlog-") +
           locale.toString(time.date(), QStringLiteral("ddd-MMMM-d-yyyy--")) +
           locale.toString(time.time(), QStringLiteral("h-m-s-ap")) + QStringLiteral(".txt");
}

void FirmwareFlasher::flash() {
    // process is cleared by stop, so ending also has to be checked to keep a second uploader from
    // starting while the first is still shutting down.
    if (process || ending) {
        return;  // one run at a time, and one uploader
    }
    // Captured before loadBundle installs anything, so a failed or cancelled run can put back the
    // files as they were before this run.
    installed.capture();
    loadBundle();
    installed.noteUnpacked();

    // Reset before the uploader starts, so its first output is examined in state 1 and not in the
    // stopped state 6 left by the previous run.
    state = 1;
    output.clear();
    lastOutput.clear();

    const QString program = QStringLiteral("./") + QStringLiteral("bootlink.exe");
    const QString image = bundle->hexFilePath();
    const QStringList arguments = {QStringLiteral("-s"),
                                   port,
                                   QStringLiteral("-h"),
                                   QStringLiteral("-V"),
                                   QStringLiteral("-e"),
                                   QStringLiteral("-w"),
                                   image,
                                   QStringLiteral("-v"),
                                   image};

    openLogFile();

    // Parented to the window, not to the flasher. The destructor and completeStop end and delete
    // the process explicitly.
    process = new QProcess(parentWidget);
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(readStream()));
    connect(process, SIGNAL(readyReadStandardError()), this, SLOT(readErrorStream()));
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(onProcessFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(onProcessError(QProcess::ProcessError)));
    process->start(program, arguments, QIODevice::ReadWrite);

    resetProgress();
    // enterState also sets lastProgress, which starts the stall clock for the watchdog.
    enterState();
    // The watchdog persists across runs. A new timer is created only after checkAppFrozen deleted
    // the previous one.
    startWatchdog();
}

void FirmwareFlasher::loadBundle() {
    delete bundle;
    bundle = new VantorelBundle(filePath);
    // An unreadable bundle leaves the image name empty; the run then fails through the
    // uploader's output or the watchdog.
    if (bundle->readBundle()) {
        VantorelBundle::installDeviceFile(overwriteProfiles);
    }
}

void FirmwareFlasher::openLogFile() {
    QDir().mkpath(logFolder);
    const QString first = logFileNameFor(QDateTime::currentDateTime());
    QString name = first;
    // Every run gets a file of its own: a name taken by an earlier run gets a counter.
    delete logStream;
    logStream = nullptr;
    delete logFile;
    logFile = new QFile;
    bool opened = false;
    // The first try uses the base name, and later tries add "-2", "-3" and so on up to "-999"
    // before ".txt". NewOnly also rejects a file that appears between the exists check and the
    // open, and the loop then moves on to the next counter.
    for (int counter = 2; counter < 1000; ++counter) {
        logFile->setFileName(logFolder + QLatin1Char('/') + name);
        if (!QFileInfo::exists(logFile->fileName()) &&
            logFile->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            opened = true;
            break;
        }
        if (!QFileInfo::exists(logFile->fileName())) {
            break;  // the folder refuses new files
        }
        name =
            first.chopped(4) + QLatin1Char('-') + QString::number(counter) + QStringLiteral(".txt");
    }
    // Set even when nothing was opened, so error box 9 names the last name tried.
    lastLogName = name;
    if (!opened) {
        FlashErrors::printLine(QStringLiteral("Could not open file!"));
        return;
    }
    logStream = new QTextStream(logFile);
    *logStream << "FLASHING VANTOREL FIRMWARE" << lineEnd << "Hex File Name: " << filePath
               << lineEnd << "Output File Log Name : " << name << lineEnd << "---------------------"
               << lineEnd << lineEnd;
    logStream->flush();
}

void FirmwareFlasher::resetProgress() {
    // Every run starts with its bars at 0 and no check marks.
    for (QProgressBar* bar :
         {form->eraseFlashPB, form->loadFilePB, form->uploadPB, form->verifyPB}) {
        bar->setRange(0, 100);
        bar->setValue(0);
    }
    for (QLabel* mark : {form->eraseFlashCM, form->loadFileCM, form->uploadCM, form->verifyCM}) {
        mark->clear();
    }
}

void FirmwareFlasher::enterState() {
    lastProgress = now();
    switch (state) {
        case 1:
            // Erasing reports no percentage, so its bar only shows busy until the erase line
            // arrives.
            setBusy(form->eraseFlashPB);
            break;
        case 2:
            form->eraseFlashCM->setText(checkMark);
            form->eraseFlashCM->setVisible(true);
            form->eraseFlashPB->setMaximum(100);
            // Loading the image is also shown as busy. The upload and verify bars get real values
            // from the percentages parsed in examineLine.
            setBusy(form->loadFilePB);
            break;
        case 3:
            form->loadFileCM->setText(checkMark);
            form->loadFileCM->setVisible(true);
            form->loadFilePB->setMaximum(100);
            break;
        case 4:
            form->uploadCM->setText(checkMark);
            form->uploadCM->setVisible(true);
            form->uploadPB->setValue(100);
            break;
        case 5:
            form->verifyCM->setText(checkMark);
            form->verifyCM->setVisible(true);
            form->verifyPB->setValue(100);
            break;
        default:
            break;
    }
}

void FirmwareFlasher::startWatchdog() {
    if (watchdog) {
        return;
    }
    watchdog = new QTimer(this);
    connect(watchdog, SIGNAL(timeout()), this, SLOT(checkAppFrozen()));
    watchdog->start(watchdogIntervalMs);
}

void FirmwareFlasher::readStream() {
    if (process) {
        takeOutput(process->readAllStandardOutput());
    }
}

void FirmwareFlasher::takeOutput(const QByteArray& chunk) {
    if (chunk.isEmpty()) {
        return;
    }
    // Every chunk is logged, even after the run has stopped, but lines are examined only in states
    // 1 to 4.
    lastOutput = chunk;
    writeLog(chunk);
    if (state < 1 || state > 4) {
        return;
    }
    output.append(chunk);
    QByteArray line;
    while (output.nextLine(&line)) {
        if (!examineLine(line)) {
            // Returning at once matters because stop may already have run completeStop and its
            // callback, after which no member may be touched.
            return;  // stopped; the flasher may be gone by now
        }
    }
}

void FirmwareFlasher::takeEndOfOutput() {
    QByteArray line;
    while (state >= 1 && state <= 4 && output.takeTail(&line)) {
        if (!examineLine(line)) {
            return;
        }
    }
}

void FirmwareFlasher::readErrorStream() {
    if (process) {
        writeLog(process->readAllStandardError());
    }
}

bool FirmwareFlasher::examineLine(const QByteArray& line) {
    // DotMatchesEverything lets ".*" span the line break between the version line and the time-out
    // line in the recent output.
    static const QRegularExpression noBootloader(QStringLiteral("Bootloader Version is.*Timeout"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    auto progress = [this, &line](QProgressBar* bar) {
        const int percent = percentFromLine(QString::fromLatin1(line));
        if (percent != -1) {
            if (percent >= 0 && percent <= 100) {
                bar->setValue(percent);
            }
            // Any parsed percentage refreshes the stall stamp, even one outside 0 to 100, so a
            // long upload or verify is not treated as frozen.
            lastProgress = now();
        }
    };
    switch (state) {
        case 1:
            // Checks are tried in order and the first match decides, so a line with several
            // messages gets the earliest tag listed.
            if (line.contains("failed to find input file")) {
                fail(2);
                return false;
            }
            if (line.contains("All flash above bldr erased")) {
                state = 2;
                enterState();
                FlashErrors::printLine(QStringLiteral("Entering loading state"));
                return true;
            }
            if (line.contains("Can not open comport")) {
                fail(4);
                return false;
            }
            // The recent output: the version line and the time-out come on lines of their own.
            if (noBootloader.match(QString::fromLatin1(output.recent())).hasMatch()) {
                fail(1);
                return false;
            }
            if (line.contains("Could not find device.txt file")) {
                fail(3);
                return false;
            }
            if (line.contains("no stx char")) {
                fail(13);
                return false;
            }
            return true;
        case 2:
            if (line.contains("hex file loaded")) {
                state = 3;
                enterState();
                FlashErrors::printLine(QStringLiteral("Entering uploading state"));
                return true;
            }
            if (line.contains("failed to find input file")) {
                fail(2);
                return false;
            }
            return true;
        case 3:
            if (line.contains("Flash Write success")) {
                state = 4;
                enterState();
                FlashErrors::printLine(QStringLiteral("Entering verifying state"));
                return true;
            }
            progress(form->uploadPB);
            return true;
        case 4:
            if (line.contains("Verified Flash OK")) {
                state = 5;
                enterState();
                // Told once the uploader has let go of the port: the reset opens it.
                stop(Outcome::Succeeded, [this]() { succeeded(); });
                return false;
            }
            if (line.contains("verify fail")) {
                fail(5);
                return false;
            }
            progress(form->verifyPB);
            return true;
        default:
            // States 5 and 6 stop the line loops in takeOutput and takeEndOfOutput.
            return false;
    }
}

void FirmwareFlasher::onProcessFinished(int exitCode, QProcess::ExitStatus status) {
    // Reading the final output may stop the run and run its callback, which can destroy this
    // flasher. The guard detects that before any member is used.
    const QPointer<FirmwareFlasher> self(this);
    readErrorStream();
    readStream();
    if (self && process) {
        takeEndOfOutput();
    }
    // If the run is still in states 1 to 4 after all output was read, it stays open. The next
    // watchdog tick stops it, and stop finds the uploader gone and completes at once.
    if (!self || !process || state < 1 || state > 4) {
        return;
    }
    // Still not done: the watchdog ends the run; the log says how the uploader ended.
    writeLogNote(status == QProcess::CrashExit
                     ? QStringLiteral("The uploader crashed.")
                     : QStringLiteral("The uploader ended with exit code %1.").arg(exitCode));
}

void FirmwareFlasher::onProcessError(QProcess::ProcessError error) {
    // Only a failed start is noted here. Other errors end in finished(), whose handler examines
    // what remains.
    if (error == QProcess::FailedToStart && process) {
        writeLogNote(
            QStringLiteral("The uploader could not be started: %1").arg(process->errorString()));
    }
}

void FirmwareFlasher::writeLog(const QByteArray& bytes) {
    if (!logStream || bytes.isEmpty()) {
        return;
    }
    // The stream is flushed first, so notes written through it come before the raw bytes written
    // straight to the file.
    logStream->flush();
    logFile->write(bytes);
    logFile->flush();
}

void FirmwareFlasher::writeLogNote(const QString& note) {
    if (!logStream) {
        return;
    }
    *logStream << lineEnd << "[" << note << "]" << lineEnd;
    logStream->flush();
}

void FirmwareFlasher::closeLog() {
    if (logStream) {
        logStream->flush();
    }
    if (logFile) {
        logFile->close();
    }
    delete logStream;
    logStream = nullptr;
    delete logFile;
    logFile = nullptr;
}

void FirmwareFlasher::killNow(QProcess* uploader) {
    // Disconnected first, so the finish caused by kill reaches none of this flasher's slots while
    // it is being destroyed.
    uploader->disconnect(this);
    if (uploader->state() != QProcess::NotRunning) {
        uploader->kill();
        // The only blocking wait, used because the flasher is about to disappear and no later
        // signal can complete the end.
        uploader->waitForFinished(killWaitMs);
        writeLogNote(QStringLiteral("The uploader was ended."));
    }
    writeLog(uploader->readAllStandardOutput());
    writeLog(uploader->readAllStandardError());
    uploader->deleteLater();
}

void FirmwareFlasher::stop(Outcome outcome, std::function<void()> next) {
    // State 6 first, so the watchdog and takeOutput ignore this run from here on.
    state = 6;
    if (outcome == Outcome::Failed) {
        // Only bars still in busy mode (range 0 to 0) are reset, so a failure never leaves an
        // endless busy indicator.
        stopBusyBars();
    }
    endingOutcome = outcome;
    endingKilled = false;
    afterEnd = std::move(next);
    // Moving the uploader into ending clears process, so late output of this run is no longer
    // examined.
    ending = process;
    process = nullptr;
    if (ending) {
        // No further output of this run is examined; only its end is awaited.
        ending->disconnect(this);
        if (ending->state() != QProcess::NotRunning) {
            connect(ending, SIGNAL(finished(int, QProcess::ExitStatus)), this,
                    SLOT(onEndingProcessFinished()));
            connect(ending, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
                    SLOT(onEndingProcessError(QProcess::ProcessError)));
            if (outcome == Outcome::Succeeded) {
                // After a success the uploader gets successExitWaitMs to exit by itself.
                // onEndingTimeout kills it if it is still running after that.
                endingTimer.start(successExitWaitMs);
            } else {
                killEnding();
            }
            return;
        }
    }
    // No uploader, or one that has already ended, so there is nothing to wait for.
    completeStop();
}

void FirmwareFlasher::onEndingProcessFinished() {
    endingTimer.stop();
    completeStop();
}

void FirmwareFlasher::onEndingProcessError(QProcess::ProcessError) {
    // A crash comes before finished(); a start that failed brings no finished() at all.
    if (ending && ending->state() == QProcess::NotRunning) {
        endingTimer.stop();
        completeStop();
    }
}

void FirmwareFlasher::onEndingTimeout() {
    // First timeout after a success: the uploader is killed and the timer restarted. A timeout
    // after the kill gives up and completes without it. Example: 2000 ms wait, a kill, then at
    // most 3000 ms more.
    if (ending && ending->state() != QProcess::NotRunning && !endingKilled) {
        killEnding();
        return;
    }
    completeStop();
}

void FirmwareFlasher::killEnding() {
    ending->kill();
    endingKilled = true;
    endingTimer.start(killWaitMs);
}

void FirmwareFlasher::completeStop() {
    if (ending) {
        QProcess* uploader = ending;
        ending = nullptr;
        uploader->disconnect(this);
        writeLog(uploader->readAllStandardOutput());
        writeLog(uploader->readAllStandardError());
        if (endingKilled) {
            writeLogNote(QStringLiteral("The uploader was ended."));
        }
        // Still running after its kill: the object goes later, which ends it for good.
        uploader->deleteLater();
    }
    closeLog();
    if (endingOutcome == Outcome::Failed) {
        installed.restore();
    } else {
        installed.clear();
    }
    // Back to Running, so isEndingSuccess is false as soon as the end has been completed.
    endingOutcome = Outcome::Running;
    // The callback is moved out before it runs, because it may destroy this flasher. Nothing after
    // the call touches a member.
    const std::function<void()> next = std::move(afterEnd);
    afterEnd = nullptr;
    if (next) {
        next();  // may show a box, in which the window (and this flasher) may go
    }
}

void FirmwareFlasher::succeeded() {
    const QPointer<FirmwareFlasher> self(this);
    // Guarded pointers, because handlers of flashed() may delete the flasher or the window's
    // widgets.
    QPointer<QPushButton> submit = form->submitButton;
    QPointer<QPushButton> close = form->closeButton;
    emit flashed();
    if (self) {
        // Emitted only while the flasher still exists, since it passes the port member.
        emit resetVantorelSignalFF(port);
    }
    if (submit) {
        submit->setEnabled(true);
    }
    if (close) {
        close->setEnabled(true);
    }
}

void FirmwareFlasher::stopBusyBars() {
    for (QProgressBar* bar :
         {form->eraseFlashPB, form->loadFilePB, form->uploadPB, form->verifyPB}) {
        // A range of 0 to 0 marks a bar left in busy mode by enterState.
        if (bar->minimum() == 0 && bar->maximum() == 0) {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    }
}

void FirmwareFlasher::fail(int tag) {
    lastProgress = now();
    stop(Outcome::Failed, [this, tag]() { showFailure(tag); });
}

void FirmwareFlasher::showFailure(int tag) {
    switch (tag) {
        case 1:
            FlashErrors::error1(form, parentWidget);
            break;
        case 2:
            FlashErrors::error2(form, parentWidget);
            break;
        case 3:
            FlashErrors::error3(form, parentWidget);
            break;
        case 4:
            FlashErrors::error4(form, parentWidget);
            break;
        case 5:
            FlashErrors::error5(form, parentWidget);
            break;
        case 13:
            FlashErrors::error13(form, parentWidget);
            break;
        case 9: {
            // Taken before the box opens, because the window may be closed while it is shown.
            QPointer<QPushButton> submit = form->submitButton;
            QPointer<QPushButton> close = form->closeButton;
            FlashErrors::error9(lastLogName, parentWidget);
            if (submit) {
                submit->setEnabled(true);
            }
            if (close) {
                close->setEnabled(true);
            }
            break;
        }
        default:
            break;
    }
    // The flasher may be gone now (its window closed while the box was open).
}

void FirmwareFlasher::checkAppFrozen() {
    // Example: a last sign of life at 1000 ms and a tick at 5000 ms give a gap of 4000, which is
    // not below stallMs, so the run is stopped.
    if (state == 6 || now() - lastProgress < stallMs) {
        return;
    }
    writeLogNote(QStringLiteral("No progress for %1 seconds: the flash was stopped.")
                     .arg(stallMs / 1000));
    if (watchdog) {
        watchdog->stop();
        // deleteLater is used because this slot is running inside the timer's own timeout.
        watchdog->deleteLater();
        watchdog = nullptr;
    }
    stop(Outcome::Failed, [this]() { showFailure(9); });
}

}  // namespace FirmwareTool
