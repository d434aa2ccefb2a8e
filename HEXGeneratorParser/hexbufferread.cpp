/*
 * Reads values back out of an image laid out in groups of three data bytes and a zero byte,
 * undoing what HEXBuffer writes. Every read moves one shared position: a bit read steps to the
 * next byte after bit 7, and each step skips the group's zero slot. endStruct aligns to the next
 * group and marks where sumBytesStruct starts, so a struct's sum covers that mark up to the
 * position.
 */
#include "HEXGeneratorParser/hexbufferread.h"

#include <cstring>
#include <limits>

#include "HEXGeneratorParser/hexutility.h"
#include "IntelHexFile/fatalcheck.h"

namespace HEXGeneratorParser {

namespace {
const char source[] = "HEXGeneratorParser/hexbufferread";
}

HexBufferRead::HexBufferRead(const unsigned char* data, int size, QObject* parent)
    : QObject(parent), m_data(data), m_size(qMax(0, size)) {}

unsigned char HexBufferRead::byteAt(int index) const {
    if (index < 0 || index >= m_size) {
        return 0xFF;
    }
    return m_data[index];
}

void HexBufferRead::advance() {
    // From slot 2 the step jumps the zero byte: positions run 0, 1, 2, 4, 5, 6, 8.
    m_position += (m_position % 4 == 2) ? 2 : 1;
}

bool HexBufferRead::readBit() {
    // The read still goes ahead and gives 0xFF; only the flag records the overrun.
    if (m_position >= m_size) {
        m_overrun = true;
    }
    const bool bit = (byteAt(m_position) >> m_bitIndex) & 1u;
    m_bitIndex = (m_bitIndex + 1) % 8;
    if (m_bitIndex == 0) {
        advance();
    }
    return bit;
}

QByteArray HexBufferRead::readBits(int n) {
    if (n <= 0) {
        return QByteArray();
    }
    QByteArray bytes((n + 7) / 8, '\0');
    for (int i = 0; i < n; ++i) {
        if (readBit()) {
            bytes[i / 8] =
                static_cast<char>(static_cast<unsigned char>(bytes.at(i / 8)) | (1u << (i % 8)));
        }
    }
    return bytes;
}

unsigned char HexBufferRead::readByte() {
    // A partly read bit byte must be closed first, by endStruct.
    VANTOREL_FATAL_CHECK(m_bitIndex == 0, source);
    if (m_position >= m_size) {
        m_overrun = true;
    }
    const unsigned char b = byteAt(m_position);
    advance();
    return b;
}

quint64 HexBufferRead::readRaw(int numBytes) {
    quint64 value = 0;
    // Never more than eight bytes are read, so the position moves at most eight data bytes.
    for (int i = 0; i < numBytes && i < 8; ++i) {
        value |= quint64(readByte()) << (8 * i);
    }
    return value;
}

qint64 HexBufferRead::readNumber(const QString& cType) {
    const int n = HexUtility::getNumBytes(cType);
    VANTOREL_FATAL_CHECK(n != 0, source);
    quint64 raw = readRaw(n);
    if (HexUtility::signedOrUnsigned(cType) == HexUtility::signedType) {
        // For n = 2 and raw 0xFF38, bit 15 is set, so the upper bytes fill with FF and the value
        // is -200.
        if (n < 8 && (raw >> (8 * n - 1)) & 1u) {
            raw |= ~quint64(0) << (8 * n);
        }
        qint64 value = 0;
        std::memcpy(&value, &raw, sizeof value);
        return value;
    }
    if (raw > quint64(std::numeric_limits<qint64>::max())) {
        return std::numeric_limits<qint64>::max();
    }
    return qint64(raw);
}

quint64 HexBufferRead::readUnsignedNumber(const QString& cType) {
    const int n = HexUtility::getNumBytes(cType);
    VANTOREL_FATAL_CHECK(n != 0, source);
    return readRaw(n);
}

QString HexBufferRead::readString(int n) {
    QByteArray bytes;
    bool ended = false;
    for (int i = 0; i < n; ++i) {
        const unsigned char b = readByte();
        // Bytes after the terminator are still read, so the position always moves n data bytes.
        if (b == 0) {
            ended = true;
        }
        if (!ended) {
            bytes.append(static_cast<char>(b));
        }
    }
    return QString::fromUtf8(bytes);
}

void HexBufferRead::endStruct() {
    if (m_bitIndex != 0) {
        m_bitIndex = 0;
        advance();
    }
    // Rounds up to a group start: position 1 becomes 4, 4 stays 4.
    m_position = (m_position + 3) / 4 * 4;
    m_structStart = m_position;
}

int HexBufferRead::sumBytesStruct() const {
    int sum = 0;
    for (int i = m_structStart; i < m_position; ++i) {
        sum += byteAt(i);
    }
    return sum;
}

}  // namespace HEXGeneratorParser
