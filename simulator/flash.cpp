/*
 * The simulated flash and the four uploader operations on it. The flash is a byte string in which
 * each 4-byte group is one word: three data bytes and a phantom fourth byte that stays zero.
 * Uploader addresses count two per word, so a byte offset is twice an address. read, erase, write
 * and firmware each change the in-memory flash, save it whole, print progress through out.say and
 * return an Exit code. Programming only clears bits, so writing over data that was not erased is
 * detected. Fault fields change outputs along the way.
 */
#include "simulator/flash.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "simulator/area.h"
#include "simulator/exits.h"
#include "simulator/files.h"
#include "simulator/hexrecords.h"
#include "simulator/identity.h"
#include "simulator/parsing.h"

namespace sim {

// The erased pattern of one word: three 0xFF data bytes and a zero phantom byte.
const std::uint8_t kErased[4] = {0xFF, 0xFF, 0xFF, 0x00};

bool isPhantom(std::uint32_t byteAddress) {
    // Byte offset 3 of each word is phantom; for example 0x1B is phantom, while 0x1A is not.
    return byteAddress % 4 == 3;
}

std::string erasedFlash(std::uint32_t bytes) {
    std::string flash(bytes, '\0');
    for (std::uint32_t i = 0; i < bytes; ++i) {
        // A size that is not a multiple of four ends in a partial word.
        flash[i] = static_cast<char>(kErased[i % 4]);
    }
    return flash;
}

bool Run::saveFlash() {
    return writeFileAtomically(flashPath, flash);
}

bool Run::rangeOk(std::uint32_t start, std::uint32_t end) const {
    // The range is end-exclusive, with even bounds because each word spans two address units. For
    // example, 0x9C00 to 0xA000 passes with a flashEnd of 0xA000, while 0x9C01 fails.
    return start < end && start % 2 == 0 && end % 2 == 0 && end <= device.flashEnd;
}

void Run::eraseRange(std::uint32_t start, std::uint32_t end) {
    // Addresses are doubled into byte offsets: 0x9C00 to 0xA000 covers bytes 0x13800 to 0x14000,
    // which is 0x800 bytes or 512 words. Phantom bytes are reset to zero.
    for (std::uint32_t b = 2 * start; b < 2 * end; ++b) {
        flash[b] = static_cast<char>(kErased[b % 4]);
    }
}

long Run::program(const std::map<std::uint32_t, std::uint8_t>& bytes) {
    long firstBad = -1;
    for (const auto& [address, value] : bytes) {
        if (isPhantom(address)) {
            continue;
        }
        // ANDing models flash that can only clear bits. For example, a cell holding 0x0F asked for
        // 0xF0 becomes 0x00, which differs, so that byte fails. Later bytes are still programmed.
        const std::uint8_t now = static_cast<std::uint8_t>(flash[address]) & value;
        flash[address] = static_cast<char>(now);
        if (now != value && firstBad < 0) {
            firstBad = static_cast<long>(address);
        }
    }
    // The map is ordered, so this is the lowest failing byte offset, or -1 when every byte landed.
    return firstBad;
}

bool Run::loadHex(const std::string& path, std::map<std::uint32_t, std::uint8_t>& bytes,
                  std::vector<std::vector<std::uint32_t>>* records) {
    std::string text;
    if (!readFile(path, text)) {
        out.say("Error: failed to find input file " + path + "\n");
        return false;
    }
    const HexParseResult parsed = parseHex(text);
    if (!parsed.ok) {
        out.say("Error: bad hex file " + path + ", " + parsed.error + "\n");
        return false;
    }
    for (const auto& entry : parsed.bytes) {
        // Every byte offset is checked against the flash size before `bytes` is assigned, so on
        // failure the caller's map is untouched.
        if (entry.first >= flash.size()) {
            out.say("Error: hex file address " + hex4(entry.first) + " is outside the flash\n");
            return false;
        }
    }
    bytes = parsed.bytes;
    if (records != nullptr) {
        *records = parsed.dataRecords;
    }
    return true;
}

int Run::read() {
    if (!rangeOk(cmd.start, cmd.end)) {
        out.say("Error: bad read range\n");
        return kUsageError;
    }
    out.say("Reading " + hex4(cmd.start) + " to " + hex4(cmd.end) + " into " + cmd.file + "\n");
    // The slice runs from byte offset 2 × start to 2 × end, and hexText is given the byte offset
    // as the first address.
    const std::vector<std::uint8_t> bytes(flash.begin() + 2 * cmd.start,
                                          flash.begin() + 2 * cmd.end);
    std::string text = hexText(2 * cmd.start, bytes);
    if (faults.corrupt) {
        // Spoil the checksum of the third record.
        std::size_t pos = 0;
        // Skipping three line ends reaches the start of the fourth line. Its last character before
        // the newline is flipped between '0' and another digit.
        for (int i = 0; i < 3; ++i) {
            pos = text.find('\n', pos) + 1;
        }
        const std::size_t eol = text.find('\n', pos);
        char& digit = text[eol - 1];
        digit = digit == '0' ? '1' : '0';
    }
    if (faults.truncated) {
        // Truncation keeps half the text plus seven characters, which usually cuts a record
        // mid-line.
        text.resize(text.size() / 2 + 7);
    }
    // With noFile the run still reports success but writes no file.
    if (!faults.noFile) {
        std::ofstream file(cmd.file, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) {
            out.say("Error: could not write " + cmd.file + "\n");
            return kWriteError;
        }
    }
    // Four bytes make one word, so 0x9C00 to 0xA000 reports 512 words.
    out.say("Read " + std::to_string(bytes.size() / 4) + " words\nDone\n");
    return kOk;
}

int Run::erase() {
    const std::uint32_t row = device.rowSize;
    // Both bounds must be multiples of the row size. For example, with 0x400-word rows, 0x9C00 to
    // 0xA000 covers rows 39 through 39.
    if (!rangeOk(cmd.start, cmd.end) || cmd.start % row != 0 || cmd.end % row != 0) {
        out.say("Error: erase range must cover whole rows of " + hex4(row) + " words\n");
        return kUsageError;
    }
    out.say("Erasing " + hex4(cmd.start) + " to " + hex4(cmd.end) + "\n");
    eraseRange(cmd.start, cmd.end);
    if (!saveFlash()) {
        out.say("Error: simulated flash could not be saved\n");
        return kStateError;
    }
    out.say("Erase done\n");
    return kOk;
}

int Run::write() {
    std::map<std::uint32_t, std::uint8_t> bytes;
    std::vector<std::vector<std::uint32_t>> records;
    out.say("Writing " + cmd.file + "\n");
    if (!loadHex(cmd.file, bytes, &records)) {
        return kInputFileError;
    }
    // This copy is taken before any fault changes a byte, so adoptIdentity sees the file's own
    // bytes.
    const std::map<std::uint32_t, std::uint8_t> image = bytes;
    if (faults.flipRecord > 0 && std::size_t(faults.flipRecord) <= records.size()) {
        // One byte arrives changed: the first data byte of the Nth data record. The run goes
        // on as if the file had held it.
        for (const std::uint32_t address : records[std::size_t(faults.flipRecord) - 1]) {
            if (!isPhantom(address)) {
                // Only the lowest bit of the record's first non-phantom byte is flipped.
                bytes[address] ^= 0x01;
                break;
            }
        }
    }
    if (faults.cutAfter >= 0) {
        // The link drops after the first records: they are in the flash, the rest of the
        // file never arrives.
        std::map<std::uint32_t, std::uint8_t> part;
        // A cutAfter beyond the record count keeps every record but still reports the lost
        // connection.
        const std::size_t kept = std::min(records.size(), std::size_t(faults.cutAfter));
        for (std::size_t r = 0; r < kept; ++r) {
            for (const std::uint32_t address : records[r]) {
                // Values come from `bytes`, so a flipped byte in a kept record is programmed
                // flipped.
                part[address] = bytes[address];
            }
        }
        program(part);
        if (!saveFlash()) {
            out.say("Error: simulated flash could not be saved\n");
            return kStateError;
        }
        out.say("Error: connection lost after " + std::to_string(kept) + " of " +
                std::to_string(records.size()) + " records\n");
        return kWriteError;
    }
    // Every byte is programmed and the flash saved before a failure is reported, so the file keeps
    // the partial result.
    const long bad = program(bytes);
    if (!saveFlash()) {
        out.say("Error: simulated flash could not be saved\n");
        return kStateError;
    }
    if (bad >= 0) {
        // Halving turns the byte offset into an address: byte 0x13802 is reported as word 0x9C01.
        out.say("Error: Flash Write failed at word " + hex4(static_cast<unsigned>(bad / 2)) +
                ": the word was not erased\n");
        return kWriteError;
    }
    out.say("Flash Write success\n");
    // The identity is adopted only after a fully successful write.
    adoptIdentity(image);
    return kOk;
}

void Run::adoptIdentity(const std::map<std::uint32_t, std::uint8_t>& written) {
    const std::string path = identityPath(flashPath);
    Identity id;
    std::string error;
    // An identity file that was read, or even one that is bad, is left alone; only a missing one
    // is filled in.
    if (loadIdentity(path, id, error) != IdentityFile::Missing) {
        return;
    }
    // The profile area as the file holds it (erased where it holds nothing), in image order.
    std::string area;
    // Bytes the file does not cover take the erased pattern. The area is then swapped into image
    // order for identityFromImage.
    for (std::uint32_t b = kAreaOffset; b < kAreaOffset + kAreaBytes; ++b) {
        const auto it = written.find(b);
        area += static_cast<char>(it != written.end() ? it->second : kErased[b % 4]);
    }
    swapWords(area);
    if (identityFromImage(area, id)) {
        saveIdentity(path, id);  // a charger that cannot keep it takes the next image's
    }
}

int Run::firmware() {
    std::map<std::uint32_t, std::uint8_t> image;
    std::string text;
    // The file is read first only to check that it exists; its contents are parsed after the
    // erase.
    if (!readFile(cmd.file, text)) {
        out.say("Error: failed to find input file " + cmd.file + "\n");
        return kInputFileError;
    }
    out.say("Erasing " + hex4(device.firmwareEraseStart) + " to " + hex4(device.firmwareEraseEnd) +
            "\n");
    // The erase is saved before loading, so a hex file that fails to load leaves the firmware
    // range erased in the saved flash.
    eraseRange(device.firmwareEraseStart, device.firmwareEraseEnd);
    if (!saveFlash()) {
        return kStateError;
    }
    out.say("All flash above bldr erased\n");
    out.say("Loading " + cmd.file + "\n");
    // The "loadfile" marker fails after the erase has been saved.
    if (faults.marker == "loadfile") {
        out.say("Error: failed to find input file " + cmd.file + "\n");
        return kInputFileError;
    }
    if (!loadHex(cmd.file, image)) {
        return kInputFileError;
    }
    out.say("hex file loaded, " + std::to_string(image.size()) + " bytes\n");
    // Programming happens before the progress lines. A stall therefore hangs before the programmed
    // flash is saved, and the saved file keeps only the erased range.
    const long bad = program(image);
    for (int percent = 10; percent <= 100; percent += 10) {
        char line[32];
        std::snprintf(line, sizeof line, "Writing %3d%%\n", percent);
        out.say(line);
        if (percent == faults.stallAt) {
            hangNow(out);  // the charger stopped answering mid-upload
        }
    }
    if (!saveFlash()) {
        return kStateError;
    }
    if (bad >= 0) {
        out.say("Error: Flash Write failed at word " + hex4(static_cast<unsigned>(bad / 2)) + "\n");
        return kWriteError;
    }
    out.say("Flash Write success\n");
    for (int percent = 10; percent <= 100; percent += 10) {
        char line[32];
        std::snprintf(line, sizeof line, "Verifying %3d%%\n", percent);
        out.say(line);
        // The "verify" marker fails at 50% without comparing any bytes.
        if (percent == 50 && faults.marker == "verify") {
            out.say(markerText("verify"));
            return kVerifyError;
        }
    }
    for (const auto& [address, value] : image) {
        if (!isPhantom(address) && static_cast<std::uint8_t>(flash[address]) != value) {
            // The byte offset is halved into the reported word address.
            out.say("Error: verify fail at word " + hex4(address / 2) + "\n");
            return kVerifyError;
        }
    }
    out.say("Verified Flash OK\n");
    return kOk;
}

}  // namespace sim
