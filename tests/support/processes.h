#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace TestSupport {

// True when no process of this pid exists any more: it has ended and been reaped (a zombie
// still counts as existing). Only ask about processes the test started.
bool processGone(qint64 pid);

// Runs scripts/simulated-charger.sh with these arguments and waits for it (30 s at most):
// its exit code, or -1 when it did not end normally in time. `out` receives its standard
// output.
int chargerScript(const QStringList& args, QString* out = nullptr);

}  // namespace TestSupport
