/*
 * Checks three HexUtility helpers: the record checksum from a running total, the signedness read
 * from a C type name, and the in-place negation of a little-endian byte array.
 */
#include <cstdio>
#include <cstring>

#include "HEXGeneratorParser/hexutility.h"
#include "IntelHexFile/fatalcheck.h"
#include "app/selfcheck/unittests.h"

namespace UnitTests {

namespace {
const char source[] = "UnitTests/HexUtilityTests";
#define CHECK(condition) VANTOREL_FATAL_CHECK(condition, source)
}  // namespace

void runHexUtilityTests() {
    std::fputs("Running HexUtility tests\n", stdout);
    std::fflush(stdout);

    // Only the low byte of the total counts, and the checksum is its two's complement: 0x40 gives
    // 0x100 - 0x40 = 0xC0, 0x00 stays 0x00, and 0xFF gives 0x01.
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x10203040) == 0xC0);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x11223300) == 0x00);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x112233FF) == 0x01);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x11223301) == 0xFF);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x11223312) == 0xEE);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x11223359) == 0xA7);
    CHECK(HEXGeneratorParser::HexUtility::getChecksumFromChecksumTotal((int)0x112233D8) == 0x28);

    using HEXGeneratorParser::HexUtility::signedOrUnsigned;
    using HEXGeneratorParser::HexUtility::signedType;
    using HEXGeneratorParser::HexUtility::unsignedType;
    // Names containing "unsigned" are expected to be unsigned; the others, plain char included,
    // are expected to be signed.
    CHECK(signedOrUnsigned("int") == signedType);
    CHECK(signedOrUnsigned("unsigned int") == unsignedType);
    CHECK(signedOrUnsigned("signed int") == signedType);
    CHECK(signedOrUnsigned("char") == signedType);
    CHECK(signedOrUnsigned("unsigned long long") == unsignedType);

    // The bytes are read least significant first: 0xFD0000 negated is 0x030000, and 0x563412
    // negated is 0xA9CBEE, while the fourth byte 0x78 lies past the length of 3 and must stay as
    // it was.
    unsigned char testArray1[3] = {0x00, 0x00, 0xFD};
    const unsigned char expectedResultTestArray1[3] = {0x00, 0x00, 0x03};
    HEXGeneratorParser::HexUtility::twosComplement(testArray1, 3);
    CHECK(memcmp(testArray1, expectedResultTestArray1, 3) == 0);
    unsigned char testArray2[4] = {0x12, 0x34, 0x56, 0x78};
    const unsigned char expectedResultTestArray2[4] = {0xEE, 0xCB, 0xA9, 0x78};
    HEXGeneratorParser::HexUtility::twosComplement(testArray2, 3);
    CHECK(memcmp(testArray2, expectedResultTestArray2, 4) == 0);
}

}  // namespace UnitTests
