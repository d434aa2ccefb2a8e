// bootlink_sim: a simulated Vantorel charger behind the uploader's command line.
//
// It takes the uploader's command lines:
//   -s PORT -h -V -l START END FILE      read the word range START..END into an Intel HEX file
//   -s PORT -h -V -E START END           erase the word range START..END
//   -s PORT -h -V -w FILE                program an Intel HEX file
//   -s PORT -h -V -e -w IMAGE -v IMAGE   firmware flash: erase, program and verify IMAGE
// and keeps each simulated charger's flash in a file of its own. See simulator/README.md.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "simulator/hexrecords.h"

namespace {

const char kUsage[] =
    "usage: bootlink -s PORT -h -V (-l START END FILE | -E START END | -w FILE | "
    "-e -w IMAGE -v IMAGE)\n";
const char kPrefix[] = "\\\\.\\";

// Exit codes.
enum Exit {
    kOk = 0,
    kUsageError = 2,
    kPortError = 3,
    kDeviceFileError = 4,
    kInputFileError = 5,
    kWriteError = 6,
    kVerifyError = 7,
    kStateError = 8,
    kTimeoutError = 9,
};

// ---- output ---------------------------------------------------------------------------

// How the output reaches the pipe. The flash caller must read the output as a stream; these
// modes cut it the ways a pipe may.
enum class Chunks {
    Whole,   // one write per message
    Bytes,   // one write per byte
    Split,   // each message in two writes, cut inside its marker or before its percent sign
    Joined,  // several messages per write (Output::joinCount)
    All,     // everything held back and written at once when the run ends (or stalls)
};

// The texts a flash caller looks for; Split cuts a message inside the first it holds.
const char* const kMarkers[] = {
    "All flash above bldr erased",
    "hex file loaded",
    "Flash Write success",
    "Verified Flash OK",
    "failed to find input file",
    "Can not open comport",
    "Bootloader Version is",
    "Timeout",
    "Could not find device.txt file",
    "no stx char",
    "verify fail",
};

void writeAll(const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, left);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void sleepMs(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

// Where Split cuts a message: inside its first marker, else just before its last percent
// sign, else in its middle.
std::size_t splitPoint(const std::string& text) {
    for (const char* marker : kMarkers) {
        const std::size_t at = text.find(marker);
        if (at != std::string::npos) {
            return at + std::strlen(marker) / 2;
        }
    }
    const std::size_t percent = text.rfind('%');
    if (percent != std::string::npos && percent > 0) {
        return percent;
    }
    return text.size() / 2;
}

struct Output {
    bool silent = false;
    int pauseMs = 0;  // before every message
    Chunks chunks = Chunks::Whole;
    int joinCount = 2;
    int bytePauseMs = 2;  // between the writes of Bytes and Split
    std::string held;
    int heldCount = 0;

    Output() = default;
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;
    ~Output() { flush(); }

    void say(const std::string& text) {
        sleepMs(pauseMs);
        if (silent || text.empty()) {
            return;
        }
        switch (chunks) {
            case Chunks::Whole:
                // One write per message, so that a reader sees each message as it comes.
                writeAll(text.data(), text.size());
                break;
            case Chunks::Bytes:
                for (std::size_t i = 0; i < text.size(); ++i) {
                    if (i > 0) {
                        sleepMs(bytePauseMs);
                    }
                    writeAll(text.data() + i, 1);
                }
                break;
            case Chunks::Split: {
                const std::size_t cut = splitPoint(text);
                writeAll(text.data(), cut);
                sleepMs(std::max(bytePauseMs, pauseMs / 2));
                writeAll(text.data() + cut, text.size() - cut);
                break;
            }
            case Chunks::Joined:
                held += text;
                if (++heldCount >= joinCount) {
                    flush();
                }
                break;
            case Chunks::All:
                held += text;
                break;
        }
    }
    // Writes what Joined or All held back.
    void flush() {
        if (!held.empty()) {
            writeAll(held.data(), held.size());
        }
        held.clear();
        heldCount = 0;
    }
};

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string hex4(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", v);
    return buf;
}

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) {
        parts.push_back(part);
    }
    if (!text.empty() && text.back() == sep) {
        parts.emplace_back();
    }
    return parts;
}

