/*
 * Runs the simulator's --charger command. It parses the port and the identity options, then either
 * becomes the port's far end or changes and prints the charger's stored identity, optionally
 * resetting the charger. As the far end it copies standard input into a receive file and resets
 * the charger whenever the six-byte reset frame passes. Identity options are saved to the identity
 * file derived from the port's flash path before a port end starts, so that port end begins with
 * the new identity. In port-end mode, messages go to standard error with a program prefix.
 */
#include "simulator/charger.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "simulator/environment.h"
#include "simulator/exits.h"
#include "simulator/factory.h"
#include "simulator/files.h"
#include "simulator/identity.h"
#include "simulator/output.h"
#include "simulator/parsing.h"
#include "simulator/ports.h"

namespace sim {

const char kChargerUsage[] =
    "usage: bootlink_sim --charger PORT [--variant fsv1|fsv2|24v|72v] [--version N] "
    "[--hardware N|none] [--barcode TEXT|none] [--reset | --port-end]\n";

namespace {

// How long a reset waits for a run that holds the port.
constexpr int kResetWaitMs = 10000;

const unsigned char kResetFrame[6] = {0x55, 0x55, 0x00, 0x00, 0x00, 0x04};

struct ChargerCommand {
    std::string port;
    std::string variant;
    std::string version;
    std::string hardware;
    std::string barcode;
    bool variantGiven = false;
    bool versionGiven = false;
    bool hardwareGiven = false;
    bool barcodeGiven = false;
    bool reset = false;
    bool portEnd = false;
};

bool parseChargerCommand(const std::vector<std::string>& a, ChargerCommand& c) {
    // The port must follow --charger directly and must not look like an option, so "--charger
    // --reset" is a usage error.
    if (a.size() < 2 || a[0] != "--charger" || a[1].empty() || a[1].rfind("--", 0) == 0) {
        return false;
    }
    c.port = a[1];
    for (std::size_t i = 2; i < a.size(); ++i) {
        const std::string& option = a[i];
        const bool hasValue = i + 1 < a.size();
        // take consumes the next argument as the value whatever it looks like, so "--barcode
        // --reset" sets the barcode to "--reset"; a repeated option, or one with no argument after
        // it, fails the parse.
        auto take = [&](bool& given, std::string& value) {
            if (given || !hasValue) {
                return false;
            }
            given = true;
            value = a[++i];
            return true;
        };
        bool ok = true;
        if (option == "--variant") {
            ok = take(c.variantGiven, c.variant);
        } else if (option == "--version") {
            ok = take(c.versionGiven, c.version);
        } else if (option == "--hardware") {
            ok = take(c.hardwareGiven, c.hardware);
        } else if (option == "--barcode") {
            ok = take(c.barcodeGiven, c.barcode);
        } else if (option == "--reset" && !c.reset) {
            c.reset = true;
        } else if (option == "--port-end" && !c.portEnd) {
            c.portEnd = true;
        } else {
            ok = false;
        }
        if (!ok) {
            return false;
        }
    }
    // A reset and a port end cannot be asked for together.
    return !(c.reset && c.portEnd);
}

// The identity options over the charger's identity. False, with the reason, for a bad value.
bool applyIdentityOptions(const ChargerCommand& c, Identity& id, std::string& error) {
    if (c.variantGiven) {
        if (!knownVariant(c.variant)) {
            error = "unknown variant " + c.variant + " (fsv1, fsv2, 24v or 72v)";
            return false;
        }
        id.variant = c.variant;
        // Explicit version, hardware and barcode values are applied after this, so they win over
        // the variant's defaults.
        takeVariantDefaults(id, c.versionGiven, c.hardwareGiven, c.barcodeGiven);
    }
    if (c.versionGiven && !parseByte(c.version, id.version)) {
        error = "bad version " + c.version + " (0 to 255)";
        return false;
    }
    if (c.hardwareGiven) {
        if (c.hardware == "none") {
            // -1 marks the absence of a hardware version.
            id.hardware = -1;
        } else if (!parseByte(c.hardware, id.hardware)) {
            error = "bad hardware version " + c.hardware + " (0 to 255 or none)";
            return false;
        }
    }
    if (c.barcodeGiven) {
        if (c.barcode == "none") {
            id.hasBarcode = false;
            id.barcode.clear();
        } else if (c.barcode.size() > 5) {
            error = "bad barcode " + c.barcode + " (at most five bytes, or none)";
            return false;
        } else {
            id.hasBarcode = true;
            id.barcode = c.barcode;
        }
    }
    return true;
}

void printError(const std::string& text) {
    const std::string line = "bootlink_sim: " + text + "\n";
    // A failed write to standard error is ignored.
    if (::write(STDERR_FILENO, line.data(), line.size()) < 0) {
        // Nothing more to do: standard error is all there is.
    }
}

void appendTo(const std::string& path, const char* data, std::size_t size) {
    // With no receive path, or a file that cannot be opened, the bytes are dropped.
    if (path.empty()) {
        return;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    writeAllTo(fd, data, size);
    ::close(fd);
}

// Looks the port up afresh for every reset: the port list may be written after the port end
// has started.
void resetFromPortEnd(const std::string& portName) {
    std::string flashPath;
    if (!findFlash(portName, flashPath)) {
        printError("reset frame on " + portName + ": the port is not listed");
        return;
    }
    std::string message;
    // The reset's result is not used here; its message is printed either way.
    resetCharger(flashPath, kResetWaitMs, message);
    printError("reset frame on " + portName + ": " + message);
}

int runPortEnd(const std::string& portName) {
    const std::string rxPath = env("VANTOREL_SIM_RX");
    const std::string pidPath = env("VANTOREL_SIM_PIDFILE");
    // Its own process id, and its parent's: a stop waits for both, since the parent (socat's
    // forked child) removes the port's link when it ends.
    const std::string pid = std::to_string(::getpid()) + "\n" + std::to_string(::getppid()) + "\n";
    if (!pidPath.empty()) {
        // The file is written in one step, so a reader sees either the whole pair of ids or none.
        writeFileAtomically(pidPath, pid);
    }
    // A sliding window over the last six bytes read, so a frame split across reads is still found.
    unsigned char recent[sizeof kResetFrame] = {};
    std::size_t held = 0;  // bytes in `recent`
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // An interrupted read is retried; end of input or an error ends the loop.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;  // the other end of the port is gone
        }
        for (ssize_t i = 0; i < n; ++i) {
            // When the window is full the oldest byte is dropped: after 00 55 55 00 00 00 04 the
            // window holds the frame.
            if (held == sizeof recent) {
                std::memmove(recent, recent + 1, sizeof recent - 1);
                --held;
            }
            recent[held++] = static_cast<unsigned char>(buffer[i]);
            if (held == sizeof recent && std::memcmp(recent, kResetFrame, sizeof recent) == 0) {
                // Emptying the window after a match keeps the frame's bytes from counting toward
                // another match.
                held = 0;
                resetFromPortEnd(portName);
            }
        }
        // After the resets the bytes started: whoever sees a frame in the file sees its reset
        // done.
        appendTo(rxPath, buffer, static_cast<std::size_t>(n));
    }
    std::string written;
    // The pid file is removed only while it still holds this run's ids, so one rewritten by a
    // later port end stays.
    if (!pidPath.empty() && readFile(pidPath, written) && written == pid) {
        std::remove(pidPath.c_str());
    }
    return kOk;
}

}  // namespace

