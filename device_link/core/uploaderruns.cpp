/*
 * Keeps a per-port table, keyed by the upper-cased port name, of which QProcess holds the port and
 * which callers wait for it. whenFree runs or queues a start callback, claim records the holder
 * and hooks its finished, failed-start and destroyed signals to release, and release frees the
 * port and queues a dispatch that runs the waiters in turn until one claims the port again. end
 * kills a run, keeping its QProcess under a long-lived object until it is reaped. UploaderCommand
 * builds the uploader's command lines and starts a run with a single-shot watch timer.
 */
#include "device_link/core/uploaderruns.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QProcess>
#include <QTimer>

#include "app/common/sharednames.h"

namespace UploadDownload {

namespace {

// The context is held in a QPointer, which becomes null when the context is destroyed, so dispatch
// skips that waiter.
struct Waiter {
    QPointer<QObject> context;
    std::function<void()> start;
};

// A null holder means the port is free; dispatchScheduled keeps at most one queued dispatch per
// port.
struct PortState {
    QPointer<QProcess> holder;
    QList<Waiter> waiters;
    bool dispatchScheduled = false;
};

// Port names are case-insensitive on Windows: "\\.\com3" and "\\.\COM3" are one port.
QString key(const QString& port) {
    // "\\.\com3" and "\\.\COM3" both give the key "\\.\COM3".
    return port.toUpper();
}

QHash<QString, PortState>& ports() {
    // One table for the whole program; operator[] lookups elsewhere add entries, and nothing
    // removes them.
    static QHash<QString, PortState> table;
    return table;
}

// Clearing the flag first lets a start run here queue a fresh dispatch. The loop stops as soon as
// a start claims the port, so a start that claims nothing hands the turn to the next waiter.
void dispatch(const QString& k) {
    ports()[k].dispatchScheduled = false;
    // Looked up afresh on every turn: a start may add ports to the table.
    while (!ports()[k].holder && !ports()[k].waiters.isEmpty()) {
        Waiter waiter = ports()[k].waiters.takeFirst();
        if (waiter.context) {
            waiter.start();
        }
    }
}

void scheduleDispatch(const QString& k) {
    PortState& state = ports()[k];
    if (state.dispatchScheduled || state.waiters.isEmpty()) {
        return;
    }
    state.dispatchScheduled = true;
    // Queued, so that a caller finishing one step can start its next step on the port first.
    QTimer::singleShot(0, QCoreApplication::instance(), [k]() { dispatch(k); });
}

int& runTimeLimit() {
    // Starts at the default and keeps the last value set.
    static int limit = UploaderRuns::defaultRunTimeLimitMs;
    return limit;
}

// Holds the processes of ended runs until they have been reaped.
QObject* reaper() {
    static QPointer<QObject> holder;
    // Recreated, under the application object, when an earlier holder object has been destroyed.
    if (!holder) {
        holder = new QObject(QCoreApplication::instance());
    }
    return holder;
}

void release(const QString& k, const QProcess* process) {
    PortState& state = ports()[k];
    // A late signal from an earlier process is ignored: when A has finished and B has claimed the
    // port, A's later destroyed signal leaves B holding it.
    if (state.holder && state.holder != process) {
        return;
    }
    state.holder = nullptr;
    scheduleDispatch(k);
}

}  // namespace

void UploaderRuns::whenFree(const QString& port, QObject* context, std::function<void()> start,
                            bool first) {
    const QString k = key(port);
    PortState& state = ports()[k];
    // Runs at once only when the port is free and, for an ordinary caller, nobody waits; an
    // ordinary caller never overtakes a queued waiter, even on a free port.
    if (!state.holder && (first || state.waiters.isEmpty())) {
        start();
        return;
    }
    if (first) {
        state.waiters.prepend({QPointer<QObject>(context), std::move(start)});
    } else {
        state.waiters.append({QPointer<QObject>(context), std::move(start)});
    }
    // While a process holds the port, its release queues the dispatch instead.
    if (!state.holder) {
        scheduleDispatch(k);
    }
}

bool UploaderRuns::claim(const QString& port, QProcess* process) {
    const QString k = key(port);
    PortState& state = ports()[k];
    // The process already holding the port may claim it again.
    if (state.holder && state.holder != process) {
        return false;
    }
    state.holder = process;
    // The application object is the context, so these connections outlive whoever created the
    // process.
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     QCoreApplication::instance(), [k, process]() { release(k, process); });
    QObject::connect(process, &QProcess::errorOccurred, QCoreApplication::instance(),
                     [k, process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             release(k, process);
                         }
                     });
    QObject::connect(process, &QObject::destroyed, QCoreApplication::instance(),
                     [k, process]() { release(k, process); });
    return true;
}

