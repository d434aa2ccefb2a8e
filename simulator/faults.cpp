/*
 * Test fault injection for the simulated uploader. addFaults folds comma-separated items into one
 * Faults record. Items can come from the environment or from a line that takeQueuedFault takes off
 * the queue file, one line per run. A later item overrides an earlier one for the same field.
 * markerText and markerExit pair a named marker with its printed error and exit code. crashNow and
 * hangNow end a run abnormally after flushing its output, and appendCallLog records each run's
 * directory and arguments.
 */
#include "simulator/faults.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "simulator/environment.h"
#include "simulator/exits.h"
#include "simulator/files.h"
#include "simulator/parsing.h"

namespace sim {

namespace {

// "bytes", "split", "all" or a count of messages per write (2 or more).
bool parseChunks(const std::string& arg, Faults& f) {
    if (arg == "bytes") {
        f.chunks = Chunks::Bytes;
    } else if (arg == "split") {
        f.chunks = Chunks::Split;
    } else if (arg == "all") {
        f.chunks = Chunks::All;
    } else {
        // A number picks Joined: "3" gives joinCount 3. "1", "0" and non-numbers (atoi gives 0)
        // are rejected, so the item falls to Faults::unknown; atoi also accepts "3x" as 3.
        const int n = std::atoi(arg.c_str());
        if (n < 2) {
            return false;
        }
        f.chunks = Chunks::Joined;
        f.joinCount = n;
    }
    // chunksSet tells an explicit chunks item apart from the default Whole.
    f.chunksSet = true;
    return true;
}

}  // namespace

void addFaults(const std::string& items, Faults& f) {
    for (std::string item : split(items, ',')) {
        item = trim(item);
        // Empty items and "none" are skipped, so "none" or ",," adds no faults.
        if (item.empty() || item == "none") {
            continue;
        }
        const std::size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        // Without a colon the argument is empty. For example, "slow" gives slowMs 0 through atoi,
        // while "exit:3" splits into "exit" and "3".
        const std::string arg = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        if (name == "exit") {
            f.exitCode = std::atoi(arg.c_str());
            // A missing, zero or non-numeric exit argument becomes 1, so an exit fault never ends
            // in kOk.
            if (f.exitCode == 0) {
                f.exitCode = 1;
            }
        } else if (name == "crash") {
            f.crash = true;
        } else if (name == "hang") {
            f.hang = true;
        } else if (name == "silent") {
            f.silent = true;
        } else if (name == "nofile") {
            f.noFile = true;
        } else if (name == "truncated") {
            f.truncated = true;
        } else if (name == "corrupt") {
            f.corrupt = true;
        } else if (name == "slow") {
            f.slowMs = std::atoi(arg.c_str());
        } else if (name == "marker") {
            f.marker = arg;
        } else if (name == "linger") {
            f.linger = true;
        } else if (name == "stderr") {
            f.errorOutput = true;
        } else if (name == "stall" && !arg.empty()) {
            f.stallAt = std::atoi(arg.c_str());
        } else if (name == "cut" && !arg.empty() &&
                   arg.find_first_not_of("0123456789") == std::string::npos) {
            f.cutAfter = std::atoi(arg.c_str());
        } else if (name == "flip" && !arg.empty() &&
                   arg.find_first_not_of("0123456789") == std::string::npos &&
                   std::atoi(arg.c_str()) >= 1) {
            f.flipRecord = std::atoi(arg.c_str());
        } else if (name == "chunks" && parseChunks(arg, f)) {
            // set
        } else {
            // Only the last unrecognised item is kept.
            f.unknown = item;
        }
    }
}

std::string takeQueuedFault(const std::string& queuePath) {
    std::string text;
    // A missing or empty queue gives no fault and leaves the file untouched.
    if (!readFile(queuePath, text) || text.empty()) {
        return std::string();
    }
    const std::size_t nl = text.find('\n');
    const std::string first = text.substr(0, nl);
    const std::string rest = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    // The remaining lines are written back, even when none remain, so each call consumes one line.
    // The result of the write is not checked.
    writeFileAtomically(queuePath, rest);
    // trim also removes a "\r" left before the newline.
    return trim(first);
}

std::string markerText(const std::string& name) {
    if (name == "findfile") {
        return "Error: failed to find input file\n";
    }
    if (name == "comport") {
        return "Error: Can not open comport\n";
    }
    if (name == "timeout") {
        return "Bootloader Version is \nError: Timeout waiting for the bootloader\n";
    }
    if (name == "device") {
        return "Error: Could not find device.txt file\n";
    }
    if (name == "stx") {
        return "Error: no stx char\n";
    }
    if (name == "verify") {
        return "Error: verify fail\n";
    }
    // Unknown names give empty text.
    return std::string();
}

int markerExit(const std::string& name) {
    if (name == "findfile") {
        return kInputFileError;
    }
    if (name == "comport") {
        return kPortError;
    }
    if (name == "device") {
        return kDeviceFileError;
    }
    if (name == "verify") {
        return kVerifyError;
    }
    // Any other name, including "timeout" and "stx", exits with kTimeoutError.
    return kTimeoutError;
}

void crashNow(Output& out) {
    out.flush();
    // Restoring the default action makes the raised signal end the process; abort is reached only
    // if raise returns.
    std::signal(SIGSEGV, SIG_DFL);  // past any handler a sanitizer may have put in place
    std::raise(SIGSEGV);
    std::abort();
}

void hangNow(Output& out) {
    out.flush();
    // pause returns after each caught signal, so it is looped to keep the run hung.
    for (;;) {
        ::pause();
    }
}

void appendCallLog(const std::vector<std::string>& args) {
    std::string path = env("VANTOREL_SIM_CALL_LOG");
    // Without an explicit log, the log goes beside the ports list, or into "." when that path has
    // no slash. Runs with neither variable set log nothing.
    if (path.empty()) {
        const std::string list = env("VANTOREL_PORTS_FILE");
        if (list.empty()) {
            return;
        }
        const std::size_t slash = list.rfind('/');
        path = (slash == std::string::npos ? std::string(".") : list.substr(0, slash)) +
               "/bootlink_calls.log";
    }
    char cwd[4096];
    // "?" stands in when getcwd fails, for example on a path longer than the 4096-byte buffer.
    std::string line = ::getcwd(cwd, sizeof cwd) ? cwd : "?";
    for (const std::string& a : args) {
        line += '\t';
        line += a;
    }
    line += '\n';
    // O_APPEND places each line at the end of the file even when several runs share the log.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::write(fd, line.data(), line.size()) < 0) {
            // Nothing to do: the log is a test aid.
        }
        ::close(fd);
    }
}

}  // namespace sim
