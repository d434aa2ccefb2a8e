#pragma once

// The simulated flash and the four uploader runs on it.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "simulator/commandline.h"
#include "simulator/device.h"
#include "simulator/faults.h"
#include "simulator/output.h"

namespace sim {

// The bytes of an erased word: three data bytes and the always-zero phantom byte.
extern const std::uint8_t kErased[4];

// The fourth byte of every word, which always reads 0.
bool isPhantom(std::uint32_t byteAddress);

std::string erasedFlash(std::uint32_t bytes);

struct Run {
    Command cmd;
    Device device;
    Faults faults;
    Output out;
    std::string flashPath;
    std::string flash;  // byte image: byte address = 2 x word address

    bool saveFlash();
    bool rangeOk(std::uint32_t start, std::uint32_t end) const;
    void eraseRange(std::uint32_t start, std::uint32_t end);

    // Programs bytes with flash semantics: a write can only clear bits, phantom bytes stay 0.
    // Returns the first byte address that does not hold the wanted value afterwards, or -1.
    long program(const std::map<std::uint32_t, std::uint8_t>& bytes);

    bool loadHex(const std::string& path, std::map<std::uint32_t, std::uint8_t>& bytes,
                 std::vector<std::vector<std::uint32_t>>* records = nullptr);

    // A charger without an identity takes the one of the first image written to it that
    // holds a version struct.
    void adoptIdentity(const std::map<std::uint32_t, std::uint8_t>& written);

    int read();
    int erase();
    int write();
    int firmware();
};

}  // namespace sim
