/*
 * Keeps the simulated charger's identity as a text file and derives identities from images.
 * identityText and loadIdentity form a pair: the writer escapes barcode bytes so each value stays
 * one token, and the reader accepts only the four keys, checks each line, and replaces the
 * caller's Identity only when all four were present and valid. identityFromImage reads the
 * version, hardware-version and barcode structs of a profile-area image and picks the variant with
 * variantFor.
 */
#include "simulator/identity.h"

#include <cstdio>
#include <vector>

#include "simulator/area.h"
#include "simulator/files.h"
#include "simulator/parsing.h"

namespace sim {

namespace {

std::string escapeBarcode(const std::string& text) {
    // A barcode that spells none would read back as no barcode, so its first letter is written as
    // an escape.
    if (text == "none") {
        return "\\x6Eone";  // the text, not the missing barcode
    }
    std::string out;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        // Spaces, control bytes, bytes above '~' and the backslash itself become \xHH, so the
        // reader can treat every backslash as the start of an escape.
        if (b < 0x21 || b > 0x7E || b == '\\') {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

bool unescapeBarcode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        std::uint32_t value = 0;
        // An escape needs 'x' and two hex digits after the backslash; a decoded zero byte is
        // refused because a barcode holds no zero byte.
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            !parseAddress("0x" + text.substr(i + 2, 2), value) || value == 0) {
            return false;
        }
        out += static_cast<char>(value);
        // Skips 'x' and both digits; the loop's ++i passes the last one.
        i += 3;
    }
    // The five-byte limit counts decoded bytes, so the escape \x41\x42 counts as two.
    return out.size() <= 5;
}

}  // namespace

bool knownVariant(const std::string& variant) {
    return variant == "fsv1" || variant == "fsv2" || variant == "24v" || variant == "72v";
}

std::string variantFor(int version, int hardware) {
    if (version == 1) {
        return "fsv1";
    }
    switch (hardware) {
        case 2:
            return "24v";
        case 5:
            return "72v";
        default:
            return "fsv2";
    }
}

void takeVariantDefaults(Identity& id, bool versionGiven, bool hardwareGiven, bool barcodeGiven) {
    // Only "fsv1" counts as first generation. The defaults are version 1 and no hardware version
    // for it, and version 2 for the others, with hardware 2 for 24v, 5 for 72v and 1 otherwise.
    const bool first = id.variant == "fsv1";
    if (!versionGiven) {
        id.version = first ? 1 : 2;
    }
    if (!hardwareGiven) {
        id.hardware = first ? -1 : id.variant == "24v" ? 2 : id.variant == "72v" ? 5 : 1;
    }
    // Only a first-generation charger loses its barcode by default; other variants keep the
    // barcode already in id.
    if (!barcodeGiven && first) {
        id.hasBarcode = false;
        id.barcode.clear();
    }
}

std::string identityPath(const std::string& flashPath) {
    return flashPath + ".identity";
}

std::string identityText(const Identity& id) {
    std::string text = "# Identity of a simulated Vantorel charger\n";
    text += "variant=" + id.variant + "\n";
    text += "version=" + std::to_string(id.version) + "\n";
    text +=
        "hardware=" + (id.hardware < 0 ? std::string("none") : std::to_string(id.hardware)) + "\n";
    text += "barcode=" + (id.hasBarcode ? escapeBarcode(id.barcode) : std::string("none")) + "\n";
    return text;
}

IdentityFile loadIdentity(const std::string& path, Identity& id, std::string& error) {
    std::string text;
    if (!readFile(path, text)) {
        return IdentityFile::Missing;
    }
    Identity read;
    // One bit per key: 1 variant, 2 version, 4 hardware, 8 barcode; 15 means all four appeared. A
    // repeated key simply overwrites the earlier value.
    unsigned seen = 0;
    for (std::string line : split(text, '\n')) {
        while (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::size_t eq = line.find('=');
        const std::string key = line.substr(0, eq);
        // A line without '=' still picks its key by its whole text, but it then fails through ok.
        const std::string value = eq == std::string::npos ? std::string() : line.substr(eq + 1);
        bool ok = eq != std::string::npos;
        if (key == "variant") {
            ok = ok && knownVariant(value);
            read.variant = value;
            seen |= 1;
        } else if (key == "version") {
            ok = ok && parseByte(value, read.version);
            seen |= 2;
        } else if (key == "hardware") {
            // Reset first so that "none" gives -1 even after an earlier hardware line.
            read.hardware = -1;
            ok = ok && (value == "none" || parseByte(value, read.hardware));
            seen |= 4;
        } else if (key == "barcode") {
            read.hasBarcode = value != "none";
            ok = ok && (!read.hasBarcode || unescapeBarcode(value, read.barcode));
            if (!read.hasBarcode) {
                read.barcode.clear();
            }
            seen |= 8;
        } else {
            ok = false;
        }
        if (!ok) {
            error = "bad line \"" + line + "\"";
            return IdentityFile::Bad;
        }
    }
    if (seen != 15) {
        error = "variant, version, hardware and barcode must all be given";
        return IdentityFile::Bad;
    }
    // The caller's id changes only after the whole file passed, so a Bad or Missing result leaves
    // it as it was.
    id = read;
    return IdentityFile::Read;
}

bool saveIdentity(const std::string& path, const Identity& id) {
    return writeFileAtomically(path, identityText(id));
}

bool identityFromImage(const std::string& image, Identity& id) {
    bool version = false;
    Identity found;
    // Without those structs the image's identity has no hardware version and no barcode.
    found.hardware = -1;
    found.hasBarcode = false;
    found.barcode.clear();
    // Later structs with correct checksums overwrite earlier ones, so the last of each type wins;
    // structs with wrong checksums are skipped.
    for (const AreaStruct& s : structStack(image)) {
        if ((s.type == kVersion || s.type == kHardwareVersion || s.type == kBarcode) &&
            checksumRight(image, s)) {
            if (s.type == kVersion) {
                found.version = static_cast<int>(dataByte(image, s, 1));
                version = true;
            } else if (s.type == kHardwareVersion) {
                found.hardware = static_cast<int>(dataByte(image, s, 1));
            } else {
                found.hasBarcode = true;
                found.barcode.clear();
                // Barcode data bytes 1 to 5, ending at the first zero byte.
                for (std::size_t i = 1; i <= 5; ++i) {
                    const unsigned b = dataByte(image, s, i);
                    if (b == 0) {
                        break;
                    }
                    found.barcode += static_cast<char>(b);
                }
            }
        }
    }
    if (!version) {
        return false;
    }
    found.variant = variantFor(found.version, found.hardware);
    id = found;
    return true;
}

}  // namespace sim
