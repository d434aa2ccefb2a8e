/*
 * Supplies the parts of the custom test main: a Qt message handler that turns connect warnings
 * into failures, a timer-driven guard that fails and rejects message boxes or file dialogs left
 * open too long, sharding of test functions from an environment variable, and an after-run pass
 * that catches boxes opened by left-over work. testArguments runs before QTest::qExec and
 * boxesLeftAfterTheRun after it, both with the same argument list, so lastTestFunction can name
 * the function that ran last. The state shared between calls is file-static: the previous message
 * handler and an atomic count of warnings.
 */
#include "tests/support/testmain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace TestSupport {

namespace {
// Atomic because Qt may call the message handler from any thread that logs.
std::atomic<int> g_connectWarnings{0};
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The previous handler runs first, so the warning still appears in the normal log before the
    // failure is recorded.
    if (g_previous) {
        g_previous(type, context, message);
    }
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect:"))) {
        // The counter also covers warnings outside any test function, where qFail has no test to
        // fail; main turns a non-zero count into exit code 1.
        ++g_connectWarnings;
        std::fprintf(stderr, "FAIL: connection warning: %s\n", qPrintable(message));
        QTest::qFail(qPrintable(QStringLiteral("connection warning: ") + message),
                     context.file ? context.file : "", context.line);
    }
}
}  // namespace

namespace {
// Looks at the open boxes once a second, on a timer of its own, so that it also runs while
// a box waits inside another timer's slot.
class UnansweredBoxGuard : public QObject {
public:
    // Lives with the application, which destroys it.
    explicit UnansweredBoxGuard(int limitMs) : QObject(qApp), limitMs(limitMs) {
        connect(&timer, &QTimer::timeout, this, &UnansweredBoxGuard::look);
        // Because of the one-second tick, a box is first noticed up to a second after it shows.
        // With limitMs 20000 it then fails at the first tick at least 20 s after that sighting.
        timer.start(1000);
    }

private:
    struct Waiting {
        QPointer<QWidget> box;
        QElapsedTimer since;
    };

    void look() {
        // The loop goes backwards so that removeAt does not shift entries still to be visited.
        // Deleted boxes (null QPointer) and hidden ones are dropped, so a box shown again later
        // starts a fresh count.
        for (int i = waiting.size() - 1; i >= 0; --i) {
            if (waiting.at(i).box.isNull() || !waiting.at(i).box->isVisible()) {
                waiting.removeAt(i);
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Only visible QMessageBox or QFileDialog windows are tracked; all other top-level
            // widgets are skipped.
            if ((box == nullptr && qobject_cast<QFileDialog*>(w) == nullptr) || !w->isVisible()) {
                continue;
            }
            const auto it = std::find_if(waiting.begin(), waiting.end(),
                                         [w](const Waiting& seen) { return seen.box == w; });
            // On the first sighting the box is only recorded and its clock started, so it can fail
            // only on a later tick.
            if (it == waiting.end()) {
                waiting.append({w, QElapsedTimer()});
                waiting.last().since.start();
                continue;
            }
            if (it->since.elapsed() < limitMs) {
                continue;
            }
            // The box is removed before it is reported. If it were still visible at the next tick,
            // it would be counted afresh instead of failing again at once.
            waiting.erase(it);
            const QString what =
                QStringLiteral("nobody answered the box \"%1\" within %2 s: %3")
                    .arg(w->windowTitle())
                    .arg(limitMs / 1000)
                    .arg(box != nullptr ? box->text() : QStringLiteral("a file dialog"));
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
            // Both watched types derive from QDialog, so the cast holds. reject hides the dialog
            // with a Rejected result, as Escape would, which ends its exec loop.
            static_cast<QDialog*>(w)->reject();
        }
    }

    int limitMs;
    QTimer timer;
    QList<Waiting> waiting;
};
}  // namespace

void installUnansweredBoxGuard(int limitMs) {
    bool set = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VANTOREL_TEST_BOX_LIMIT_MS", &set);
    // The guard is parented to qApp and never stored. The environment value wins only when it
    // parses and is positive, so 0 or text falls back to limitMs.
    new UnansweredBoxGuard(set && fromEnvironment > 0 ? fromEnvironment : limitMs);
}

void installConnectWarningFailer() {
    // The handler installed before is kept so that handler can forward every message to it.
    g_previous = qInstallMessageHandler(handler);
}

int connectWarningCount() {
    return g_connectWarnings.load();
}

namespace {
// Test functions as the test runner finds them, in declaration order: the object's own
// private slots without arguments, other than the four set-up slots and the data functions.
QList<QByteArray> testFunctionsOf(const QObject& testObject) {
    QList<QByteArray> functions;
    const QMetaObject* meta = testObject.metaObject();
    // Starting at methodOffset limits the search to methods declared by the object's own class, in
    // declaration order. For example, slots init, a, a_data and b yield a and b.
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || name.endsWith("_data") || name == "initTestCase" ||
            name == "cleanupTestCase" || name == "init" || name == "cleanup") {
            continue;
        }
        functions.append(name);
    }
    return functions;
}
}  // namespace