std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    std::size_t i = 0;
    while (i < s.size() && s[i] == ' ') {
        ++i;
    }
    return s.substr(i);
}

// "0x9C00" -> 0x9C00; false for anything else.
bool parseAddress(const std::string& text, std::uint32_t& value) {
    if (text.size() < 3 || text.size() > 10 || text[0] != '0' ||
        (text[1] != 'x' && text[1] != 'X')) {
        return false;
    }
    value = 0;
    for (std::size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        int d;
        if (c >= '0' && c <= '9') {
            d = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            d = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            d = c - 'a' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(d);
    }
    return true;
}

// ---- command line ---------------------------------------------------------------------

enum class Kind { Read, Erase, Write, Firmware };

struct Command {
    Kind kind = Kind::Read;
    std::string port;  // as given, prefix included
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string file;
};

bool parseCommand(const std::vector<std::string>& a, Command& cmd) {
    if (a.size() < 4 || a[0] != "-s" || a[2] != "-h" || a[3] != "-V") {
        return false;
    }
    cmd.port = a[1];
    if (a.size() == 8 && a[4] == "-l") {
        cmd.kind = Kind::Read;
        cmd.file = a[7];
        return parseAddress(a[5], cmd.start) && parseAddress(a[6], cmd.end) && !cmd.file.empty();
    }
    if (a.size() == 7 && a[4] == "-E") {
        cmd.kind = Kind::Erase;
        return parseAddress(a[5], cmd.start) && parseAddress(a[6], cmd.end);
    }
    if (a.size() == 6 && a[4] == "-w") {
        cmd.kind = Kind::Write;
        cmd.file = a[5];
        return !cmd.file.empty();
    }
    if (a.size() == 9 && a[4] == "-e" && a[5] == "-w" && a[7] == "-v") {
        cmd.kind = Kind::Firmware;
        cmd.file = a[6];
        return !cmd.file.empty() && a[8] == a[6];
    }
    return false;
}

// ---- device description ---------------------------------------------------------------

struct Device {
    std::string name;
    std::uint32_t id = 0;
    std::uint32_t programStart = 0;
    std::uint32_t firmwareEraseStart = 0;
    std::uint32_t firmwareEraseEnd = 0;
    std::uint32_t flashEnd = 0;
    std::uint32_t rowSize = 0;
    std::string baud;
};

bool parseDevice(const std::string& text, Device& d) {
    std::string line = text.substr(0, text.find('\n'));
    const std::vector<std::string> f = split(trim(line), '\t');
    if (f.size() < 8) {
        return false;
    }
    d.name = f[0];
    d.baud = f[7];
    return parseAddress(f[1], d.id) && parseAddress(f[2], d.programStart) &&
           parseAddress(f[3], d.firmwareEraseStart) && parseAddress(f[4], d.firmwareEraseEnd) &&
           parseAddress(f[5], d.flashEnd) && parseAddress(f[6], d.rowSize) && d.rowSize > 0 &&
           d.flashEnd > 0 && d.flashEnd % d.rowSize == 0 && d.flashEnd <= 0x800000 &&
           d.firmwareEraseStart <= d.firmwareEraseEnd && d.firmwareEraseEnd <= d.flashEnd;
}

// ---- ports ----------------------------------------------------------------------------

// Finds the flash file of a port in the port list named by VANTOREL_PORTS_FILE. Each line:
// name, device path, flash file, friendly name, hardware id (tab-separated; '#' comments).
// A relative flash path is taken relative to the list's folder.
bool findFlash(const std::string& portName, std::string& flashPath) {
    const std::string listPath = env("VANTOREL_PORTS_FILE");
    std::string text;
    if (portName.empty() || listPath.empty() || !readFile(listPath, text)) {
        return false;
    }
    std::string folder = ".";
    const std::size_t slash = listPath.rfind('/');
    if (slash != std::string::npos) {
        folder = listPath.substr(0, slash);
    }
    for (const std::string& raw : split(text, '\n')) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() >= 3 && f[0] == portName && !f[2].empty()) {
            flashPath = f[2][0] == '/' ? f[2] : folder + "/" + f[2];
            return true;
        }
    }
    return false;
}

