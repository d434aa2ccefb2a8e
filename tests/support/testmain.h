#pragma once

#include <QApplication>
#include <QTest>

namespace TestSupport {

// Fails the running test on any "QObject::connect:" warning: connections are made by
// signature text, so a misspelt signature only shows as such a warning. Returns the number
// of such warnings seen so far.
void installConnectWarningFailer();
int connectWarningCount();

}  // namespace TestSupport

// Like QTEST_MAIN, with the connect-warning check installed; the process fails when any
// connect warning was seen, even outside a test function.
#define VANTOREL_TEST_MAIN(TestObject)                                      \
    int main(int argc, char** argv) {                                       \
        QApplication app(argc, argv);                                       \
        app.setAttribute(Qt::AA_Use96Dpi, true);                            \
        TestSupport::installConnectWarningFailer();                         \
        TestObject tc;                                                      \
        QTEST_SET_MAIN_SOURCE_PATH                                          \
        const int rc = QTest::qExec(&tc, argc, argv);                       \
        return rc != 0 ? rc : (TestSupport::connectWarningCount() ? 1 : 0); \
    }
