#pragma once

// The simulated charger's own identity: its variant, its version value, its hardware version
// and its barcode, kept in a small text file beside its flash (flash file + ".identity").

#include <string>

namespace sim {

struct Identity {
    std::string variant = "fsv2";  // "fsv1", "fsv2", "24v" or "72v"
    int version = 2;               // 0..255
    int hardware = 1;              // 0..255, or -1 for none
    bool hasBarcode = true;
    std::string barcode = "00000";  // at most five bytes, no zero byte
};

bool knownVariant(const std::string& variant);

// The variant an image's identity structs stand for: version 1 is a first-generation 48 V
// charger; otherwise hardware version 1 or 4 a 48 V one, 2 a 24 V one, 5 a 72 V one, and
// anything else a 48 V one.
std::string variantFor(int version, int hardware);

// A variant's usual version and hardware version (a first-generation charger has no hardware
// version and no barcode).
void takeVariantDefaults(Identity& id, bool versionGiven, bool hardwareGiven, bool barcodeGiven);

std::string identityPath(const std::string& flashPath);

// The file's text: one "key=value" line each for variant, version, hardware and barcode
// ("none" for a missing hardware version or barcode; a barcode byte outside '!'..'~' and a
// backslash are written as \xHH).
std::string identityText(const Identity& id);

enum class IdentityFile { Read, Missing, Bad };
IdentityFile loadIdentity(const std::string& path, Identity& id, std::string& error);
bool saveIdentity(const std::string& path, const Identity& id);

// The identity held by a profile-area image (image byte order): the last version,
// hardware-version and barcode structs of its struct stack whose checksums are right. False
// when it holds no version struct.
bool identityFromImage(const std::string& image, Identity& id);

}  // namespace sim