// ---- faults ---------------------------------------------------------------------------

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
    bool errorOutput = false;  // stderr
    bool linger = false;       // linger
    bool chunksSet = false;
    Chunks chunks = Chunks::Whole;  // chunks:MODE
    int joinCount = 2;
    std::string unknown;
};

// "bytes", "split", "all" or a count of messages per write (2 or more).
bool parseChunks(const std::string& arg, Faults& f) {
    if (arg == "bytes") {
        f.chunks = Chunks::Bytes;
    } else if (arg == "split") {
        f.chunks = Chunks::Split;
    } else if (arg == "all") {
        f.chunks = Chunks::All;
    } else {
        const int n = std::atoi(arg.c_str());
        if (n < 2) {
            return false;
        }
        f.chunks = Chunks::Joined;
        f.joinCount = n;
    }
    f.chunksSet = true;
    return true;
}

void addFaults(const std::string& items, Faults& f) {
    for (std::string item : split(items, ',')) {
        item = trim(item);
        if (item.empty() || item == "none") {
            continue;
        }
        const std::size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        const std::string arg = colon == std::string::npos ? std::string() : item.substr(colon + 1);
        if (name == "exit") {
            f.exitCode = std::atoi(arg.c_str());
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
        } else if (name == "chunks" && parseChunks(arg, f)) {
            // set
        } else {
            f.unknown = item;
        }
    }
}

// Takes the first line of the fault queue beside the flash: one line per run.
std::string takeQueuedFault(const std::string& queuePath) {
    std::string text;
    if (!readFile(queuePath, text) || text.empty()) {
        return std::string();
    }
    const std::size_t nl = text.find('\n');
    const std::string first = text.substr(0, nl);
    const std::string rest = nl == std::string::npos ? std::string() : text.substr(nl + 1);
    writeFileAtomically(queuePath, rest);
    return trim(first);
}

// The marker texts a flash caller looks for.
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
    return kTimeoutError;
}

[[noreturn]] void crashNow(Output& out) {
    out.flush();
    std::signal(SIGSEGV, SIG_DFL);  // past any handler a sanitizer may have put in place
    std::raise(SIGSEGV);
    std::abort();
}

[[noreturn]] void hangNow(Output& out) {
    out.flush();
    for (;;) {
        ::pause();
    }
}

void appendCallLog(const std::vector<std::string>& args) {
    std::string path = env("VANTOREL_SIM_CALL_LOG");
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
    std::string line = ::getcwd(cwd, sizeof cwd) ? cwd : "?";
    for (const std::string& a : args) {
        line += '\t';
        line += a;
    }
    line += '\n';
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (::write(fd, line.data(), line.size()) < 0) {
            // Nothing to do: the log is a test aid.
        }
        ::close(fd);
    }
}

// ---- flash ----------------------------------------------------------------------------

constexpr std::uint8_t kErased[4] = {0xFF, 0xFF, 0xFF, 0x00};

bool isPhantom(std::uint32_t byteAddress) {
    return byteAddress % 4 == 3;
}

std::string erasedFlash(std::uint32_t bytes) {
    std::string flash(bytes, '\0');
    for (std::uint32_t i = 0; i < bytes; ++i) {
        flash[i] = static_cast<char>(kErased[i % 4]);
    }
    return flash;
}

struct Run {
    Command cmd;
    Device device;
    Faults faults;
    Output out;
    std::string flashPath;
    std::string flash;  // byte image: byte address = 2 x word address

    bool saveFlash() { return writeFileAtomically(flashPath, flash); }

    bool rangeOk(std::uint32_t start, std::uint32_t end) const {
        return start < end && start % 2 == 0 && end % 2 == 0 && end <= device.flashEnd;
    }

