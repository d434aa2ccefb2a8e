#include "tests/support/testmain.h"

#include <QApplication>
#include <QElapsedTimer>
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
std::atomic<int> g_connectWarnings{0};
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (g_previous) {
        g_previous(type, context, message);
    }
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QObject::connect:"))) {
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
        timer.start(1000);
    }

private:
    struct Waiting {
        QPointer<QWidget> box;
        QElapsedTimer since;
    };

    void look() {
        for (int i = waiting.size() - 1; i >= 0; --i) {
            if (waiting.at(i).box.isNull() || !waiting.at(i).box->isVisible()) {
                waiting.removeAt(i);
            }
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if ((box == nullptr && qobject_cast<QFileDialog*>(w) == nullptr) || !w->isVisible()) {
                continue;
            }
            const auto it = std::find_if(waiting.begin(), waiting.end(),
                                         [w](const Waiting& seen) { return seen.box == w; });
            if (it == waiting.end()) {
                waiting.append({w, QElapsedTimer()});
                waiting.last().since.start();
                continue;
            }
            if (it->since.elapsed() < limitMs) {
                continue;
            }
            waiting.erase(it);
            const QString what =
                QStringLiteral("nobody answered the box \"%1\" within %2 s: %3")
                    .arg(w->windowTitle())
                    .arg(limitMs / 1000)
                    .arg(box != nullptr ? box->text() : QStringLiteral("a file dialog"));
            std::fprintf(stderr, "FAIL: %s\n", qPrintable(what));
            QTest::qFail(qPrintable(what), __FILE__, __LINE__);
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
    new UnansweredBoxGuard(set && fromEnvironment > 0 ? fromEnvironment : limitMs);
}

void installConnectWarningFailer() {
    g_previous = qInstallMessageHandler(handler);
}

int connectWarningCount() {
    return g_connectWarnings.load();
}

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
    const QStringList parts = shard.split(QLatin1Char('/'));
    bool kOk = false;
    bool nOk = false;
    const int k = parts.value(0).toInt(&kOk);
    const int n = parts.value(1).toInt(&nOk);
    if (parts.size() != 2 || !kOk || !nOk || n < 1 || k < 0 || k >= n) {
        std::fprintf(stderr, "FAIL: VANTOREL_TEST_SHARD \"%s\" is not K/N\n", qPrintable(shard));
        *ok = false;
        return arguments;
    }
    // Test functions as the test runner finds them: the object's own private slots without
    // arguments, other than the four set-up slots and the data functions.
    const QMetaObject* meta = testObject.metaObject();
    int index = 0;
    for (int m = meta->methodOffset(); m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QByteArray name = method.name();
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || name.endsWith("_data") || name == "initTestCase" ||
            name == "cleanupTestCase" || name == "init" || name == "cleanup") {
            continue;
        }
        if (index++ % n == k) {
            arguments << QString::fromLatin1(name);
        }
    }
    if (arguments.size() == 1) {
        // More shards than functions: this one has nothing to run, and passes.
        arguments << QStringLiteral("-functions");
    }
    return arguments;
}

}  // namespace TestSupport
