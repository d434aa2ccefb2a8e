/*
 * Checks WriteToHEX's conversions of booleans, strings and numbers into byte arrays at start-up.
 */
#include <QByteArray>
#include <cstdio>

#include "HEXGeneratorParser/writetohex.h"
#include "IntelHexFile/fatalcheck.h"
#include "app/selfcheck/unittests.h"

namespace UnitTests {

namespace {
const char source[] = "UnitTests/WriteToHEXTests";
#define CHECK(condition) VANTOREL_FATAL_CHECK(condition, source)
using HEXGeneratorParser::WriteToHEX;
}  // namespace

void runWriteToHEXTests() {
    std::fputs("Running WriteToHEX tests\n", stdout);
    std::fflush(stdout);

    const QByteArray resultTrue = WriteToHEX::booleanToBytes(true);
    CHECK(resultTrue.size() == 1);
    CHECK(resultTrue.at(0) == 1);
    const QByteArray resultFalse = WriteToHEX::booleanToBytes(false);
    CHECK(resultFalse.size() == 1);
    CHECK(resultFalse.at(0) == 0);

    // The second argument is the field length: the text is copied and the rest is filled with zero
    // bytes, so "hello" in 6 ends with one zero and an empty text in 4 is all zeros.
    const QByteArray stringTestBuffer = WriteToHEX::stringToBytes("hello", 6);
    CHECK(stringTestBuffer.size() == 6);
    CHECK(stringTestBuffer.at(0) == 'h');
    CHECK(stringTestBuffer.at(1) == 'e');
    CHECK(stringTestBuffer.at(2) == 'l');
    CHECK(stringTestBuffer.at(3) == 'l');
    CHECK(stringTestBuffer.at(4) == 'o');
    CHECK(stringTestBuffer.at(5) == 0);
    const QByteArray stringTestBuffer2 = WriteToHEX::stringToBytes("h", 2);
    CHECK(stringTestBuffer2.size() == 2);
    CHECK(stringTestBuffer2.at(0) == 'h');
    CHECK(stringTestBuffer2.at(1) == 0);
    const QByteArray stringTestBuffer3 = WriteToHEX::stringToBytes("hi", 4);
    CHECK(stringTestBuffer3.size() == 4);
    CHECK(stringTestBuffer3.at(0) == 'h');
    CHECK(stringTestBuffer3.at(1) == 'i');
    CHECK(stringTestBuffer3.at(2) == 0);
    CHECK(stringTestBuffer3.at(3) == 0);
    const QByteArray stringTestBuffer4 = WriteToHEX::stringToBytes("", 4);
    CHECK(stringTestBuffer4.size() == 4);
    CHECK(stringTestBuffer4.at(0) == 0);
    CHECK(stringTestBuffer4.at(1) == 0);
    CHECK(stringTestBuffer4.at(2) == 0);
    CHECK(stringTestBuffer4.at(3) == 0);

    // The type name sets the width, 1 byte for unsigned char, 4 for long and 2 for int; 16909060
    // is 0x01020304 and is written least significant byte first as 04 03 02 01.
    const QByteArray numberTest1 = WriteToHEX::numberToBytes("unsigned char", 23, 1);
    CHECK(numberTest1.size() == 1);
    CHECK((unsigned char)numberTest1.at(0) == 23);
    // 200 checks that a value above 127 is kept whole in one byte; the cast keeps the comparison
    // from seeing a negative char.
    const QByteArray numberTest2 = WriteToHEX::numberToBytes("unsigned char", 200, 1);
    CHECK(numberTest2.size() == 1);
    CHECK((unsigned char)numberTest2.at(0) == 200);
    const QByteArray numberTest3 = WriteToHEX::numberToBytes("long", 16909060, 1);
    CHECK(numberTest3.size() == 4);
    CHECK(numberTest3.at(0) == 0x04);
    CHECK(numberTest3.at(1) == 0x03);
    CHECK(numberTest3.at(2) == 0x02);
    CHECK(numberTest3.at(3) == 0x01);
    // The third argument is the step the value is counted in: 145.6 in steps of 0.1 and 14.56 in
    // steps of 0.01 both give 1456 = 0x05B0, stored as B0 05.
    const QByteArray numberTest4 = WriteToHEX::numberToBytes("int", 145.6, 0.1);
    CHECK(numberTest4.size() == 2);
    CHECK((unsigned char)numberTest4.at(0) == 0xB0);
    CHECK((unsigned char)numberTest4.at(1) == 0x05);
    const QByteArray numberTest5 = WriteToHEX::numberToBytes("int", 14.56, 0.01);
    CHECK(numberTest5.size() == 2);
    CHECK((unsigned char)numberTest5.at(0) == 0xB0);
    CHECK((unsigned char)numberTest5.at(1) == 0x05);
}

}  // namespace UnitTests
