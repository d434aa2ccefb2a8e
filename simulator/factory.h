#pragma once

// The profile area a simulated charger leaves the factory with, and the recovery a reset
// starts: an area without a page count is rebuilt as the factory area of the charger's own
// variant, with its own identity.

#include <cstdint>
#include <string>

#include "simulator/identity.h"

namespace sim {

// The flash a reset makes for a charger that has none yet: erased, 2 x 0xA000 bytes (the flash
// end of the shipped device description).
constexpr std::uint32_t kNewFlashBytes = 2 * 0xA000;

// A variant's factory area without its identity structs, in image byte order: the page
// counter, the device settings, the profile statistics, the default profiles and the device
// statistics. Built from simulator/factory/<variant>.bin.
bool factoryTemplate(const std::string& variant, std::string& bytes);

// Whether an image's first word is a page-counter struct: type 3 and a right checksum.
bool holdsPageCount(const std::string& image);

// The factory area of a charger with this identity, 2048 bytes in image byte order: the
// template's page counter, the version struct, the rest of the template, then the hardware
// version and the barcode when the identity has them, then erased words.
bool factoryArea(const Identity& id, std::string& image);

enum class ResetResult { Rebuilt, Kept, Failed };

// The reset of the charger whose flash this is. Takes the port's lock (waiting up to waitMs
// for a run that holds it); an area that holds a page count is left exactly as it is, any
// other area is replaced by the factory area of the charger's identity (the default identity,
// then kept, when it has none yet). Nothing outside the area changes. `message` says what
// happened.
ResetResult resetCharger(const std::string& flashPath, int waitMs, std::string& message);

}  // namespace sim
