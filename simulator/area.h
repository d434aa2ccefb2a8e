#pragma once

// The profile area: where it lies in the flash, its two byte orders, and its struct stack as
// the charger lays it out (three data bytes and a zero byte a word). The simulator's one
// reader of the area's structs: the struct sizes, the data bytes, the checksums and the walk.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// The profile area: word addresses 0x9C00..0xA000, 2048 bytes from flash byte 2 x 0x9C00.
constexpr std::uint32_t kAreaOffset = 2 * 0x9C00;
constexpr std::size_t kAreaBytes = 2048;

// Exchanges bytes 0 and 2 of every word: image byte order to flash (and HEX file) order and
// back.
void swapWords(std::string& bytes);

// The struct types, by their type byte (the struct's first data byte).
enum StructType : unsigned {
    kPageCounter = 3,
    kVersion = 4,
    kDeviceSettings = 5,
    kDeviceStatistics = 6,
    kProfileStatistics = 7,
    kLithium = 8,
    kNickel = 9,
    kLead = 10,
    kHardwareVersion = 16,
    kBarcode = 17,
    kStackEnd = 255,  // the first byte after the stack (an erased word)
};

// Image bytes of each struct type; 0 for a type the charger does not know, and for the end
// of the stack.
std::size_t structBytes(unsigned type);

// The data bytes a struct's checksum covers (its type byte first, the checksum last): 3 for
// the one-word structs (page counter, version, hardware version), 7 for the barcode; 0 for the
// types whose checksum the simulator does not check.
std::size_t checksumBytes(unsigned type);

// One struct of an image's stack.
struct AreaStruct {
    unsigned type = 0;
    std::size_t at = 0;    // image offset of its first byte
    std::size_t size = 0;  // its image bytes: structBytes(type)
};

// The struct stack of an image (image byte order), from its first byte: struct after struct
// until the end of the stack (255), a struct the charger does not know, or one that does not
// fit in what is left of the image.
std::vector<AreaStruct> structStack(const std::string& image);

// Data byte `index` of the struct (counting data bytes only: the zero byte of each word is
// skipped).
unsigned dataByte(const std::string& image, const AreaStruct& s, std::size_t index);

// Whether the struct's checksum is right: its first checksumBytes(type) data bytes add up to 0
// modulo 256. False for a type whose checksum the simulator does not check.
bool checksumRight(const std::string& image, const AreaStruct& s);

}  // namespace sim
