/*
 * Test helpers for child processes: one asks the system whether a pid is gone, the other runs the
 * simulated charger script synchronously with a bounded wait.
 */
#include "tests/support/processes.h"

#include <signal.h>

#include <QProcess>
#include <cerrno>

#include "tests/support/tempworkdir.h"

namespace TestSupport {

bool processGone(qint64 pid) {
    // Signal 0 sends nothing and only checks for the process; ESRCH means there is none, while
    // EPERM still counts as existing.
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

int chargerScript(const QStringList& args, QString* out) {
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{sourcePath(QStringLiteral("scripts/simulated-charger.sh"))} + args);
    if (!p.waitForFinished(30000)) {
        // After the 30 s timeout the script is killed and waited for, so it does not outlive the
        // call.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out != nullptr) {
        *out = QString::fromUtf8(p.readAllStandardOutput());
    }
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

}  // namespace TestSupport
