/*
 * Checks HEXBuffer's packing rules at start-up: bytes and groups of bits are appended least
 * significant bit first, every fourth byte position (indices 3, 7 and so on) holds a zero that the
 * buffer inserts itself, endStruct fills the open group of three with 0xFF, and sumBytesStruct
 * adds the bytes appended since the last endStruct. Each helper builds a fresh buffer and checks
 * size() and getByte() after each step.
 */
#include <QByteArray>
#include <cstdio>

#include "HEXGeneratorParser/hexbuffer.h"
#include "IntelHexFile/fatalcheck.h"
#include "app/selfcheck/unittests.h"

namespace UnitTests {

namespace {
const char source[] = "UnitTests/HEXBufferTests";
#define CHECK(condition) VANTOREL_FATAL_CHECK(condition, source)
using HEXGeneratorParser::HEXBuffer;

// Seven bytes occupy nine positions: 120, 200 and 10, then a zero at index 3, then 20, 30 and 40,
// a zero at index 7, and 50.
void byteAppends() {
    HEXBuffer hexBuffer(50);
    CHECK(hexBuffer.size() == 0);
    hexBuffer.appendByte(120);
    CHECK(hexBuffer.size() == 1);
    CHECK(hexBuffer.getByte(0) == 120);
    hexBuffer.appendByte(200);
    CHECK(hexBuffer.size() == 2);
    CHECK(hexBuffer.getByte(0) == 120);
    CHECK(hexBuffer.getByte(1) == 200);
    hexBuffer.appendByte(10);
    hexBuffer.appendByte(20);
    hexBuffer.appendByte(30);
    hexBuffer.appendByte(40);
    hexBuffer.appendByte(50);
    CHECK(hexBuffer.size() == 9);
    CHECK(hexBuffer.getByte(0) == 120);
    CHECK(hexBuffer.getByte(1) == 200);
    CHECK(hexBuffer.getByte(2) == 10);
    CHECK(hexBuffer.getByte(3) == 0);
    CHECK(hexBuffer.getByte(4) == 20);
    CHECK(hexBuffer.getByte(5) == 30);
    CHECK(hexBuffer.getByte(6) == 40);
    CHECK(hexBuffer.getByte(7) == 0);
    CHECK(hexBuffer.getByte(8) == 50);
}

// appendBytes follows the same layout as single appends: the fourth data byte, 70, lands at index
// 4 after the zero at index 3, and an empty array adds nothing.
void arrayAppends() {
    HEXBuffer testBuffer(50);
    CHECK(testBuffer.size() == 0);
    testBuffer.appendBytes(QByteArray());
    CHECK(testBuffer.size() == 0);
    testBuffer.appendBytes(QByteArray(1, char(50)));
    CHECK(testBuffer.size() == 1);
    CHECK(testBuffer.getByte(0) == 50);
    testBuffer.appendBytes(QByteArray("\x0A\x14", 2));
    CHECK(testBuffer.size() == 3);
    CHECK(testBuffer.getByte(0) == 50);
    CHECK(testBuffer.getByte(1) == 10);
    CHECK(testBuffer.getByte(2) == 20);
    testBuffer.appendBytes(QByteArray(1, char(70)));
    CHECK(testBuffer.size() == 5);
    CHECK(testBuffer.getByte(0) == 50);
    CHECK(testBuffer.getByte(1) == 10);
    CHECK(testBuffer.getByte(2) == 20);
    CHECK(testBuffer.getByte(3) == 0);
    CHECK(testBuffer.getByte(4) == 70);
}

// Bits fill a byte from bit 0 upward: 1, 1, 0, 1 give 0b1011, the four zeros complete the byte
// without changing it, and the ninth bit opens byte 1, so the following 1 lands in its bit 1 as
// 0b10.
void bitAppends() {
    HEXBuffer bitBuffer(50);
    CHECK(bitBuffer.size() == 0);
    bitBuffer.appendBit(1);
    CHECK(bitBuffer.size() == 1);
    CHECK(bitBuffer.getByte(0) == 0b00000001);
    bitBuffer.appendBit(1);
    CHECK(bitBuffer.size() == 1);
    CHECK(bitBuffer.getByte(0) == 0b00000011);
    bitBuffer.appendBit(0);
    bitBuffer.appendBit(1);
    CHECK(bitBuffer.size() == 1);
    CHECK(bitBuffer.getByte(0) == 0b00001011);
    bitBuffer.appendBit(0);
    bitBuffer.appendBit(0);
    bitBuffer.appendBit(0);
    bitBuffer.appendBit(0);
    CHECK(bitBuffer.size() == 1);
    CHECK(bitBuffer.getByte(0) == 0b00001011);
    bitBuffer.appendBit(0);
    CHECK(bitBuffer.size() == 2);
    CHECK(bitBuffer.getByte(0) == 0b00001011);
    CHECK(bitBuffer.getByte(1) == 0);
    bitBuffer.appendBit(1);
    CHECK(bitBuffer.size() == 2);
    CHECK(bitBuffer.getByte(1) == 0b00000010);
}

// appendBits takes the lowest count bits of the array: one bit of 0xAA is 0, its next two bits
// (0b10) land at bits 1 and 2 to give 4, and five bits of 0xFE (0b11110) fill bits 3 to 7 to give
// 0b11110100. The 20 bits then take 0x0A and 0x14 whole, skip the zero at index 3 and leave the
// low nibble 0xD of 0xCD in byte 4.
void bitArrayAppends() {
    HEXBuffer bitsBuffer(50);
    CHECK(bitsBuffer.size() == 0);
    bitsBuffer.appendBytes(QByteArray());
    CHECK(bitsBuffer.size() == 0);
    bitsBuffer.appendBits(QByteArray(1, char(0xAA)), 1);
    CHECK(bitsBuffer.size() == 1);
    CHECK(bitsBuffer.getByte(0) == 0);
    bitsBuffer.appendBits(QByteArray(1, char(0xAA)), 2);
    CHECK(bitsBuffer.size() == 1);
    CHECK(bitsBuffer.getByte(0) == 0b00000100);
    bitsBuffer.appendBits(QByteArray(1, char(0xFE)), 5);
    CHECK(bitsBuffer.size() == 1);
    CHECK(bitsBuffer.getByte(0) == 0b11110100);
    bitsBuffer.appendBits(QByteArray("\x0A\x14\xCD", 3), 20);
    CHECK(bitsBuffer.size() == 5);
    CHECK(bitsBuffer.getByte(0) == 0b11110100);
    CHECK(bitsBuffer.getByte(1) == 10);
    CHECK(bitsBuffer.getByte(2) == 20);
    CHECK(bitsBuffer.getByte(3) == 0);
    CHECK(bitsBuffer.getByte(4) == 0b00001101);
}

// Three bits and then five fill byte 0 (0b11111010), so 0xAB goes to byte 1; after 0x40 at index
// 6, a single bit needs a new byte, which skips the zero at index 7 and makes the size 9.
void mixedAppends() {
    HEXBuffer mixedBuffer(50);
    mixedBuffer.appendBits(QByteArray(1, char(2)), 3);
    CHECK(mixedBuffer.size() == 1);
    CHECK(mixedBuffer.getByte(0) == 0b00000010);
    mixedBuffer.appendBits(QByteArray(1, char(0xFF)), 5);
    CHECK(mixedBuffer.size() == 1);
    CHECK(mixedBuffer.getByte(0) == 0b11111010);
    mixedBuffer.appendByte(0xAB);
    CHECK(mixedBuffer.size() == 2);
    CHECK(mixedBuffer.getByte(0) == 0b11111010);
    CHECK(mixedBuffer.getByte(1) == 0xAB);
    mixedBuffer.appendBytes(QByteArray("\x10\x20\x30\x40", 4));
    CHECK(mixedBuffer.size() == 7);
    CHECK(mixedBuffer.getByte(0) == 0b11111010);
    CHECK(mixedBuffer.getByte(1) == 0xAB);
    CHECK(mixedBuffer.getByte(2) == 0x10);
    CHECK(mixedBuffer.getByte(3) == 0);
    CHECK(mixedBuffer.getByte(4) == 0x20);
    CHECK(mixedBuffer.getByte(5) == 0x30);
    CHECK(mixedBuffer.getByte(6) == 0x40);
    mixedBuffer.appendBit(1);
    CHECK(mixedBuffer.size() == 9);
    CHECK(mixedBuffer.getByte(6) == 0x40);
    CHECK(mixedBuffer.getByte(7) == 0);
    CHECK(mixedBuffer.getByte(8) == 0b00000001);
}

// endStruct after three bytes adds no filler, because the group is already full; after one byte it
// fills indices 1 and 2 with 0xFF. Either way, the next byte follows the zero at index 3.
void structEnds() {
    HEXBuffer structBuffer(50);
    structBuffer.appendByte(0x10);
    structBuffer.appendByte(0x20);
    structBuffer.appendByte(0x30);
    structBuffer.endStruct();
    structBuffer.appendByte(0x40);
    CHECK(structBuffer.size() == 5);
    CHECK(structBuffer.getByte(0) == 0x10);
    CHECK(structBuffer.getByte(1) == 0x20);
    CHECK(structBuffer.getByte(2) == 0x30);
    CHECK(structBuffer.getByte(3) == 0);
    CHECK(structBuffer.getByte(4) == 0x40);

    HEXBuffer structBuffer2(50);
    structBuffer2.appendByte(0x10);
    structBuffer2.endStruct();
    structBuffer2.appendByte(0x20);
    CHECK(structBuffer2.size() == 5);
    CHECK(structBuffer2.getByte(0) == 0x10);
    CHECK(structBuffer2.getByte(1) == 0xFF);
    CHECK(structBuffer2.getByte(2) == 0xFF);
    CHECK(structBuffer2.getByte(3) == 0);
    CHECK(structBuffer2.getByte(4) == 0x20);
}

// Bits 1, 0, 1 add 5 to the 40 already counted, and 40 + 5 + 150 + 200 = 395 shows that the zero
// at index 3 adds nothing. After endStruct the count starts again without the 0xFF fillers: 33 +
// 44 + 55 = 132, then 123 + 231 = 354.
void structSums() {
    HEXBuffer sumBuffer(50);
    CHECK(sumBuffer.sumBytesStruct() == 0);
    sumBuffer.appendByte(40);
    CHECK(sumBuffer.sumBytesStruct() == 40);
    sumBuffer.appendBit(1);
    sumBuffer.appendBit(0);
    sumBuffer.appendBit(1);
    CHECK(sumBuffer.sumBytesStruct() == 45);
    for (int i = 0; i < 5; ++i) {
        sumBuffer.appendBit(0);
    }
    sumBuffer.appendByte(150);
    sumBuffer.appendByte(200);
    CHECK(sumBuffer.getByte(0) == 40);
    CHECK(sumBuffer.getByte(1) == 5);
    CHECK(sumBuffer.getByte(2) == 150);
    CHECK(sumBuffer.getByte(3) == 0);
    CHECK(sumBuffer.getByte(4) == 200);
    CHECK(sumBuffer.sumBytesStruct() == 395);
    sumBuffer.endStruct();
    CHECK(sumBuffer.getByte(4) == 200);
    CHECK(sumBuffer.getByte(5) == 0xFF);
    CHECK(sumBuffer.getByte(6) == 0xFF);
    sumBuffer.appendByte(33);
    sumBuffer.appendByte(44);
    sumBuffer.appendByte(55);
    CHECK(sumBuffer.sumBytesStruct() == 132);
    sumBuffer.endStruct();
    sumBuffer.appendByte(123);
    sumBuffer.appendByte(231);
    CHECK(sumBuffer.sumBytesStruct() == 354);
}
}  // namespace

// Each group starts from its own buffer, so no group depends on another one's result.
void runHEXBufferTests() {
    std::fputs("Running HEXBufferTests\n", stdout);
    std::fflush(stdout);
    byteAppends();
    arrayAppends();
    bitAppends();
    bitArrayAppends();
    mixedAppends();
    structEnds();
    structSums();
}

}  // namespace UnitTests
