/*
 * Builds the profile image in memory and writes it out as an Intel HEX file. appendByte inserts
 * each group's zero byte just before the fourth data byte, appendBit opens a new byte and sets
 * bits in it, and endStruct closes the group and marks where the next struct's sum starts.
 * writeToHEXFile pads a copy with erased groups and reverses each group's data bytes before
 * formatting it.
 */
#include "HEXGeneratorParser/hexbuffer.h"

#include <QBuffer>
#include <vector>

#include "HEXGeneratorParser/hexutility.h"
#include "IntelHexFile/fatalcheck.h"
#include "IntelHexFile/hexfile.h"
#include "app/common/safefile.h"

namespace HEXGeneratorParser {

namespace {
const char source[] = "HEXGeneratorParser/hexbuffer";
constexpr int blockSize = 256;
constexpr int recordSize = 16;
constexpr int wordSize = 4;
// Taken from the most significant byte down, this is the erased group FF FF FF 00.
constexpr quint32 erasedWord = 0xFFFFFF00u;
}  // namespace

HEXBuffer::HEXBuffer(int capacity, QObject* parent) : QObject(parent) {
    m_data.reserve(qMax(0, capacity) + 1);
}

void HEXBuffer::appendByte(unsigned char byte) {
    // Bytes may go in only when no bit byte is partly filled; 7 is also the start value.
    VANTOREL_FATAL_CHECK(m_lastBitAdded == 7, source);
    // m_groupPosition is the slot of the last byte, -1 when empty: after A B C it is 2, so D comes
    // out as A B C 0 D and the slot wraps to 0.
    if (m_groupPosition == 2) {
        m_data.append('\0');
        m_groupPosition = 3;
    }
    m_data.append(static_cast<char>(byte));
    m_groupPosition = (m_groupPosition + 1) % 4;
}

void HEXBuffer::appendBytes(const QByteArray& bytes) {
    for (char b : bytes) {
        appendByte(static_cast<unsigned char>(b));
    }
}

void HEXBuffer::appendBit(bool bit) {
    if (m_lastBitAdded == 7) {
        // The -1 makes the increment below land on bit 0 of the new byte.
        appendByte(0);
        m_lastBitAdded = -1;
    }
    m_lastBitAdded = (m_lastBitAdded + 1) % 8;
    // appendByte always ends on a data byte, so this is the byte being filled, never a group's
    // zero byte.
    char& last = m_data.data()[m_data.size() - 1];
    const unsigned char mask = static_cast<unsigned char>(1u << m_lastBitAdded);
    unsigned char value = static_cast<unsigned char>(last);
    value = bit ? (value | mask) : (value & ~mask);
    last = static_cast<char>(value);
}

void HEXBuffer::appendBits(const QByteArray& bits, int numBits) {
    for (int i = 0; i < numBits; ++i) {
        const int byteIndex = i / 8;
        const bool bit = byteIndex < bits.size() &&
                         ((static_cast<unsigned char>(bits.at(byteIndex)) >> (i % 8)) & 1u);
        appendBit(bit);
    }
}

void HEXBuffer::endStruct() {
    const int p = m_groupPosition;
    // With p the slot of the last byte: p=0 adds FF FF 0, p=2 only 0, p=3 (a second endStruct in a
    // row) nothing, p=-1 a whole FF FF FF 0 group.
    for (int i = 0; i < 2 - p; ++i) {
        m_data.append(static_cast<char>(0xFF));
    }
    if (p != 3) {
        m_data.append('\0');
    }
    // Slot 3 makes the next appendByte start a new group at slot 0 without adding a zero byte.
    m_groupPosition = 3;
    m_structStart = m_data.size();
}

int HEXBuffer::sumBytesStruct() const {
    int sum = 0;
    for (int i = m_structStart; i < m_data.size(); ++i) {
        sum += static_cast<unsigned char>(m_data.at(i));
    }
    return sum;
}

bool HEXBuffer::writeToHEXFile(const QString& fileName, int profileStartAddress) const {
    const int len = m_data.size();
    // Always adds a whole block beyond len rounded down: 300 bytes give 512, 256 give 512, none
    // give 256.
    const int padded = (len / blockSize) * blockSize + blockSize;
    std::vector<unsigned char> work(static_cast<size_t>(padded));
    for (int i = 0; i < padded; ++i) {
        work[size_t(i)] = static_cast<unsigned char>((erasedWord >> (8 * (3 - i % 4))) & 0xFF);
    }
    for (int i = 0; i < len; ++i) {
        work[size_t(i)] = static_cast<unsigned char>(m_data.at(i));
    }
    // Exchanging bytes 0 and 2 turns each group A B C 0 into C B A 0.
    HexUtility::swapWordBytes(work.data(), padded);

    // Built in memory, then written to a temporary file that replaces the target only when
    // everything was written; a link standing under the target's name is not written.
    QBuffer image;
    if (!image.open(QIODevice::WriteOnly | QIODevice::Text)) {
        return false;
    }
    const quint32 start = 2u * static_cast<quint32>(profileStartAddress);
    if (IntelHexFile::writeHexFile(work.data(), len, image, erasedWord, wordSize, blockSize,
                                   recordSize, start) != 0) {
        return false;
    }
    const QByteArray endRecord(":00000001FF\n");
    if (image.write(endRecord) != endRecord.size()) {
        return false;
    }
    image.close();
    return SafeFile::writeFile(fileName, image.data()).ok;
}

}  // namespace HEXGeneratorParser
