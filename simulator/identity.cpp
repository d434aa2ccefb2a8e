#include "simulator/identity.h"

#include <cstdio>
#include <vector>

#include "simulator/common.h"

namespace sim {

namespace {

// Image bytes of each struct type as the charger lays it out (three data bytes and a zero
// byte a word); 0 for a type the charger does not know.
std::size_t structBytes(unsigned type) {
    switch (type) {
        case 3:   // page counter
        case 4:   // version
        case 16:  // hardware version
            return 4;
        case 5:  // device settings
            return 32;
        case 6:  // device statistics
            return 40;
        case 7:  // profile statistics
            return 28;
        case 8:  // Lithium
            return 60;
        case 9:  // Nickel
            return 68;
        case 10:  // Lead
            return 56;
        case 17:  // barcode
            return 12;
        default:
            return 0;
    }
}

// Data byte `index` of the struct that starts at image offset `at`.
unsigned dataByte(const std::string& image, std::size_t at, std::size_t index) {
    return static_cast<unsigned char>(image[at + index + index / 3]);
}

// The struct's data bytes up to its checksum (the last of them) add up to 0 modulo 256.
bool checksumRight(const std::string& image, std::size_t at, std::size_t dataBytes) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < dataBytes; ++i) {
        sum += dataByte(image, at, i);
    }
    return (sum & 0xFF) == 0;
}

std::string escapeBarcode(const std::string& text) {
    if (text == "none") {
        return "\\x6Eone";  // the text, not the missing barcode
    }
    std::string out;
    for (const char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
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
        if (i + 3 >= text.size() || text[i + 1] != 'x' ||
            !parseAddress("0x" + text.substr(i + 2, 2), value) || value == 0) {
            return false;
        }
        out += static_cast<char>(value);
        i += 3;
    }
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
    const bool first = id.variant == "fsv1";
    if (!versionGiven) {
        id.version = first ? 1 : 2;
    }
    if (!hardwareGiven) {
        id.hardware = first ? -1 : id.variant == "24v" ? 2 : id.variant == "72v" ? 5 : 1;
    }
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
    id = read;
    return IdentityFile::Read;
}

bool saveIdentity(const std::string& path, const Identity& id) {
    return writeFileAtomically(path, identityText(id));
}

bool identityFromImage(const std::string& image, Identity& id) {
    bool version = false;
    Identity found;
    found.hardware = -1;
    found.hasBarcode = false;
    found.barcode.clear();
    std::size_t at = 0;
    while (at + 4 <= image.size()) {
        const unsigned type = static_cast<unsigned char>(image[at]);
        const std::size_t size = structBytes(type);
        if (size == 0 || at + size > image.size()) {
            break;  // the end of the stack (255), or a struct the charger does not know
        }
        if ((type == 4 || type == 16 || type == 17) &&
            checksumRight(image, at, type == 17 ? 7 : 3)) {
            if (type == 4) {
                found.version = static_cast<int>(dataByte(image, at, 1));
                version = true;
            } else if (type == 16) {
                found.hardware = static_cast<int>(dataByte(image, at, 1));
            } else {
                found.hasBarcode = true;
                found.barcode.clear();
                for (std::size_t i = 1; i <= 5; ++i) {
                    const unsigned b = dataByte(image, at, i);
                    if (b == 0) {
                        break;
                    }
                    found.barcode += static_cast<char>(b);
                }
            }
        }
        at += size;
    }
    if (!version) {
        return false;
    }
    found.variant = variantFor(found.version, found.hardware);
    id = found;
    return true;
}

}  // namespace sim
