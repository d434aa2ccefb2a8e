#pragma once

// Whole files: read at once, and written beside the old one and renamed over it.

#include <string>

namespace sim {

bool readFile(const std::string& path, std::string& out);

// Writes a new file beside the old one and renames it over it.
bool writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace sim
