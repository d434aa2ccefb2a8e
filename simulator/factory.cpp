/*
 * Builds a simulated charger's factory profile area and performs its reset. resetCharger takes the
 * port lock and reads the flash, or starts from an erased one. It swaps the profile area into
 * image byte order and keeps it if it starts with a valid page counter. Otherwise it loads or
 * creates the identity, builds the factory area from the variant's template plus identity structs,
 * swaps it back and writes the whole flash. holdsPageCount and factoryArea both work in image
 * order, which is why swapWords brackets them.
 */
#include "simulator/factory.h"

#include "simulator/area.h"
#include "simulator/files.h"
#include "simulator/flash.h"
#include "simulator/ports.h"

namespace sim {

namespace {

// A struct of one word: its type, one value and the checksum, then the zero byte.
std::string oneWordStruct(unsigned type, unsigned value) {
    // The checksum makes type, value and checksum add to zero modulo 256. For example, type 0x10
    // and value 5 give 0xEB, since 0x10 + 0x05 + 0xEB = 0x100. The value byte is the low byte of
    // `value`, matching the `& 0xFF` here.
    const unsigned checksum = (0x100 - ((type + value) & 0xFF)) & 0xFF;
    return std::string{static_cast<char>(type), static_cast<char>(value),
                       static_cast<char>(checksum), '\0'};
}

// The barcode struct: type 17, five text bytes (zero-filled), the checksum, in three words
// whose unused data bytes are 0xFF.
std::string barcodeStruct(const std::string& text) {
    unsigned char data[7] = {kBarcode, 0, 0, 0, 0, 0, 0};
    unsigned sum = kBarcode;
    // Text past five bytes is dropped; shorter text leaves zero bytes, which add nothing to the
    // sum.
    for (std::size_t i = 0; i < 5 && i < text.size(); ++i) {
        data[1 + i] = static_cast<unsigned char>(text[i]);
        sum += data[1 + i];
    }
    data[6] = static_cast<unsigned char>((0x100 - (sum & 0xFF)) & 0xFF);
    std::string out;
    // The nine data bytes are laid out three per word, each word closed by a zero byte, giving 12
    // bytes. Bytes 7 and 8 are 0xFF and are outside the checksum.
    for (std::size_t i = 0; i < 9; ++i) {
        out += static_cast<char>(i < 7 ? data[i] : 0xFF);
        if (i % 3 == 2) {
            out += '\0';
        }
    }
    return out;
}

}  // namespace

bool holdsPageCount(const std::string& image) {
    const std::vector<AreaStruct> stack = structStack(image);
    return !stack.empty() && stack.front().type == kPageCounter &&
           checksumRight(image, stack.front());
}

bool factoryArea(const Identity& id, std::string& image) {
    std::string part;
    const std::size_t counter = structBytes(kPageCounter);  // the template's first struct
    // The template must hold at least the page counter and be whole 4-byte words, so every later
    // piece stays word-aligned.
    if (!factoryTemplate(id.variant, part) || part.size() < counter || part.size() % 4 != 0) {
        return false;
    }
    // The version struct goes straight after the page counter, inside the template; hardware and
    // barcode structs follow the template.
    image = part.substr(0, counter) + oneWordStruct(kVersion, static_cast<unsigned>(id.version)) +
            part.substr(counter);
    if (id.hardware >= 0) {
        image += oneWordStruct(kHardwareVersion, static_cast<unsigned>(id.hardware));
    }
    if (id.hasBarcode) {
        image += barcodeStruct(id.barcode);
    }
    // An identity that makes the area too large fails rather than being cut short.
    if (image.size() > kAreaBytes) {
        return false;
    }
    // Every piece added is a multiple of four bytes, so padding with erased words lands on
    // kAreaBytes exactly.
    while (image.size() < kAreaBytes) {
        image.append(reinterpret_cast<const char*>(kErased), 4);
    }
    return true;
}

ResetResult resetCharger(const std::string& flashPath, int waitMs, std::string& message) {
    PortLock lock(flashPath, waitMs);
    // Without the lock nothing is read or written.
    if (!lock.locked()) {
        message = "the port stayed busy; nothing was reset";
        return ResetResult::Failed;
    }
    std::string flash;
    // A missing flash file becomes a fresh erased flash, so the first reset of a new charger
    // creates the file.
    if (!readFile(flashPath, flash)) {
        flash = erasedFlash(kNewFlashBytes);
    }
    if (flash.size() < kAreaOffset + kAreaBytes) {
        message = "the flash " + flashPath + " does not hold the profile area";
        return ResetResult::Failed;
    }
    std::string image = flash.substr(kAreaOffset, kAreaBytes);
    // The area is swapped into image byte order, which holdsPageCount and factoryArea read.
    swapWords(image);
    if (holdsPageCount(image)) {
        message = "the profile area holds a page count and is left as it is";
        return ResetResult::Kept;
    }
    Identity id;
    std::string error;
    const std::string idPath = identityPath(flashPath);
    // Only a readable identity or a newly saved default one lets the rebuild go on; an unreadable
    // identity file stops the reset.
    switch (loadIdentity(idPath, id, error)) {
        case IdentityFile::Read:
            break;
        case IdentityFile::Missing:
            // A charger that was never told who it is keeps the default identity from now on.
            if (!saveIdentity(idPath, id)) {
                message = "the identity " + idPath + " could not be written";
                return ResetResult::Failed;
            }
            break;
        case IdentityFile::Bad:
            message = "the identity " + idPath + " cannot be read: " + error;
            return ResetResult::Failed;
    }
    if (!factoryArea(id, image)) {
        message = "no factory area for the variant " + id.variant;
        return ResetResult::Failed;
    }
    // The area is swapped back to flash order before it is spliced in, so only its kAreaBytes
    // bytes at kAreaOffset change.
    swapWords(image);
    flash.replace(kAreaOffset, kAreaBytes, image);
    if (!writeFileAtomically(flashPath, flash)) {
        message = "the flash " + flashPath + " could not be written";
        return ResetResult::Failed;
    }
    message = "the profile area was rebuilt as the factory area of a " + id.variant + " charger";
    return ResetResult::Rebuilt;
}

}  // namespace sim
