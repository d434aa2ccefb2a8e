#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>

namespace TestSupport {

// Records which slots run, in order, as the direct receivers of one signal of one sender
// while the trace is alive. Only connections made by signature text (SIGNAL/SLOT) are seen;
// a signal forwarded to a signal counts as a slot of the first one. Slots reached through
// nested emissions belong to those emissions and are not recorded.
//
//   SlotTrace trace(action, "triggered");
//   action->trigger();
//   QCOMPARE(trace.calls().at(0).second, QByteArray("onConnect()"));
class SlotTrace {
public:
    // signalName is the bare name ("triggered"): overloads made by default arguments share
    // one emission.
    SlotTrace(const QObject* sender, const QByteArray& signalName);
    ~SlotTrace();
    SlotTrace(const SlotTrace&) = delete;
    SlotTrace& operator=(const SlotTrace&) = delete;

    // Receiver and normalised slot signature of every slot run, in the order they ran.
    const QList<QPair<const QObject*, QByteArray>>& calls() const { return m_calls; }
    // How often the traced signal was emitted.
    int emissions() const { return m_emissions; }

    // For the callbacks.
    void signalBegins(QObject* sender, int signalIndex);
    void signalEnds(QObject* sender, int signalIndex);
    void slotBegins(QObject* receiver, int methodIndex);

private:
    const QObject* m_sender;
    QByteArray m_signalName;
    QList<bool> m_stack;  // per running emission: is it the traced one
    QList<QPair<const QObject*, QByteArray>> m_calls;
    int m_emissions = 0;
};

}  // namespace TestSupport
