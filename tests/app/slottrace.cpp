/*
 * Routes Qt's process-wide signal-spy hooks to the one live SlotTrace through g_trace, and only
 * for calls made on the application's main thread. A trace's constructor installs the hooks, and
 * its destructor replaces them with an all-null set. Each signal begin pushes whether that
 * emission is the traced sender's named signal, and each signal end pops it. A slot begin is
 * recorded only while the innermost running emission is a traced one.
 */
#include "tests/app/slottrace.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QThread>

// Qt's hooks for watching signal emissions and slot calls (the same ones its test library
// uses to log signals). Declared here because Qt keeps their header private.
struct QSignalSpyCallbackSet {
    typedef void (*BeginCallback)(QObject* caller, int signal_or_method_index, void** argv);
    typedef void (*EndCallback)(QObject* caller, int signal_or_method_index);
    BeginCallback signal_begin_callback;
    BeginCallback slot_begin_callback;
    EndCallback signal_end_callback;
    EndCallback slot_end_callback;
};
void Q_CORE_EXPORT qt_register_signal_spy_callbacks(QSignalSpyCallbackSet* callback_set);

namespace TestSupport {

namespace {

// Set only while a trace is alive; the callbacks do nothing while it is null.
SlotTrace* g_trace = nullptr;

bool onMainThread() {
    return QCoreApplication::instance() &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// The callbacks count signals only (the n-th signal of the class and its bases); this finds
// the method that is meant.
QMetaMethod signalAt(const QObject* sender, int signalIndex) {
    const QMetaObject* meta = sender->metaObject();
    int seen = 0;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.methodType() != QMetaMethod::Signal) {
            continue;
        }
        if (seen == signalIndex) {
            return method;
        }
        ++seen;
    }
    return QMetaMethod();
}

void signalBegin(QObject* caller, int index, void**) {
    if (g_trace && onMainThread()) {
        g_trace->signalBegins(caller, index);
    }
}
void signalEnd(QObject* caller, int index) {
    if (g_trace && onMainThread()) {
        g_trace->signalEnds(caller, index);
    }
}
void slotBegin(QObject* caller, int index, void**) {
    if (g_trace && onMainThread()) {
        g_trace->slotBegins(caller, index);
    }
}

// The fields run signal begin, slot begin, signal end, slot end; slot ends are not needed, so that
// hook stays null.
QSignalSpyCallbackSet g_callbacks = {signalBegin, slotBegin, signalEnd, nullptr};
QSignalSpyCallbackSet g_none = {nullptr, nullptr, nullptr, nullptr};

}  // namespace

SlotTrace::SlotTrace(const QObject* sender, const QByteArray& signalName)
    : m_sender(sender), m_signalName(signalName) {
    // The hooks are global, so a second trace would take them over; this assertion catches it.
    Q_ASSERT(!g_trace);
    g_trace = this;
    qt_register_signal_spy_callbacks(&g_callbacks);
}

SlotTrace::~SlotTrace() {
    qt_register_signal_spy_callbacks(&g_none);
    g_trace = nullptr;
}

void SlotTrace::signalBegins(QObject* sender, int signalIndex) {
    const bool traced = sender == m_sender && signalAt(sender, signalIndex).name() == m_signalName;
    if (traced) {
        ++m_emissions;
    }
    // Every emission is pushed, traced or not, so each end pops its own entry and a nested
    // emission hides the traced one beneath it.
    m_stack.append(traced);
}

void SlotTrace::signalEnds(QObject*, int) {
    // An emission already running when the trace began ends with no matching push; this keeps it
    // from popping an empty stack.
    if (!m_stack.isEmpty()) {
        m_stack.removeLast();
    }
}

void SlotTrace::slotBegins(QObject* receiver, int methodIndex) {
    if (m_stack.isEmpty() || !m_stack.last()) {
        return;
    }
    // methodIndex indexes the receiver's whole method table, bases included.
    m_calls.append({receiver, receiver->metaObject()->method(methodIndex).methodSignature()});
}

}  // namespace TestSupport
