// Runs the start-up checks ("run") or one failing check ("fail") in a process of its own,
// built as a release build would be (QT_NO_DEBUG), so that the test can watch it end.
#include <QCoreApplication>
#include <cstring>

#include "IntelHexFile/fatalcheck.h"
#include "app/selfcheck/unittests.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "fail") == 0) {
        const int size = 3;
        VANTOREL_FATAL_CHECK(size == 4, "UnitTests/HEXBufferTests");
        return 0;
    }
    Q_ASSERT(false);  // vanishes in this build: the checks below must not
    UnitTests::runAll();
    return 0;
}
