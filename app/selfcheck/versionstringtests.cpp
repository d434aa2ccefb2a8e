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

    VersionString ver1("1.2.3");
    VersionString ver2("1.2.3");
    CHECK(ver1.equalTo(ver2));
    VersionString ver3("10");
    VersionString ver4("10");
    CHECK(ver3.equalTo(ver4));

    VersionString ver5("1.2.0");
    VersionString ver6("1.2.3");
    VersionString ver7("1.5.2");
    VersionString ver8("1.5.2.5");
    VersionString ver9("1.1.2");
    VersionString ver10("1.5.2.5");
    VersionString ver11("45");
    VersionString ver12("66");
    CHECK(ver5.lessThan(ver6));
    CHECK(ver7.lessThan(ver8));
    CHECK(ver9.lessThan(ver10));
    CHECK(ver11.lessThan(ver12));

    CHECK(ver6.greaterThan(ver5));
    CHECK(ver8.greaterThan(ver7));
    CHECK(ver10.greaterThan(ver9));
    CHECK(ver12.greaterThan(ver11));
}

}  // namespace UnitTests
