/*
 * Writes the simulated uploader's messages to standard output in the chosen chunking. say() waits
 * pauseMs, then writes the text whole, byte by byte or in two cuts, or holds it back. Held text
 * leaves through flush, which runs when Joined reaches joinCount and from the destructor.
 * splitPoint chooses where Split cuts.
 */
#include "simulator/output.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace sim {

namespace {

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

}  // namespace

void writeAllTo(int fd, const char* p, std::size_t left) {
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        // An interrupted write is retried; a failed or zero-byte write ends the loop silently and
        // the rest is dropped.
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

void writeAll(const char* p, std::size_t left) {
    writeAllTo(STDOUT_FILENO, p, left);
}

void sleepMs(int ms) {
    if (ms > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
}

std::size_t splitPoint(const std::string& text) {
    for (const char* marker : kMarkers) {
        const std::size_t at = text.find(marker);
        if (at != std::string::npos) {
            // The cut falls inside the marker, so neither write holds it whole: "Timeout" at
            // offset 0 is cut at 3.
            return at + std::strlen(marker) / 2;
        }
    }
    const std::size_t percent = text.rfind('%');
    // percent > 0 keeps the first write from being empty.
    if (percent != std::string::npos && percent > 0) {
        return percent;
    }
    return text.size() / 2;
}

void Output::say(const std::string& text) {
    // The pause is taken even for silent or empty messages, so the timing does not depend on them.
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
            // heldCount counts messages, not bytes: with joinCount 2, every second message is
            // written out together with the one before it.
            if (++heldCount >= joinCount) {
                flush();
            }
            break;
        case Chunks::All:
            held += text;
            break;
    }
}

void Output::flush() {
    if (!held.empty()) {
        writeAll(held.data(), held.size());
    }
    held.clear();
    heldCount = 0;
}

}  // namespace sim
