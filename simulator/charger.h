#pragma once

// The charger command: the simulated charger itself rather than the uploader in front of it.
//
//   --charger PORT [--variant V] [--version N] [--hardware N|none] [--barcode TEXT|none]
//                  [--reset | --port-end]
//
// PORT is looked up in the port list as the uploader's runs do ("\\.\" before the name is
// allowed). The identity options set the charger's identity; --reset resets the charger once;
// --port-end is the charger's end of its serial port: it appends every byte it reads on
// standard input to the file named by VANTOREL_SIM_RX and resets the charger on every reset
// frame, until its input ends.

#include <string>
#include <vector>

namespace sim {

extern const char kChargerUsage[];

bool isChargerCommand(const std::vector<std::string>& args);

int runCharger(const std::vector<std::string>& args);

}  // namespace sim