bool isChargerCommand(const std::vector<std::string>& args) {
    return !args.empty() && args[0] == "--charger";
}

int runCharger(const std::vector<std::string>& args) {
    Output out;
    ChargerCommand c;
    if (!parseChargerCommand(args, c)) {
        out.say(kChargerUsage);
        return kUsageError;
    }
    const std::string portName = portNameOf(c.port);
    // A bare port end skips the flash lookup and the identity file, so it can start before its
    // port is listed.
    if (c.portEnd && !c.variantGiven && !c.versionGiven && !c.hardwareGiven && !c.barcodeGiven) {
        return runPortEnd(portName);
    }
    std::string flashPath;
    if (!findFlash(portName, flashPath)) {
        out.say("Error: port " + portName + " is not listed\n");
        return kPortError;
    }
    const std::string idPath = identityPath(flashPath);
    Identity id;
    std::string error;
    const IdentityFile state = loadIdentity(idPath, id, error);
    const bool setting = c.variantGiven || c.versionGiven || c.hardwareGiven || c.barcodeGiven;
    // An unreadable identity is an error only when no option sets it; with options it is rebuilt
    // from the default.
    if (state == IdentityFile::Bad && !setting) {
        out.say("Error: the identity " + idPath + " cannot be read: " + error + "\n");
        return kStateError;
    }
    if (setting) {
        if (state == IdentityFile::Bad) {
            id = Identity();  // the options start over from the default identity
        }
        if (!applyIdentityOptions(c, id, error)) {
            out.say("Error: " + error + "\n");
            return kUsageError;
        }
        if (!saveIdentity(idPath, id)) {
            out.say("Error: the identity " + idPath + " could not be written\n");
            return kStateError;
        }
    }
    // A port end with options runs after the identity is saved and prints no identity.
    if (c.portEnd) {
        return runPortEnd(portName);
    }
    std::string text = identityText(id);
    // If the text has no newline, npos + 1 wraps to 0 and the whole text is printed.
    out.say(text.substr(text.find('\n') + 1));  // without the comment line
    if (c.reset) {
        std::string message;
        const ResetResult result = resetCharger(flashPath, kResetWaitMs, message);
        out.say("Reset: " + message + "\n");
        // Only a Failed reset is a state error; any other result counts as success.
        return result == ResetResult::Failed ? kStateError : kOk;
    }
    return kOk;
}

}  // namespace sim
