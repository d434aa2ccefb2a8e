/*
 * Fills a Device from the first line of the description: at least eight tab-separated fields,
 * namely a name, six hex addresses and a baud text kept as written.
 */
#include "simulator/device.h"

#include <vector>

#include "simulator/parsing.h"

namespace sim {

bool parseDevice(const std::string& text, Device& d) {
    std::string line = text.substr(0, text.find('\n'));
    const std::vector<std::string> f = split(trim(line), '\t');
    if (f.size() < 8) {
        return false;
    }
    d.name = f[0];
    d.baud = f[7];
    // The checks stop at the first failure, so `d` may already be partly filled when this returns
    // false.
    return parseAddress(f[1], d.id) && parseAddress(f[2], d.programStart) &&
           parseAddress(f[3], d.firmwareEraseStart) && parseAddress(f[4], d.firmwareEraseEnd) &&
           parseAddress(f[5], d.flashEnd) && parseAddress(f[6], d.rowSize) && d.rowSize > 0 &&
           d.flashEnd > 0 && d.flashEnd % d.rowSize == 0 && d.flashEnd <= 0x800000 &&
           d.firmwareEraseStart <= d.firmwareEraseEnd && d.firmwareEraseEnd <= d.flashEnd;
}

}  // namespace sim
