#pragma once

// Start-up self-checks of the image codec and of version comparison. Each group writes its
// start line to standard output, then runs its checks; the first failing check ends the
// process with the condition and the source path, in every build type.
namespace UnitTests {

void runWriteToHEXTests();
void runHEXBufferTests();
void runHexUtilityTests();
void runVersionStringTests();

// The whole start-up sequence: the host must store integers least significant byte first,
// then the four groups in the order above.
void runAll();

}  // namespace UnitTests
