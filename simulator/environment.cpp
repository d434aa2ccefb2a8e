/*
 * Reads environment variables, giving an empty string for an unset one.
 */
#include "simulator/environment.h"

#include <cstdlib>

namespace sim {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace sim
