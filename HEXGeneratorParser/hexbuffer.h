#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace HEXGeneratorParser {

// Append-only writer of a profile-area image in the charger's word layout: every 4-byte
// group holds three data bytes and a zero byte. Bits fill each byte from bit 0 upward.
// Tracks where the current struct began so that its bytes can be summed for the checksum.
class HEXBuffer : public QObject {
    Q_OBJECT
public:
    // `capacity` only reserves memory; appends beyond it still succeed.
    explicit HEXBuffer(int capacity, QObject* parent = nullptr);

    void appendByte(unsigned char byte);
    void appendBytes(const QByteArray& bytes);
    void appendBit(bool bit);
    // Appends the first `numBits` bits of `bits`: bit i is bit (i mod 8) of byte (i div 8).
    // Bits beyond the end of the array are 0.
    void appendBits(const QByteArray& bits, int numBits);
    // Fills the current group (unused data bytes 0xFF, fourth byte 0) and starts a struct.
    void endStruct();
    // Sum of the bytes from the start of the current struct, each 0 to 255.
    int sumBytesStruct() const;

    int size() const { return m_data.size(); }
    unsigned char getByte(int index) const { return static_cast<unsigned char>(m_data.at(index)); }
    const QByteArray& data() const { return m_data; }

    // Writes the image as an Intel HEX file at byte address 2 x profileStartAddress. True only
    // when the whole file reached the disk; on failure an existing file of that name is left
    // as it was and no partial file is left behind.
    bool writeToHEXFile(const QString& fileName, int profileStartAddress) const;

private:
    QByteArray m_data;
    int m_groupPosition = -1;
    int m_lastBitAdded = 7;
    int m_structStart = 0;
};

}  // namespace HEXGeneratorParser
