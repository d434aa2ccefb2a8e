/*
 * Checks VersionString's equality and ordering at start-up, on dotted versions and on single-part
 * versions.
 */
#include <cstdio>

#include "IntelHexFile/fatalcheck.h"
#include "app/selfcheck/unittests.h"
#include "device_link/core/versionstring.h"

namespace UnitTests {

namespace {
const char source[] = "UnitTests/VersionStringTests";
#define CHECK(condition) VANTOREL_FATAL_CHECK(condition, source)
}  // namespace

void runVersionStringTests() {
    std::fputs("Running VersionString tests\n", stdout);
    std::fflush(stdout);

    VersionString same1("1.2.3");
    VersionString same2("1.2.3");
    CHECK(same1.equalTo(same2));
    VersionString same3("10");
    VersionString same4("10");
    CHECK(same3.equalTo(same4));

    VersionString ver1("1.2.0");
    VersionString ver2("1.2.3");
    VersionString ver3("1.5.2");
    VersionString ver4("1.5.2.5");
    VersionString ver5("1.1.2");
    VersionString ver6("1.5.2.5");
    VersionString ver7("45");
    VersionString ver8("66");
    CHECK(ver1.lessThan(ver2));
    CHECK(ver3.lessThan(ver4));
    CHECK(ver5.lessThan(ver6));
    CHECK(ver7.lessThan(ver8));

    // greaterThan is checked on the same pairs reversed, so both orderings must agree.
    CHECK(ver2.greaterThan(ver1));
    CHECK(ver4.greaterThan(ver3));
    CHECK(ver6.greaterThan(ver5));
    CHECK(ver8.greaterThan(ver7));
}

}  // namespace UnitTests
