#pragma once

// Intel HEX text of the simulated charger: written and parsed here, independently of the
// suite's own image code, so that a mistake in one cannot hide in the other.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sim {

// Intel HEX text for `bytes` placed at byte address `start`: an extended linear address
// record, 16-byte data records (a new address record at every 64 KiB boundary), the end record.
std::string hexText(std::uint32_t start, const std::vector<std::uint8_t>& bytes);

// One data record line (":10...cc") for up to 255 bytes at the low 16 bits of `address`.
std::string dataRecord(std::uint16_t address, const std::uint8_t* data, std::size_t count);

struct HexParseResult {
    bool ok = false;
    std::string error;                            // why parsing failed, with the line number
    std::map<std::uint32_t, std::uint8_t> bytes;  // byte address -> value
    // The data records in file order: the byte addresses each one covers.
    std::vector<std::vector<std::uint32_t>> dataRecords;
};

// Parses Intel HEX text: records 00 (data), 01 (end), 02 (extended segment address),
// 04 (extended linear address); 03 and 05 are accepted and ignored. Every record's checksum
// is checked, and the text must end with an end record.
HexParseResult parseHex(const std::string& text);

}  // namespace sim
