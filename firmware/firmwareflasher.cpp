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
const char lineEnd[] = "\r\n";
#else
const char lineEnd[] = "\n";
#endif

// How long a successful uploader may take to end by itself before it is ended.
constexpr int successExitWaitMs = 2000;
// How long to wait for an ended uploader to be gone.
constexpr int killWaitMs = 3000;

void setBusy(QProgressBar* bar) {
    bar->setRange(0, 0);
    bar->setValue(100);
}

}  // namespace

FirmwareFlasher::FirmwareFlasher(QObject* parent, Ui_VantorelFirmwareToolWindow* form)
    : QObject(parent), filePath(noPath), parentWidget(qobject_cast<QWidget*>(parent)), form(form) {}

FirmwareFlasher::~FirmwareFlasher() {
    const bool running = state >= 1 && state <= 4 && (process || logFile);
    if (process) {
        process->disconnect(this);
        endProcess();
        process->deleteLater();
        process = nullptr;
    }
    if (running) {
        // Cancelled: the installed bundle's files return.
        writeLogNote(QStringLiteral("Flash cancelled: the tool window was closed."));
        installed.restore();
    }
    if (logStream) {
        logStream->flush();
    }
    delete logStream;
    logStream = nullptr;
    if (logFile) {
        logFile->close();
    }
    delete logFile;
    logFile = nullptr;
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

void FirmwareFlasher::setClock(std::function<qint64()> nowSeconds) {
    clock = std::move(nowSeconds);
}

qint64 FirmwareFlasher::steadySeconds() {
    static QElapsedTimer timer;
    if (!timer.isValid()) {
        timer.start();
    }
    return timer.elapsed() / 1000;
}

qint64 FirmwareFlasher::now() const {
    return clock ? clock() : steadySeconds();
}

int FirmwareFlasher::percentFromLine(const QString& text) {
    const int at = text.lastIndexOf(QLatin1Char('%'));
    if (at < 2) {
        return -1;
    }
    const int first = text.at(at - 2).unicode();
    const int second = text.at(at - 1).unicode() - '0';
    if (first == ' ') {
        return second;
    }
    const int value = (first - '0') * 10 + second;
    return value == 0 ? 100 : value;
}

QString FirmwareFlasher::logFileNameFor(const QDateTime& time) {
    const QLocale locale = QLocale::system();
    return QStringLiteral("outputlog-") +
           locale.toString(time.date(), QStringLiteral("ddd-MMMM-d-yyyy--")) +
           locale.toString(time.time(), QStringLiteral("h-m-s-ap")) + QStringLiteral(".txt");
}

void FirmwareFlasher::flash() {
    if (process) {
        return;  // one run at a time
    }
    installed.capture();
    loadBundle();
    installed.noteUnpacked();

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

    process = new QProcess(parentWidget);
    connect(process, SIGNAL(readyReadStandardOutput()), this, SLOT(readStream()));
    connect(process, SIGNAL(readyReadStandardError()), this, SLOT(readErrorStream()));
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
            SLOT(onProcessFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
            SLOT(onProcessError(QProcess::ProcessError)));
    process->start(program, arguments, QIODevice::ReadWrite);

    resetProgress();
    enterState();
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
    // Every run starts from the window's first look: empty bars, no check marks.
    for (QProgressBar* bar :
         {form->eraseFlashPB, form->loadFilePB, form->uploadPB, form->verifyPB}) {
        bar->setRange(0, 100);
        bar->reset();
    }
    for (QLabel* mark : {form->eraseFlashCM, form->loadFileCM, form->uploadCM, form->verifyCM}) {
        mark->clear();
    }
}

void FirmwareFlasher::enterState() {
    lastProgress = now();
    switch (state) {
        case 1:
            setBusy(form->eraseFlashPB);
            break;
        case 2:
            form->eraseFlashCM->setText(checkMark);
            form->eraseFlashCM->setVisible(true);
            form->eraseFlashPB->setMaximum(100);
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
    lastOutput = chunk;
    writeLog(chunk);
    if (state < 1 || state > 4) {
        return;
    }
    output.append(chunk);
    QByteArray line;
    while (output.nextLine(&line)) {
        if (!examineLine(line)) {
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
    static const QRegularExpression noBootloader(QStringLiteral("Bootloader Version is.*Timeout"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    auto progress = [this, &line](QProgressBar* bar) {
        const int percent = percentFromLine(QString::fromLatin1(line));
        if (percent != -1) {
            if (percent >= 0 && percent <= 100) {
                bar->setValue(percent);
            }
            lastProgress = now();
        }
    };
    switch (state) {
        case 1:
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
                stop(Outcome::Succeeded);
                const QPointer<FirmwareFlasher> self(this);
                emit flashed();
                if (self) {
                    emit resetVantorelSignalFF(port);
                }
                if (self) {
                    form->submitButton->setEnabled(true);
                    form->closeButton->setEnabled(true);
                }
                return false;
            }
            if (line.contains("verify fail")) {
                fail(5);
                return false;
            }
            progress(form->verifyPB);
            return true;
        default:
            return false;
    }
}

void FirmwareFlasher::onProcessFinished(int exitCode, QProcess::ExitStatus status) {
    const QPointer<FirmwareFlasher> self(this);
    readErrorStream();
    readStream();
    if (self && process) {
        takeEndOfOutput();
    }
    if (!self || !process || state < 1 || state > 4) {
        return;
    }
    // Still not done: the watchdog ends the run; the log says how the uploader ended.
    writeLogNote(status == QProcess::CrashExit
                     ? QStringLiteral("The uploader crashed.")
                     : QStringLiteral("The uploader ended with exit code %1.").arg(exitCode));
}

void FirmwareFlasher::onProcessError(QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart && process) {
        writeLogNote(
            QStringLiteral("The uploader could not be started: %1").arg(process->errorString()));
    }
}

void FirmwareFlasher::writeLog(const QByteArray& bytes) {
    if (!logStream || bytes.isEmpty()) {
        return;
    }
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

void FirmwareFlasher::endProcess() {
    if (!process) {
        return;
    }
    if (process->state() != QProcess::NotRunning && state == 5) {
        process->waitForFinished(successExitWaitMs);
    }
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(killWaitMs);
        writeLog(process->readAllStandardOutput());
        writeLog(process->readAllStandardError());
        writeLogNote(QStringLiteral("The uploader was ended."));
    } else {
        writeLog(process->readAllStandardOutput());
        writeLog(process->readAllStandardError());
    }
}

void FirmwareFlasher::stop(Outcome outcome) {
    if (process) {
        // No further output of this run is examined.
        process->disconnect(this);
        endProcess();
        process->deleteLater();
        process = nullptr;
    }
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
    if (outcome == Outcome::Failed) {
        stopBusyBars();
        installed.restore();
    } else {
        installed.clear();
    }
    state = 6;
}

void FirmwareFlasher::stopBusyBars() {
    for (QProgressBar* bar :
         {form->eraseFlashPB, form->loadFilePB, form->uploadPB, form->verifyPB}) {
        if (bar->minimum() == 0 && bar->maximum() == 0) {
            bar->setRange(0, 100);
            bar->setValue(0);
        }
    }
}

void FirmwareFlasher::fail(int tag) {
    stop(Outcome::Failed);
    lastProgress = now();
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
        default:
            break;
    }
    // The flasher may be gone now (its window closed while the box was open).
}

void FirmwareFlasher::checkAppFrozen() {
    if (!(now() - lastProgress > stallSeconds && state != 6)) {
        return;
    }
    const QString name = lastLogName;
    writeLogNote(QStringLiteral("No progress for more than %1 seconds: the flash was stopped.")
                     .arg(stallSeconds));
    stop(Outcome::Failed);
    if (watchdog) {
        watchdog->stop();
        watchdog->deleteLater();
        watchdog = nullptr;
    }
    QPointer<QPushButton> submit = form->submitButton;
    QPointer<QPushButton> close = form->closeButton;
    FlashErrors::error9(name, parentWidget);
    if (submit) {
        submit->setEnabled(true);
    }
    if (close) {
        close->setEnabled(true);
    }
}

}  // namespace FirmwareTool
