/*
 * Reads a profile area image in which each 4-byte word carries three data bytes and a zero byte.
 * It walks the struct stack by type byte and size, maps data-byte indexes to image offsets, and
 * checks the checksums of the types that have one.
 */
#include "simulator/area.h"

#include <utility>

namespace sim {

void swapWords(std::string& bytes) {
    // The bound i + 3 leaves a trailing partial word of one to three bytes as it is; bytes 1 and 3
    // of each word never move.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
        std::swap(bytes[i], bytes[i + 2]);
    }
}

std::size_t structBytes(unsigned type) {
    switch (type) {
        case kPageCounter:
        case kVersion:
        case kHardwareVersion:
            return 4;
        case kDeviceSettings:
            return 32;
        case kDeviceStatistics:
            return 40;
        case kProfileStatistics:
            return 28;
        case kLithium:
            return 60;
        case kNickel:
            return 68;
        case kLead:
            return 56;
        case kBarcode:
            return 12;
        default:
            return 0;
    }
}

std::size_t checksumBytes(unsigned type) {
    switch (type) {
        case kPageCounter:
        case kVersion:
        case kHardwareVersion:
            return 3;
        case kBarcode:
            return 7;
        default:
            return 0;
    }
}

std::vector<AreaStruct> structStack(const std::string& image) {
    std::vector<AreaStruct> stack;
    std::size_t at = 0;
    // A whole word must remain to read the next type byte.
    while (at + 4 <= image.size()) {
        const unsigned type = static_cast<unsigned char>(image[at]);
        const std::size_t size = structBytes(type);
        if (size == 0 || at + size > image.size()) {
            break;  // the end of the stack (255), or a struct the charger does not know
        }
        stack.push_back(AreaStruct{type, at, size});
        at += size;
    }
    return stack;
}

unsigned dataByte(const std::string& image, const AreaStruct& s, std::size_t index) {
    // Skips one zero byte for every three data bytes: index 2 lies at offset 2, index 3 at 4,
    // index 6 at 8.
    return static_cast<unsigned char>(image[s.at + index + index / 3]);
}

bool checksumRight(const std::string& image, const AreaStruct& s) {
    const std::size_t count = checksumBytes(s.type);
    if (count == 0) {
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        sum += dataByte(image, s, i);
    }
    // Data bytes 3, 16 and 237 add up to 256, whose low byte is 0, so the checksum is right.
    return (sum & 0xFF) == 0;
}

}  // namespace sim