bool UploaderRuns::isBusy(const QString& port) {
    // constFind, unlike ports()[k], adds no entry for a port that was never used.
    const auto it = ports().constFind(key(port));
    return it != ports().constEnd() && it->holder;
}

void UploaderRuns::end(QProcess* process) {
    if (process == nullptr) {
        return;
    }
    // Re-parenting keeps the former owner's deletion from destroying a running process; the port
    // is freed only when the deletion's destroyed signal reaches release.
    process->setParent(reaper());
    if (process->state() == QProcess::NotRunning) {
        process->deleteLater();
        return;
    }
    // Connected before kill() so that the finished signal cannot be missed.
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished),
                     process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             process->deleteLater();
                         }
                     });
    process->kill();
}

int UploaderRuns::runTimeLimitMs() {
    return runTimeLimit();
}

void UploaderRuns::setRunTimeLimitMs(int ms) {
    // Setting -5 or 0 gives 60000.
    runTimeLimit() = ms > 0 ? ms : defaultRunTimeLimitMs;
}

namespace UploaderCommand {

QString program() {
    return QStringLiteral("./") + QStringLiteral("bootlink.exe");
}

QString logFile() {
    return QStringLiteral("bootlinkLog.txt");
}

QStringList readArguments(const QString& port) {
    return {QStringLiteral("-s"),     port,
            QStringLiteral("-h"),     QStringLiteral("-V"),
            QStringLiteral("-l"),     QStringLiteral("0x9C00"),
            QStringLiteral("0xA000"), SharedNames::fsToReadFile};
}

QStringList eraseArguments(const QString& port) {
    return {QStringLiteral("-s"),    port,
            QStringLiteral("-h"),    QStringLiteral("-V"),
            QStringLiteral("-E"),    QStringLiteral("0x9C00"),
            QStringLiteral("0xA000")};
}

QStringList writeArguments(const QString& port) {
    return {QStringLiteral("-s"), port,
            QStringLiteral("-h"), QStringLiteral("-V"),
            QStringLiteral("-w"), SharedNames::fsToWriteFile};
}

void start(QProcess* process, const QStringList& arguments, QObject* context,
           std::function<void()> hung) {
    // The watch goes with the process; it stops when the run ends in any way.
    auto* watch = new QTimer(process);
    watch->setSingleShot(true);
    QObject::connect(watch, &QTimer::timeout, context, std::move(hung));
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), watch,
                     &QTimer::stop);
    QObject::connect(process, &QProcess::errorOccurred, watch,
                     [watch](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) {
                             watch->stop();
                         }
                     });
    // Set before start(), because the redirection applies only to a process started afterwards.
    process->setStandardOutputFile(logFile(), QIODevice::Append);
    process->start(program(), arguments, QIODevice::ReadWrite);
    // A program that is already NotRunning right after start() gets no watch, so `hung` is never
    // called for it.
    if (process->state() != QProcess::NotRunning) {
        watch->start(UploaderRuns::runTimeLimitMs());
    }
}

}  // namespace UploaderCommand

}  // namespace UploadDownload
