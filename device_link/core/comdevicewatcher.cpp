/*
 * Keeps the latest port list as a hash keyed by port name and, on each tick of a repeating timer,
 * swaps in a fresh one and reports the names that appeared and vanished. The hash is
 * heap-allocated from construction onward, so it is never null; start() fills it silently so that
 * the first tick reports only real changes.
 */
#include "device_link/core/comdevicewatcher.h"

#include "device_link/core/portenumerator.h"

COMDeviceWatcher::COMDeviceWatcher(QObject* parent) : QObject(parent) {
    // Lets the QList<PortInfo> signal arguments cross queued connections.
    PortInfo::registerMetaTypes();
    snapshot = new QHash<QString, PortInfo>();
    timer.setInterval(pollIntervalMs);
    timer.setSingleShot(false);
    connect(&timer, SIGNAL(timeout()), this, SLOT(onTimerFired()));
}

COMDeviceWatcher::~COMDeviceWatcher() {
    if (started) {
        timer.stop();
    }
    delete snapshot;
}

QHash<QString, PortInfo>* COMDeviceWatcher::takeSnapshot() const {
    auto* fresh = new QHash<QString, PortInfo>();
    for (const PortInfo& port : PortEnumerator::getPorts()) {
        fresh->insert(port.portName, port);  // a later port of the same name replaces one
    }
    return fresh;
}

void COMDeviceWatcher::start() {
    delete snapshot;
    snapshot = new QHash<QString, PortInfo>();
    QHash<QString, PortInfo>* fresh = takeSnapshot();
    delete snapshot;
    snapshot = fresh;
    timer.start(pollIntervalMs);
    started = true;
}

void COMDeviceWatcher::onTimerFired() {
    QHash<QString, PortInfo>* fresh = takeSnapshot();
    QList<PortInfo> added;
    QList<PortInfo> removed;
    // Compared by name only: a port keeping its name but changing its details is reported neither
    // way.
    for (auto it = fresh->constBegin(); it != fresh->constEnd(); ++it) {
        if (!snapshot->contains(it.key())) {
            added.append(it.value());
        }
    }
    for (auto it = snapshot->constBegin(); it != snapshot->constEnd(); ++it) {
        if (!fresh->contains(it.key())) {
            removed.append(it.value());
        }
    }
    delete snapshot;
    snapshot = fresh;
    // Previous {COM3, COM4} and now {COM4, COM5} give added [COM5] then removed [COM3]; an
    // unchanged poll emits nothing.
    if (!added.isEmpty()) {
        emit devicesAdded(added);
    }
    if (!removed.isEmpty()) {
        emit devicesRemoved(removed);
    }
}
