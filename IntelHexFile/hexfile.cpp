/*
 * Turns a byte image into Intel HEX text and reads such text back into a flash image. Writing
 * emits an extended linear address record first, and again whenever a written block lies in
 * another 64 KiB page. It skips blocks that hold only the erased word and cuts the rest into data
 * records, each ending in its checksum. Reading skips to each ':', so line ends and other
 * characters between records are ignored. It checks every record's checksum and places data bytes
 * at the page from the last extended record plus the record's own address.
 */
#include "IntelHexFile/hexfile.h"

#include <QByteArray>
#include <QIODevice>
#include <cstdio>

namespace IntelHexFile {

namespace {

const char hexDigits[] = "0123456789ABCDEF";

// Upper nibble first, so 0xA5 becomes "A5".
void appendHexByte(QByteArray& line, unsigned value) {
    line.append(hexDigits[(value >> 4) & 0xF]);
    line.append(hexDigits[value & 0xF]);
}

// One record: count, 16-bit address, type and data, with its checksum and a line end.
QByteArray record(unsigned address, unsigned type, const unsigned char* data, int count) {
    QByteArray line;
    // The colon, four head pairs, the data pairs, the checksum pair and '\n' make 1 + 8 + 2*count
    // + 2 + 1 = 12 + 2*count bytes.
    line.reserve(12 + 2 * count);
    line.append(':');
    unsigned sum = 0;
    const unsigned head[4] = {unsigned(count) & 0xFF, (address >> 8) & 0xFF, address & 0xFF,
                              type & 0xFF};
    for (unsigned b : head) {
        appendHexByte(line, b);
        sum += b;
    }
    for (int i = 0; i < count; ++i) {
        appendHexByte(line, data[i]);
        sum += data[i];
    }
    // Two's complement of the byte sum, so all bytes of the record add to 0 mod 256: count 2,
    // address 0, type 4 and data 00 01 sum to 7, which gives F9.
    appendHexByte(line, (0x100 - (sum & 0xFF)) & 0xFF);
    line.append('\n');
    return line;
}

// upper is the top 16 bits of the byte address, sent big-endian under record address 0: for
// 0x00012345 the data is 00 01.
QByteArray extendedAddressRecord(unsigned upper) {
    const unsigned char data[2] = {static_cast<unsigned char>((upper >> 8) & 0xFF),
                                   static_cast<unsigned char>(upper & 0xFF)};
    return record(0, 4, data, 2);
}

bool writeAll(QIODevice& output, const QByteArray& bytes) {
    // A short write counts as a failure, the same as an error.
    return output.write(bytes) == bytes.size();
}

bool blockIsErased(const unsigned char* block, int blockSize, int wordSize, quint32 erasedValue) {
    // Only whole words are compared; a tail of the block shorter than wordSize is not checked.
    for (int w = 0; w + wordSize <= blockSize; w += wordSize) {
        quint32 word = 0;
        for (int k = 0; k < wordSize; ++k) {
            word = (word << 8) | block[w + k];
        }
        if (word != erasedValue) {
            return false;
        }
    }
    return true;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads one hexadecimal digit pair; false when a character is missing or not a digit.
bool readPair(QIODevice& input, unsigned& value) {
    char hi = 0;
    char lo = 0;
    if (!input.getChar(&hi) || !input.getChar(&lo)) {
        return false;
    }
    const int h = hexValue(hi);
    const int l = hexValue(lo);
    if (h < 0 || l < 0) {
        return false;
    }
    value = unsigned(h * 16 + l);
    return true;
}

struct Record {
    unsigned count = 0;
    unsigned address = 0;
    unsigned type = 0;
    // Set once the type pair has been read, so readHexFile can still accept an end record (type 1)
    // whose later bytes are broken.
    bool typeRead = false;
    unsigned char data[recordDataAreaSize] = {};
};

// Reads the next record. False when it is broken: a digit pair missing or not hexadecimal,
// more data bytes than the record area holds, or a checksum that does not add up.
bool readRecord(QIODevice& input, Record& rec) {
    char c = 0;
    // Everything before the next ':' is skipped, line ends included; end of input here means there
    // is no record.
    do {
        if (!input.getChar(&c)) {
            return false;
        }
    } while (c != ':');
    unsigned hi = 0;
    unsigned lo = 0;
    if (!readPair(input, rec.count) || !readPair(input, hi) || !readPair(input, lo)) {
        return false;
    }
    rec.address = (hi << 8) | lo;
    if (!readPair(input, rec.type)) {
        return false;
    }
    rec.typeRead = true;
    // Checked before any data byte is stored, so rec.data cannot be written past
    // recordDataAreaSize.
    if (rec.count > unsigned(recordDataAreaSize)) {
        std::printf("record of %u data bytes on line with address %x is too long\n", rec.count,
                    rec.address);
        return false;
    }
    // The head bytes start the sum; adding the checksum byte to it must give 0 in the low 8 bits.
    unsigned sum = rec.count + hi + lo + rec.type;
    for (unsigned i = 0; i < rec.count; ++i) {
        unsigned b = 0;
        if (!readPair(input, b)) {
            return false;
        }
        rec.data[i] = static_cast<unsigned char>(b);
        sum += b;
    }
    unsigned checksum = 0;
    if (!readPair(input, checksum)) {
        return false;
    }
    if (((sum + checksum) & 0xFF) != 0) {
        std::printf("input file checksum %x != %x on line with address %x\n", sum & 0xFF, checksum,
                    rec.address);
        return false;
    }
    return true;
}

}  // namespace

int writeHexFile(const unsigned char* data, int length, QIODevice& output, quint32 erasedValue,
                 int wordSize, int blockSize, int recordSize, quint32 startAddress) {
    // This first extended record is written even when length is 0 or every block is later skipped.
    unsigned upper = (startAddress >> 16) & 0xFFFF;
    if (!writeAll(output, extendedAddressRecord(upper))) {
        return -1;
    }
    if (length <= 0 || blockSize <= 0 || recordSize <= 0) {
        return 0;
    }
    for (int b = 0; b < length; b += blockSize) {
        if (blockIsErased(data + b, blockSize, wordSize, erasedValue)) {
            continue;
        }
        const quint32 blockAddress = startAddress + quint32(b);
        const unsigned blockUpper = (blockAddress >> 16) & 0xFFFF;
        // The page is checked once per block: a block at 0x1FF00 + 0x100 lies in page 2 after page
        // 1, so a new extended record goes out before its records.
        if (blockUpper != upper) {
            upper = blockUpper;
            if (!writeAll(output, extendedAddressRecord(upper))) {
                return -1;
            }
        }
        QByteArray lines;
        // When recordSize does not divide blockSize, the last record is shorter: a block of 64
        // with records of 24 gives 24, 24 and 16.
        for (int r = b; r < b + blockSize; r += recordSize) {
            const int count = qMin(recordSize, b + blockSize - r);
            // Only the low 16 bits go in the record; the page comes from the last extended record.
            lines += record((startAddress + quint32(r)) & 0xFFFF, 0, data + r, count);
        }
        if (!writeAll(output, lines)) {
            return -1;
        }
    }
    return 0;
}

int readHexFile(unsigned char* flashImage, QIODevice& input) {
    unsigned upper = 0;
    bool first = true;
    for (;;) {
        Record rec;
        const bool ok = readRecord(input, rec);
        // The first record must read cleanly and carry data; anything else is reported as a file
        // that failed to open.
        if (first) {
            first = false;
            if (!ok || rec.count == 0) {
                std::printf("Failed to open file!\n");
                return 0;
            }
        } else if (!ok) {
            // A broken record still ends the file cleanly when its type pair was read as 1.
            if (rec.typeRead && rec.type == 1) {
                return 1;
            }
            std::printf("\nNo end of file reached?\n");
            return 0;
        }
        switch (rec.type) {
            case 4:
                // Big-endian page from the first two data bytes. rec is fresh on each pass, so a
                // record with fewer bytes leaves the missing byte 0.
                upper = unsigned(rec.data[0]) * 256 + rec.data[1];
                break;
            case 0:
                for (unsigned i = 0; i < rec.count; ++i) {
                    // Computed in 64 bits so it cannot wrap: page 1, address 0x2000, byte 3 lands
                    // at 0x12003.
                    const quint64 index = quint64(upper) * 65536 + rec.address + i;
                    if (index >= quint64(flashImageSize)) {
                        std::printf("FLASH data range exceeded, %llx\n",
                                    static_cast<unsigned long long>(index));
                        // Leaves only this record's loop; later records are still read.
                        break;
                    }
                    flashImage[index] = rec.data[i];
                }
                break;
            case 1:
                return 1;
            // Records of any other type are checked and then ignored.
            default:
                break;
        }
    }
}

}  // namespace IntelHexFile