    void eraseRange(std::uint32_t start, std::uint32_t end) {
        for (std::uint32_t b = 2 * start; b < 2 * end; ++b) {
            flash[b] = static_cast<char>(kErased[b % 4]);
        }
    }

    // Programs bytes with flash semantics: a write can only clear bits, phantom bytes stay 0.
    // Returns the first byte address that does not hold the wanted value afterwards, or -1.
    long program(const std::map<std::uint32_t, std::uint8_t>& bytes) {
        long firstBad = -1;
        for (const auto& [address, value] : bytes) {
            if (isPhantom(address)) {
                continue;
            }
            const std::uint8_t now = static_cast<std::uint8_t>(flash[address]) & value;
            flash[address] = static_cast<char>(now);
            if (now != value && firstBad < 0) {
                firstBad = static_cast<long>(address);
            }
        }
        return firstBad;
    }

    bool loadHex(const std::string& path, std::map<std::uint32_t, std::uint8_t>& bytes,
                 std::vector<std::vector<std::uint32_t>>* records = nullptr) {
        std::string text;
        if (!readFile(path, text)) {
            out.say("Error: failed to find input file " + path + "\n");
            return false;
        }
        const sim::HexParseResult parsed = sim::parseHex(text);
        if (!parsed.ok) {
            out.say("Error: bad hex file " + path + ", " + parsed.error + "\n");
            return false;
        }
        for (const auto& entry : parsed.bytes) {
            if (entry.first >= flash.size()) {
                out.say("Error: hex file address " + hex4(entry.first) + " is outside the flash\n");
                return false;
            }
        }
        bytes = parsed.bytes;
        if (records != nullptr) {
            *records = parsed.dataRecords;
        }
        return true;
    }

    int read() {
        if (!rangeOk(cmd.start, cmd.end)) {
            out.say("Error: bad read range\n");
            return kUsageError;
        }
        out.say("Reading " + hex4(cmd.start) + " to " + hex4(cmd.end) + " into " + cmd.file + "\n");
        const std::vector<std::uint8_t> bytes(flash.begin() + 2 * cmd.start,
                                              flash.begin() + 2 * cmd.end);
        std::string text = sim::hexText(2 * cmd.start, bytes);
        if (faults.corrupt) {
            // Spoil the checksum of the third record.
            std::size_t pos = 0;
            for (int i = 0; i < 3; ++i) {
                pos = text.find('\n', pos) + 1;
            }
            const std::size_t eol = text.find('\n', pos);
            char& digit = text[eol - 1];
            digit = digit == '0' ? '1' : '0';
        }
        if (faults.truncated) {
            text.resize(text.size() / 2 + 7);
        }
        if (!faults.noFile) {
            std::ofstream file(cmd.file, std::ios::binary | std::ios::trunc);
            file << text;
            file.close();
            if (!file) {
                out.say("Error: could not write " + cmd.file + "\n");
                return kWriteError;
            }
        }
        out.say("Read " + std::to_string(bytes.size() / 4) + " words\nDone\n");
        return kOk;
    }

    int erase() {
        const std::uint32_t row = device.rowSize;
        if (!rangeOk(cmd.start, cmd.end) || cmd.start % row != 0 || cmd.end % row != 0) {
            out.say("Error: erase range must cover whole rows of " + hex4(row) + " words\n");
            return kUsageError;
        }
        out.say("Erasing " + hex4(cmd.start) + " to " + hex4(cmd.end) + "\n");
        eraseRange(cmd.start, cmd.end);
        if (!saveFlash()) {
            out.say("Error: simulated flash could not be saved\n");
            return kStateError;
        }
        out.say("Erase done\n");
        return kOk;
    }

