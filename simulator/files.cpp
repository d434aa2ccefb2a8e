/*
 * Reads whole files into strings and writes them through a ".tmp" file beside the target, which is
 * then renamed over the target. A failed write never touches the target.
 */
#include "simulator/files.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace sim {

bool readFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

bool writeFileAtomically(const std::string& path, const std::string& bytes) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            return false;
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        // Checking the stream after close catches a failed write or flush. The partial temp file
        // is then removed and false returned.
        if (!out) {
            std::remove(temp.c_str());
            return false;
        }
    }
    // When the rename fails, the temp file is left in place and the old file stays as it was.
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace sim
