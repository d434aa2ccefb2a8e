#pragma once

#include <QApplication>
#include <QStringList>
#include <QTest>

namespace TestSupport {

// Fails the running test on any "QObject::connect:" warning: connections are made by
// signature text, so a misspelt signature only shows as such a warning. Returns the number
// of such warnings seen so far.
void installConnectWarningFailer();
int connectWarningCount();

// Fails the running test, and closes the box, when a message box or file dialog has waited
// for an answer for `limitMs`: one that nobody answers (no box recorder alive, or one shown
// from within a recorder's own answer) would otherwise hold the test until the test runner
// kills the whole program. The message names the box. VANTOREL_TEST_BOX_LIMIT_MS, when set,
// gives the limit instead.
void installUnansweredBoxGuard(int limitMs = 20000);

// The command line for QTest::qExec. With VANTOREL_TEST_SHARD set to "K/N" (0 <= K < N) and no
// test function named on the command line, the test functions of the object are dealt out in
// declaration order to N shards and only those of shard K are named, so that CTest can run
// the shards of a long test program side by side; every function belongs to exactly one
// shard. A malformed value runs nothing and fails.
QStringList testArguments(const QObject& testObject, int argc, char** argv, bool* ok);

// Runs the event loop for a moment after the last test function has run, so that what a
// function left pending (a zero-delay timer, a deferred deletion whose slot opens a box) gets
// its turn. A message box or file dialog shown then has nobody to answer it, and would
// otherwise never be seen: each is named on the error output, with the last test function
// the run named (`arguments`, as for QTest::qExec), and closed. Returns how many there were.
// VANTOREL_TEST_AFTER_RUN_MS, when set, gives the moment's length in milliseconds.
int boxesLeftAfterTheRun(const QObject& testObject, const QStringList& arguments);

// The test function that a run of the object with these arguments runs last: the last one
// named on the command line (without its data tag), or without names the object's last test
// function. Empty when the run names none of them (such as "-functions").
QString lastTestFunction(const QObject& testObject, const QStringList& arguments);

}  // namespace TestSupport

// Like QTEST_MAIN, with the connect-warning check and the unanswered-box guard installed; the
// process fails when any connect warning was seen, even outside a test function, and when a
// box was still pending once the last test function had run.
#define VANTOREL_TEST_MAIN(TestObject)                                                          \
    int main(int argc, char** argv) {                                                           \
        QApplication app(argc, argv);                                                           \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                \
        TestSupport::installConnectWarningFailer();                                             \
        TestSupport::installUnansweredBoxGuard();                                               \
        TestObject tc;                                                                          \
        QTEST_SET_MAIN_SOURCE_PATH                                                              \
        bool argumentsOk = false;                                                               \
        const QStringList arguments = TestSupport::testArguments(tc, argc, argv, &argumentsOk); \
        if (!argumentsOk) {                                                                     \
            return 1;                                                                           \
        }                                                                                       \
        const int rc = QTest::qExec(&tc, arguments);                                            \
        const int boxesLeft = TestSupport::boxesLeftAfterTheRun(tc, arguments);                 \
        return rc != 0 ? rc : (TestSupport::connectWarningCount() || boxesLeft ? 1 : 0);        \
    }
