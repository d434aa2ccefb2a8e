#pragma once

// Helpers shared by the parts of the simulated charger: exit codes, the environment, texts
// and whole files.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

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

// The value of an environment variable, empty when it is not set.
std::string env(const char* name);

// "0x" and four (or more) uppercase hex digits.
std::string hex4(unsigned v);

bool readFile(const std::string& path, std::string& out);

// Writes a new file beside the old one and renames it over it.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

std::vector<std::string> split(const std::string& text, char sep);

// Without line ends and blanks at the end, and without blanks at the start.
std::string trim(std::string s);

// "0x9C00" -> 0x9C00; false for anything else.
bool parseAddress(const std::string& text, std::uint32_t& value);

// A byte value, 0 to 255 in decimal digits; false for anything else.
bool parseByte(const std::string& text, int& value);

}  // namespace sim
