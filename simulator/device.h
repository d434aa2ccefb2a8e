#pragma once

// The uploader's device description "device.txt": its first line, tab-separated fields.

#include <cstdint>
#include <string>

namespace sim {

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

bool parseDevice(const std::string& text, Device& d);

}  // namespace sim
