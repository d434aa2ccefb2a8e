// bootlink_sim: a simulated Vantorel charger behind the uploader's command line.
//
// It takes the uploader's command lines:
//   -s PORT -h -V -l START END FILE      read the word range START..END into an Intel HEX file
//   -s PORT -h -V -E START END           erase the word range START..END
//   -s PORT -h -V -w FILE                program an Intel HEX file
//   -s PORT -h -V -e -w IMAGE -v IMAGE   firmware flash: erase, program and verify IMAGE
// and keeps each simulated charger's flash in a file of its own. The charger command
// (--charger PORT ...) is the charger itself: its identity, its reset and its end of the serial
// port. See simulator/README.md.

#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "simulator/charger.h"
#include "simulator/commandline.h"
#include "simulator/device.h"
#include "simulator/environment.h"
#include "simulator/exits.h"
#include "simulator/faults.h"
#include "simulator/files.h"
#include "simulator/flash.h"
#include "simulator/output.h"
#include "simulator/parsing.h"
#include "simulator/ports.h"

#if defined(__SANITIZE_ADDRESS__)
// In a sanitizer build the address checks stay on, but a run is not searched for leaks when it
// exits: each run lives for a moment and its memory goes with it, and the search took about
// half of each run's time, once for every transfer the tests make.
extern "C" int __lsan_is_turned_off() {
    return 1;
}
#endif

namespace {

using namespace sim;

// Set by a run whose fault list holds "linger": the program stays after its work is done.
bool lingerAfterRun = false;

// Each run is logged once. A run that reaches its port is logged only after it has taken its
// queued fault, so whoever sees the line knows the fault is this run's, even if the run is
// ended right away.
bool callLogged = false;
void logCall(const std::vector<std::string>& args) {
    if (!callLogged) {
        callLogged = true;
        appendCallLog(args);
    }
}

int runCommand(const std::vector<std::string>& args) {
    Run run;
    if (!parseCommand(args, run.cmd)) {
        run.out.say(kUsage);
        return kUsageError;
    }
    addFaults(env("VANTOREL_SIM_FAULT"), run.faults);

    if (run.cmd.kind == Kind::Firmware) {
        run.out.pauseMs = 80;  // the flash caller follows the output as it comes
    }
    const std::string pauseOverride = env("VANTOREL_SIM_PAUSE_MS");
    if (!pauseOverride.empty()) {
        run.out.pauseMs = std::atoi(pauseOverride.c_str());
    }

    // The port: "\\.\" followed by the name.
    const std::string portName = portNameOf(run.cmd.port);
    const bool portKnown = findFlash(portName, run.flashPath);
    std::unique_ptr<PortLock> lock;
    if (portKnown) {
        lock = std::make_unique<PortLock>(run.flashPath);
        if (lock->locked()) {
            addFaults(takeQueuedFault(run.flashPath + ".faults"), run.faults);
        }
    }
    logCall(args);
    if (run.faults.slowMs >= 0) {
        run.out.pauseMs = run.faults.slowMs;
    }
    run.out.silent = run.faults.silent;
    lingerAfterRun = run.faults.linger;
    if (run.faults.chunksSet) {
        run.out.chunks = run.faults.chunks;
        run.out.joinCount = run.faults.joinCount;
    }
    if (!run.faults.unknown.empty()) {
        run.out.say("Error: unknown simulated fault " + run.faults.unknown + "\n");
        return kUsageError;
    }

    run.out.say("bootlink (simulated charger)\n");
    if (run.faults.errorOutput) {
        static const char warning[] = "Warning: simulated error output\n";
        if (::write(STDERR_FILENO, warning, sizeof warning - 1) < 0) {
            // Nothing to do: the warning is a test aid.
        }
    }

    std::string deviceText;
    if (!readFile("device.txt", deviceText)) {
        run.out.say("Error: Could not find device.txt file\n");
        return kDeviceFileError;
    }
    if (!parseDevice(deviceText, run.device)) {
        run.out.say("Error: device.txt is not a valid device description\n");
        return kDeviceFileError;
    }
    if (!portKnown) {
        run.out.say("Error: Can not open comport " + run.cmd.port + "\n");
        return kPortError;
    }
    if (!lock->locked()) {
        run.out.say("Error: Can not open comport " + run.cmd.port + ": in use\n");
        return kPortError;
    }
    run.out.say("Opening " + run.cmd.port + " at " + run.device.baud + " baud\n");

    if (run.faults.exitCode != 0) {
        run.out.say("Error: simulated failure\n");
        return run.faults.exitCode;
    }
    if (run.faults.crash) {
        run.out.say("Bootloader Version is 1.02\n");
        crashNow(run.out);
    }
    if (run.faults.hang) {
        hangNow(run.out);
    }
    const bool verifyLater = (run.faults.marker == "verify" || run.faults.marker == "loadfile") &&
                             run.cmd.kind == Kind::Firmware;
    if (!run.faults.marker.empty() && !verifyLater) {
        const std::string text = markerText(run.faults.marker);
        if (text.empty()) {
            run.out.say("Error: unknown simulated marker " + run.faults.marker + "\n");
            return kUsageError;
        }
        run.out.say(text);
        return markerExit(run.faults.marker);
    }

    // The flash file: created erased when the charger is new.
    const std::uint32_t flashBytes = 2 * run.device.flashEnd;
    if (!readFile(run.flashPath, run.flash)) {
        run.flash = erasedFlash(flashBytes);
        if (!run.saveFlash()) {
            run.out.say("Error: simulated flash " + run.flashPath + " could not be created\n");
            return kStateError;
        }
    }
    if (run.flash.size() != flashBytes) {
        run.out.say("Error: simulated flash " + run.flashPath + " does not fit device.txt\n");
        return kStateError;
    }
    run.out.say("Bootloader Version is 1.02, device " + run.device.name + " " +
                hex4(run.device.id) + "\n");

    int rc = kUsageError;
    switch (run.cmd.kind) {
        case Kind::Read:
            rc = run.read();
            break;
        case Kind::Erase:
            rc = run.erase();
            break;
        case Kind::Write:
            rc = run.write();
            break;
        case Kind::Firmware:
            rc = run.firmware();
            break;
    }
    return rc;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (isChargerCommand(args)) {
        return runCharger(args);  // not an uploader run: no call log, no faults
    }
    const int rc = runCommand(args);
    logCall(args);
    if (lingerAfterRun) {
        for (;;) {
            ::pause();  // a program that hangs on after its last words
        }
    }
    return rc;
}
