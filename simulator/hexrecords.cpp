/*
 * Writes and reads Intel HEX text. hexText cuts a byte run into data records of at most 16 bytes,
 * each framed by record() with its count, 16-bit address, type and checksum. It emits a new
 * extended linear address record whenever the upper 16 address bits change. parseHex reads the
 * text line by line, keeps the current base from type 02 or 04 records, and fills a byte map plus,
 * for each data record, the addresses it covered; any error clears both and names the line.
 */
#include "simulator/hexrecords.h"

#include <cctype>
#include <cstdio>
#include <sstream>

namespace sim {

namespace {

std::string record(std::uint8_t type, std::uint16_t address, const std::uint8_t* data,
                   std::size_t count) {
    std::string line = ":";
    char buf[16];
    // The checksum covers count, both address bytes, type and data, and the last byte is the two's
    // complement of their low byte, so a record's bytes sum to 0 mod 256. For example, count 2,
    // address 0, type 04 and data 00 01 sum to 7, giving checksum 0xF9.
    unsigned sum = static_cast<unsigned>(count) + (address >> 8) + (address & 0xFF) + type;
    std::snprintf(buf, sizeof buf, "%02X%04X%02X", static_cast<unsigned>(count), address, type);
    line += buf;
    for (std::size_t i = 0; i < count; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        line += buf;
        sum += data[i];
    }
    std::snprintf(buf, sizeof buf, "%02X", (0x100 - (sum & 0xFF)) & 0xFF);
    line += buf;
    line += '\n';
    return line;
}

std::string linearAddressRecord(std::uint32_t address) {
    // The upper 16 bits of the address, high byte first; the record's own address field is always
    // 0.
    const std::uint8_t upper[2] = {static_cast<std::uint8_t>(address >> 24),
                                   static_cast<std::uint8_t>(address >> 16)};
    return record(0x04, 0, upper, 2);
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

}  // namespace

std::string dataRecord(std::uint16_t address, const std::uint8_t* data, std::size_t count) {
    return record(0x00, address, data, count);
}

std::string hexText(std::uint32_t start, const std::vector<std::uint8_t>& bytes) {
    std::string out = linearAddressRecord(start);
    // upper holds the bank already announced. Start 0x1FFF8 with 20 bytes: room is 8, so the first
    // record holds 8 bytes; at 0x20000 upper moves from 1 to 2 and a new address record is written
    // before the last 12 bytes.
    std::uint32_t upper = start >> 16;
    std::size_t offset = 0;
    while (offset < bytes.size()) {
        const std::uint32_t address = start + static_cast<std::uint32_t>(offset);
        if ((address >> 16) != upper) {
            upper = address >> 16;
            out += linearAddressRecord(address);
        }
        // A record never crosses a 64 KiB boundary.
        std::size_t count = bytes.size() - offset;
        if (count > 16) {
            count = 16;
        }
        // Bytes left before the next 64 KiB boundary.
        const std::uint32_t room = 0x10000 - (address & 0xFFFF);
        if (count > room) {
            count = room;
        }
        out +=
            dataRecord(static_cast<std::uint16_t>(address & 0xFFFF), bytes.data() + offset, count);
        offset += count;
    }
    out += record(0x01, 0, nullptr, 0);
    return out;
}

HexParseResult parseHex(const std::string& text) {
    HexParseResult result;
    std::istringstream in(text);
    std::string line;
    int lineNumber = 0;
    std::uint32_t base = 0;
    bool ended = false;
    // Marks the result failed and clears what was parsed so far, so a caller never gets a partial
    // file; it returns the result for the caller to return at once.
    auto fail = [&](const std::string& why) {
        result.ok = false;
        result.error = "line " + std::to_string(lineNumber) + ": " + why;
        result.bytes.clear();
        result.dataRecords.clear();
        return result;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Strips trailing whitespace, including the CR of CRLF files; blank lines are skipped
        // anywhere, even after the end record.
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (ended) {
            return fail("data after the end record");
        }
        // 11 characters is the shortest record: a colon plus hex pairs for count, two address
        // bytes, type and checksum. An odd number of digits is refused.
        if (line[0] != ':' || line.size() < 11 || (line.size() - 1) % 2 != 0) {
            return fail("not a record");
        }
        std::vector<std::uint8_t> raw;
        for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
            const int hi = hexDigit(line[i]);
            const int lo = hexDigit(line[i + 1]);
            if (hi < 0 || lo < 0) {
                return fail("not a hexadecimal digit");
            }
            raw.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
        }
        const std::size_t count = raw[0];
        // raw holds count, two address bytes, type, the data and the checksum, hence count + 5.
        if (raw.size() != count + 5) {
            return fail("record length does not match its count");
        }
        unsigned sum = 0;
        // The checksum byte is included, so a correct record sums to 0 mod 256.
        for (std::uint8_t b : raw) {
            sum += b;
        }
        if ((sum & 0xFF) != 0) {
            return fail("bad checksum");
        }
        const std::uint16_t address = static_cast<std::uint16_t>(raw[1] << 8 | raw[2]);
        const std::uint8_t type = raw[3];
        const std::uint8_t* data = raw.data() + 4;
        switch (type) {
            case 0x00: {
                std::vector<std::uint32_t> covered;
                for (std::size_t i = 0; i < count; ++i) {
                    // A later record that writes the same address overwrites the byte in bytes,
                    // while dataRecords keeps both records' address lists.
                    const std::uint32_t at = base + address + static_cast<std::uint32_t>(i);
                    result.bytes[at] = data[i];
                    covered.push_back(at);
                }
                result.dataRecords.push_back(std::move(covered));
                break;
            }
            case 0x01:
                ended = true;
                break;
            case 0x02:
                if (count != 2) {
                    return fail("bad segment address record");
                }
                // A segment base is the 16-bit value times 16: data 12 34 gives base 0x12340.
                base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 4;
                break;
            case 0x04:
                if (count != 2) {
                    return fail("bad linear address record");
                }
                // A linear base supplies the upper 16 bits: data 00 01 gives base 0x10000.
                base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << 16;
                break;
            case 0x03:
            case 0x05:
                break;
            default:
                return fail("unknown record type");
        }
    }
    if (!ended) {
        return fail("no end record");
    }
    result.ok = true;
    return result;
}

}  // namespace sim
