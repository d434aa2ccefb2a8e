#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QTimer>
#include <functional>

#include "firmware/flashoutputstream.h"
#include "firmware/installedbundlefiles.h"

class QFile;
class QTextStream;
class QTimer;
class QWidget;
class Ui_VantorelFirmwareToolWindow;
class VantorelBundle;

namespace FirmwareTool {

// Flashes the charger's firmware from a bundle file in one run of the uploader: unpacks the
// bundle, installs the chosen device description, starts an erase-write-verify run, follows
// the uploader's output through the flash states and drives the tool window's progress bars
// and check marks, logs every run to a file of its own in "logs", ends a run that shows no
// progress and reports each recognised failure in its numbered box (FlashErrors).
//
// Flash states: 1 erasing, 2 loading the image, 3 uploading, 4 verifying, 5 verified,
// 6 stopped (every end of a run).
//
// The output is read as a stream of lines (cut at CR or LF); every line drives the states,
// so a read may move them several steps or none. A flash that fails or is cancelled puts the
// installed bundle's files back; a successful one keeps the flashed bundle's files and
// emits flashed(), on which the bundles are to be reloaded.
//
// A run ends (state 6) as soon as its outcome is known, but what follows it (the error box,
// or flashed() and the reset request after a success) waits until its uploader is gone, so
// that nobody opens the port while the uploader still holds it. The wait never blocks the
// event loop: the uploader's finished() carries the run on. After a success the uploader
// gets successExitWaitMs to end by itself before it is ended. The tool window puts off a
// close asked for in that time (isEndingSuccess), so that a flash once succeeded is always
// told; destroying the flasher earlier ends the uploader and tells nothing.
class FirmwareFlasher : public QObject {
    Q_OBJECT
public:
    // parent is the tool window: it is also the parent of the uploader process and of every
    // box. form holds the widgets the flasher drives.
    FirmwareFlasher(QObject* parent, Ui_VantorelFirmwareToolWindow* form);
    ~FirmwareFlasher() override;

    QString getFilePath() const { return filePath; }
    // Stores path, or "NOPATH" when it is empty.
    void setFilePath(const QString& path);
    // The port as the uploader gets it: "\\.\" followed by the port name.
    void setPort(const QString& portName);
    QString getPort() const { return port; }
    // Which device description the flash installs: the one that overwrites the profile area
    // (true) or the one that keeps it (false).
    void setOverwriteProfiles(bool overwrite);
    bool getOverwriteProfiles() const { return overwriteProfiles; }

    // Starts a run. The caller keeps a second flash from starting while one runs.
    void flash();

    // Examines output of the running flash as the uploader printed it (every read of its
    // standard output comes here): logged unchanged, then line by line.
    void takeOutput(const QByteArray& chunk);
    // The uploader's output has ended: its last line is examined even without a line end.
    void takeEndOfOutput();

    int getState() const { return state; }
    // The log file of the current or last run, without folder; empty before the first run.
    QString logFileName() const { return lastLogName; }

    // The progress value in a text: the two characters before its last percent sign (see
    // the source); -1 when there is none.
    static int percentFromLine(const QString& text);
    // "outputlog-" + date ("ddd-MMMM-d-yyyy--") + time ("h-m-s-ap") + ".txt".
    static QString logFileNameFor(const QDateTime& time);

    // The watchdog's clock: milliseconds of a monotonic clock. Tests put their own in its
    // place; an empty function restores the steady clock.
    void setClock(std::function<qint64()> nowMilliseconds);
    static qint64 steadyMilliseconds();

    // True while the uploader of a run that has ended is still going.
    bool isEndingRun() const { return !ending.isNull(); }
    // True while the uploader of a run that has succeeded is still going: flashed() and the
    // reset request come once it is gone.
    bool isEndingSuccess() const { return isEndingRun() && endingOutcome == Outcome::Succeeded; }

    static constexpr int watchdogIntervalMs = 5000;
    // A run is stopped at the first watchdog tick after this long without a state change or
    // a parsed progress value: between 4 and 9 seconds after its last sign of life.
    static constexpr qint64 stallMs = 4000;
    // How long a successful uploader may take to end by itself before it is ended.
    static constexpr int successExitWaitMs = 2000;
    // How long to wait for an ended uploader to be gone before the run goes on without it.
    static constexpr int killWaitMs = 3000;

public slots:
    void readStream();
    void readErrorStream();
    void checkAppFrozen();

signals:
    void flashed();
    void resetVantorelSignalFF(QString port);
    void connectVantorelSignalFF();

private slots:
    // The uploader has ended: what is left of its output is examined.
    void onProcessFinished(int exitCode, QProcess::ExitStatus status);
    // An uploader that cannot be started is named in the log (the watchdog ends the run).
    void onProcessError(QProcess::ProcessError error);
    // The uploader of an ended run is gone.
    void onEndingProcessFinished();
    // An uploader that never started is gone as well.
    void onEndingProcessError(QProcess::ProcessError error);
    // The uploader of an ended run took too long: it is ended, or given up on.
    void onEndingTimeout();

private:
    enum class Outcome { Running, Succeeded, Failed };

    void loadBundle();
    void openLogFile();
    void resetProgress();
    void enterState();
    void startWatchdog();
    // Examines one line in the current state; returns false once the run has stopped.
    bool examineLine(const QByteArray& line);
    // Ends the run: state 6, no further output examined. Once its uploader is gone (ended
    // when still running), the log is closed, a failed run puts the installed bundle's files
    // back, and then `next` runs.
    void stop(Outcome outcome, std::function<void()> next = {});
    // The uploader of the ended run is gone (or given up on): the run's end is completed.
    void completeStop();
    // Kills the ending run and waits a little for its end to be reported.
    void killEnding();
    void stopBusyBars();
    void writeLog(const QByteArray& bytes);
    void writeLogNote(const QString& note);
    void closeLog();
    // Ends the uploader at once and waits for it (only while the flasher is destroyed).
    void killNow(QProcess* uploader);
    // stop, refresh the stamp, then (once the uploader is gone) show the box of that tag.
    void fail(int tag);
    void showFailure(int tag);
    void succeeded();
    qint64 now() const;

    QFile* logFile = nullptr;
    QTextStream* logStream = nullptr;
    QString filePath;
    VantorelBundle* bundle = nullptr;
    QString port;
    bool overwriteProfiles = false;
    QPointer<QProcess> process;
    QWidget* parentWidget = nullptr;
    QByteArray lastOutput;
    Ui_VantorelFirmwareToolWindow* form = nullptr;
    int state = 1;
    qint64 lastProgress = 0;
    QTimer* watchdog = nullptr;

    FlashOutputStream output;
    InstalledBundleFiles installed;
    QString lastLogName;
    std::function<qint64()> clock;

    // The end of a run whose uploader is still going.
    QPointer<QProcess> ending;
    Outcome endingOutcome = Outcome::Running;
    bool endingKilled = false;
    std::function<void()> afterEnd;
    QTimer endingTimer;
};

}  // namespace FirmwareTool
