#include "tests/support/processes.h"

#include <signal.h>

#include <cerrno>

namespace TestSupport {

bool processGone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

}  // namespace TestSupport
