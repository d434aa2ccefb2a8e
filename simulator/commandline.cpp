/*
 * Turns the uploader's argument list into a Command. Every form starts with "-s PORT -h -V", and
 * the argument count together with the fifth argument picks one of the four kinds.
 */
#include "simulator/commandline.h"

#include "simulator/parsing.h"

namespace sim {

const char kUsage[] =
    "usage: bootlink -s PORT -h -V (-l START END FILE | -E START END | -w FILE | "
    "-e -w IMAGE -v IMAGE)\n";

bool parseCommand(const std::vector<std::string>& a, Command& cmd) {
    // For example, "-s COM3 -h -V -E 0x9C00 0xA000" passes this prefix check and has seven
    // arguments, so only the erase branch can take it.
    if (a.size() < 4 || a[0] != "-s" || a[2] != "-h" || a[3] != "-V") {
        return false;
    }
    cmd.port = a[1];
    if (a.size() == 8 && a[4] == "-l") {
        cmd.kind = Kind::Read;
        cmd.file = a[7];
        return parseAddress(a[5], cmd.start) && parseAddress(a[6], cmd.end) && !cmd.file.empty();
    }
    if (a.size() == 7 && a[4] == "-E") {
        cmd.kind = Kind::Erase;
        return parseAddress(a[5], cmd.start) && parseAddress(a[6], cmd.end);
    }
    if (a.size() == 6 && a[4] == "-w") {
        cmd.kind = Kind::Write;
        cmd.file = a[5];
        return !cmd.file.empty();
    }
    if (a.size() == 9 && a[4] == "-e" && a[5] == "-w" && a[7] == "-v") {
        cmd.kind = Kind::Firmware;
        cmd.file = a[6];
        // The firmware form names the image twice, after -w and after -v; two different paths are
        // rejected.
        return !cmd.file.empty() && a[8] == a[6];
    }
    return false;
}

}  // namespace sim
