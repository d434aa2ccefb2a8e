/*
 * Runs every start-up self-check, beginning with the host's byte order, and stops the process at
 * the first failure.
 */
#include "app/selfcheck/unittests.h"

#include "HEXGeneratorParser/hexutility.h"
#include "IntelHexFile/fatalcheck.h"

namespace UnitTests {

void runAll() {
    VANTOREL_FATAL_CHECK(HEXGeneratorParser::HexUtility::machineIsLittleEndian(), "mainwindow");
    runWriteToHEXTests();
    runHEXBufferTests();
    runHexUtilityTests();
    runVersionStringTests();
}

}  // namespace UnitTests
