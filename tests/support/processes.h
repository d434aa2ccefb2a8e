#pragma once

#include <QtGlobal>

namespace TestSupport {

// True when no process of this pid exists any more: it has ended and been reaped (a zombie
// still counts as existing). Only ask about processes the test started.
bool processGone(qint64 pid);

}  // namespace TestSupport
