#pragma once

// The simulated uploader's standard output: each message as a write of its own, or cut into
// writes the ways a pipe may cut it (the chunks:MODE fault).

#include <cstddef>
#include <string>

namespace sim {

// How the output reaches the pipe. The flash caller must read the output as a stream; these
// modes cut it the ways a pipe may.
enum class Chunks {
    Whole,   // one write per message
    Bytes,   // one write per byte
    Split,   // each message in two writes, cut inside its marker or before its percent sign
    Joined,  // several messages per write (Output::joinCount)
    All,     // everything held back and written at once when the run ends (or stalls)
};

// Writes all bytes to the file descriptor, retrying interrupted and partial writes; stops at
// the first failing write.
void writeAllTo(int fd, const char* p, std::size_t left);
// The same to standard output, as few writes as the pipe takes.
void writeAll(const char* p, std::size_t left);

void sleepMs(int ms);

// Where Split cuts a message: inside its first marker, else just before its last percent
// sign, else in its middle.
std::size_t splitPoint(const std::string& text);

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

    void say(const std::string& text);
    // Writes what Joined or All held back.
    void flush();
};

}  // namespace sim
