#include "tests/support/testmain.h"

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

void installConnectWarningFailer() {
    g_previous = qInstallMessageHandler(handler);
}

int connectWarningCount() {
    return g_connectWarnings.load();
}

}  // namespace TestSupport
