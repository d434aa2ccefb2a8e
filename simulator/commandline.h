#pragma once

// The uploader's command lines, exactly as the suite and the firmware tool give them.

#include <cstdint>
#include <string>
#include <vector>

namespace sim {

extern const char kUsage[];

enum class Kind { Read, Erase, Write, Firmware };

struct Command {
    Kind kind = Kind::Read;
    std::string port;  // as given, prefix included
    std::uint32_t start = 0;
    std::uint32_t end = 0;
    std::string file;
};

// False for any command line that is not one of the four.
bool parseCommand(const std::vector<std::string>& a, Command& cmd);

}  // namespace sim