    int write() {
        std::map<std::uint32_t, std::uint8_t> bytes;
        std::vector<std::vector<std::uint32_t>> records;
        out.say("Writing " + cmd.file + "\n");
        if (!loadHex(cmd.file, bytes, &records)) {
            return kInputFileError;
        }
        if (faults.cutAfter >= 0) {
            // The link drops after the first records: they are in the flash, the rest of the
            // file never arrives.
            std::map<std::uint32_t, std::uint8_t> part;
            const std::size_t kept = std::min(records.size(), std::size_t(faults.cutAfter));
            for (std::size_t r = 0; r < kept; ++r) {
                for (const std::uint32_t address : records[r]) {
                    part[address] = bytes[address];
                }
            }
            program(part);
            if (!saveFlash()) {
                out.say("Error: simulated flash could not be saved\n");
                return kStateError;
            }
            out.say("Error: connection lost after " + std::to_string(kept) + " of " +
                    std::to_string(records.size()) + " records\n");
            return kWriteError;
        }
        const long bad = program(bytes);
        if (!saveFlash()) {
            out.say("Error: simulated flash could not be saved\n");
            return kStateError;
        }
        if (bad >= 0) {
            out.say("Error: Flash Write failed at word " + hex4(static_cast<unsigned>(bad / 2)) +
                    ": the word was not erased\n");
            return kWriteError;
        }
        out.say("Flash Write success\n");
        return kOk;
    }

    int firmware() {
        std::map<std::uint32_t, std::uint8_t> image;
        std::string text;
        if (!readFile(cmd.file, text)) {
            out.say("Error: failed to find input file " + cmd.file + "\n");
            return kInputFileError;
        }
        out.say("Erasing " + hex4(device.firmwareEraseStart) + " to " +
                hex4(device.firmwareEraseEnd) + "\n");
        eraseRange(device.firmwareEraseStart, device.firmwareEraseEnd);
        if (!saveFlash()) {
            return kStateError;
        }
        out.say("All flash above bldr erased\n");
        out.say("Loading " + cmd.file + "\n");
        if (faults.marker == "loadfile") {
            out.say("Error: failed to find input file " + cmd.file + "\n");
            return kInputFileError;
        }
        if (!loadHex(cmd.file, image)) {
            return kInputFileError;
        }
        out.say("hex file loaded, " + std::to_string(image.size()) + " bytes\n");
        const long bad = program(image);
        for (int percent = 10; percent <= 100; percent += 10) {
            char line[32];
            std::snprintf(line, sizeof line, "Writing %3d%%\n", percent);
            out.say(line);
            if (percent == faults.stallAt) {
                hangNow(out);  // the charger stopped answering mid-upload
            }
        }
        if (!saveFlash()) {
            return kStateError;
        }
        if (bad >= 0) {
            out.say("Error: Flash Write failed at word " + hex4(static_cast<unsigned>(bad / 2)) +
                    "\n");
            return kWriteError;
        }
        out.say("Flash Write success\n");
        for (int percent = 10; percent <= 100; percent += 10) {
            char line[32];
            std::snprintf(line, sizeof line, "Verifying %3d%%\n", percent);
            out.say(line);
            if (percent == 50 && faults.marker == "verify") {
                out.say(markerText("verify"));
                return kVerifyError;
            }
        }
        for (const auto& [address, value] : image) {
            if (!isPhantom(address) && static_cast<std::uint8_t>(flash[address]) != value) {
                out.say("Error: verify fail at word " + hex4(address / 2) + "\n");
                return kVerifyError;
            }
        }
        out.say("Verified Flash OK\n");
        return kOk;
    }
};

// Holds an exclusive lock on a port's flash while the run lasts: a second run on the same
// port meanwhile finds the port busy, as a real serial port would be.
class PortLock {
public:
    explicit PortLock(const std::string& flashPath) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(flashPath).parent_path(),
                                            ignored);
        m_fd = ::open((flashPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
    ~PortLock() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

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
    std::string portName = run.cmd.port;
    if (portName.rfind(kPrefix, 0) == 0) {
        portName = portName.substr(std::strlen(kPrefix));
    }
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
    const int rc = runCommand(args);
    logCall(args);
    if (lingerAfterRun) {
        for (;;) {
            ::pause();  // a program that hangs on after its last words
        }
    }
    return rc;
}
