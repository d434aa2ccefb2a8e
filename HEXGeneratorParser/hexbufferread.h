#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

namespace HEXGeneratorParser {

// Reader twin of HEXBuffer: walks an image in the charger's word layout, skipping the zero
// byte of every 4-byte group. The image is borrowed, never owned. Reads are bounded by the
// size given: bytes past the end read as erased flash (0xFF) and mark the reader as overrun.
class HexBufferRead : public QObject {
    Q_OBJECT
public:
    HexBufferRead(const unsigned char* data, int size, QObject* parent = nullptr);

    bool readBit();
    // n bits into ceil(n/8) bytes, least significant bit first; unused high bits are 0.
    QByteArray readBits(int n);
    unsigned char readByte();
    // getNumBytes(type) bytes, little-endian, sign-extended for signed types. An unsigned
    // 8-byte value above the signed range is returned as the largest signed value; use
    // readUnsignedNumber for those.
    qint64 readNumber(const QString& cType);
    // getNumBytes(type) bytes, little-endian, without sign extension.
    quint64 readUnsignedNumber(const QString& cType);
    // n data bytes; the text before the first zero byte (all n when none), as UTF-8.
    QString readString(int n);
    // Moves to the start of the next group and starts a struct there.
    void endStruct();
    // Sum of the bytes from the start of the current struct up to the position.
    int sumBytesStruct() const;

    int getPosition() const { return m_position; }
    int getBitIndex() const { return m_bitIndex; }
    // Whether a read went past the end of the image.
    bool isOverrun() const { return m_overrun; }
    bool atEnd() const { return m_position >= m_size; }

private:
    unsigned char byteAt(int index) const;
    void advance();
    quint64 readRaw(int numBytes);

    const unsigned char* m_data;
    int m_size;
    int m_position = 0;
    int m_bitIndex = 0;
    int m_structStart = 0;
    bool m_overrun = false;
};

}  // namespace HEXGeneratorParser
