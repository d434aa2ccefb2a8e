#pragma once

// Texts taken apart: lines and fields, blanks, word addresses and byte values; and the
// address notation written back.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

std::vector<std::string> split(const std::string& text, char sep);

// Without line ends and blanks at the end, and without blanks at the start.
std::string trim(std::string s);

// "0x9C00" -> 0x9C00; false for anything else.
bool parseAddress(const std::string& text, std::uint32_t& value);

// "0x" and four (or more) uppercase hex digits: the notation parseAddress reads.
std::string hex4(unsigned v);

// A byte value, 0 to 255 in decimal digits; false for anything else.
bool parseByte(const std::string& text, int& value);

}  // namespace sim