QStringList testArguments(const QObject& testObject, int argc, char** argv, bool* ok) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    *ok = true;
    const QString shard = qEnvironmentVariable("VANTOREL_TEST_SHARD");
    if (shard.isEmpty()) {
        return arguments;
    }
    // Named functions or options such as -functions: the caller knows what it wants.
    if (arguments.size() > 1) {
        return arguments;
    }
    // "1/3" gives k 1 and n 3. "1" fails the size check, "3/3" fails k < n, and "a/2" fails kOk.
    const QStringList parts = shard.split(QLatin1Char('/'));
    bool kOk = false;
    bool nOk = false;
    const int k = parts.value(0).toInt(&kOk);
    const int n = parts.value(1).toInt(&nOk);
    if (parts.size() != 2 || !kOk || !nOk || n < 1 || k < 0 || k >= n) {
        std::fprintf(stderr, "FAIL: VANTOREL_TEST_SHARD \"%s\" is not K/N\n", qPrintable(shard));
        *ok = false;
        // With ok false, main returns 1 before any test runs.
        return arguments;
    }
    const QList<QByteArray> functions = testFunctionsOf(testObject);
    for (int index = 0; index < functions.size(); ++index) {
        // Functions are dealt round-robin. With five functions and "1/3", indices 1 and 4 are
        // named, and every index falls in exactly one shard.
        if (index % n == k) {
            arguments << QString::fromLatin1(functions.at(index));
        }
    }
    if (arguments.size() == 1) {
        // More shards than functions: this one has nothing to run, and passes.
        arguments << QStringLiteral("-functions");
    }
    return arguments;
}

QString lastTestFunction(const QObject& testObject, const QStringList& arguments) {
    const QList<QByteArray> functions = testFunctionsOf(testObject);
    bool named = false;
    QString last;
    // Index 0 is the program name.
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        if (argument.startsWith(QLatin1Char('-'))) {
            named = true;  // an option: whatever it runs, not the whole object
            continue;
        }
        // A data tag follows a colon, so "testFoo:row1" counts as testFoo.
        const QString function = argument.section(QLatin1Char(':'), 0, 0);
        if (functions.contains(function.toLatin1())) {
            named = true;
            last = function;
        }
    }
    // With no option and no function named, the whole object runs, so its last declared function
    // runs last. If only options were given, last stays empty.
    if (!named && !functions.isEmpty()) {
        return QString::fromLatin1(functions.last());
    }
    return last;
}

namespace {
bool isBox(const QObject* object) {
    return qobject_cast<const QMessageBox*>(object) != nullptr ||
           qobject_cast<const QFileDialog*>(object) != nullptr;
}

// Takes every box that shows while it is installed: notes what it said and closes it as soon
// as its own event loop runs.
class LeftBoxCatcher : public QObject {
public:
    // Returning false lets the box still handle its show. Only windows count, so a file dialog
    // embedded in another widget is ignored.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() && isBox(watched) &&
            static_cast<QWidget*>(watched)->isWindow()) {
            take(static_cast<QWidget*>(watched));
        }
        return false;
    }

    void take(QWidget* box) {
        // A box is taken once, even when it shows again, so it is described only once.
        if (taken.contains(box)) {
            return;
        }
        taken.append(box);
        const auto* message = qobject_cast<const QMessageBox*>(box);
        descriptions.append(QStringLiteral("\"%1\": %2")
                                .arg(box->windowTitle(), message != nullptr
                                                             ? message->text()
                                                             : QStringLiteral("a file dialog")));
        QPointer<QWidget> guarded(box);
        // The reject is queued to the next pass of the event loop because the box is still
        // handling its show. The QPointer covers a box deleted in between, and singleShot drops
        // the call if the catcher is destroyed first.
        QTimer::singleShot(0, this, [guarded]() {
            if (guarded) {
                static_cast<QDialog*>(guarded.data())->reject();
            }
        });
    }

    QList<QPointer<QWidget>> taken;
    QStringList descriptions;
};
}  // namespace

int boxesLeftAfterTheRun(const QObject& testObject, const QStringList& arguments) {
    bool set = false;
    const int fromEnvironment = qEnvironmentVariableIntValue("VANTOREL_TEST_AFTER_RUN_MS", &set);
    // A negative or unparsable value falls back to 500 ms. 0 is allowed and still lets the loop
    // run once.
    const int moment = set && fromEnvironment >= 0 ? fromEnvironment : 500;
    LeftBoxCatcher catcher;
    qApp->installEventFilter(&catcher);
    // Boxes that are already visible get no new Show event, so they are taken here directly.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (isBox(w) && w->isVisible()) {
            catcher.take(w);
        }
    }
    QEventLoop loop;
    QTimer::singleShot(moment, &loop, &QEventLoop::quit);
    // While the loop runs, zero-delay timers and other pending work left by the last test get
    // their turn, and any box they open is caught by the filter.
    loop.exec();
    // What the last reject set going runs before the catcher goes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    // The catcher lives on the stack, so the filter must be removed before it is destroyed.
    qApp->removeEventFilter(&catcher);
    if (catcher.descriptions.isEmpty()) {
        return 0;
    }
    const QString last = lastTestFunction(testObject, arguments);
    // The suffix names the class and function, for example " (MyTest::testSave())", and is empty
    // when no last function is known.
    const QString who =
        last.isEmpty() ? QString()
                       : QStringLiteral(" (%1::%2())")
                             .arg(QString::fromLatin1(testObject.metaObject()->className()), last);
    for (const QString& description : catcher.descriptions) {
        // The text follows the "FAIL!  :" layout of QTest's plain output on stdout, so it sits in
        // line with the test log.
        std::fprintf(stdout,
                     "FAIL!  : a box was still pending once the last test function%s had run, "
                     "and nobody answered it: %s\n",
                     qPrintable(who), qPrintable(description));
    }
    std::fflush(stdout);
    // The count only feeds main's exit code, and a non-zero result from qExec takes precedence
    // over it.
    return catcher.descriptions.size();
}

}  // namespace TestSupport
