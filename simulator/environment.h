#pragma once

// The environment the simulated charger is run in.

#include <string>

namespace sim {

// The value of an environment variable, empty when it is not set.
std::string env(const char* name);

}  // namespace sim
