#pragma once

// Faults for tests: what a run does wrong, from VANTOREL_SIM_FAULT and from the queue file
// beside the flash; the call log of the runs.

#include <string>
#include <vector>

#include "simulator/output.h"

namespace sim {

struct Faults {
    int exitCode = 0;  // exit:N
    bool crash = false;
    bool hang = false;
    bool silent = false;
    bool noFile = false;
    bool truncated = false;
    bool corrupt = false;
    int slowMs = -1;
    std::string marker;        // marker:NAME
    int stallAt = -1;          // stall:PERCENT
    int cutAfter = -1;         // cut:N
    int flipRecord = -1;       // flip:N
    bool errorOutput = false;  // stderr
    bool linger = false;       // linger
    bool chunksSet = false;
    Chunks chunks = Chunks::Whole;  // chunks:MODE
    int joinCount = 2;
    std::string unknown;
};

// Adds the comma-separated fault items; an item it does not know lands in Faults::unknown.
void addFaults(const std::string& items, Faults& f);

// Takes the first line of the fault queue beside the flash: one line per run.
std::string takeQueuedFault(const std::string& queuePath);

// The marker texts a flash caller looks for, and the exit of a run that prints one.
std::string markerText(const std::string& name);
int markerExit(const std::string& name);

[[noreturn]] void crashNow(Output& out);
[[noreturn]] void hangNow(Output& out);

// Appends the run's current directory and arguments to the call log.
void appendCallLog(const std::vector<std::string>& args);

}  // namespace sim
