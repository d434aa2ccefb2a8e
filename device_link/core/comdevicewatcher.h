#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include "device_link/core/portinfo.h"

// Watches the port list for ports that come and go: polls PortEnumerator::getPorts() every
// 1000 ms once started and reports the difference to the previous poll.
class COMDeviceWatcher : public QObject {
    Q_OBJECT
public:
    explicit COMDeviceWatcher(QObject* parent = nullptr);
    ~COMDeviceWatcher() override;

    // Takes a fresh snapshot without signals and (re)starts the 1000 ms timer.
    void start();

    static constexpr int pollIntervalMs = 1000;

signals:
    void devicesAdded(QList<PortInfo> ports);
    void devicesRemoved(QList<PortInfo> ports);

public slots:
    void onTimerFired();

private:
    QHash<QString, PortInfo>* takeSnapshot() const;

    bool started = false;
    QTimer timer;
    QHash<QString, PortInfo>* snapshot = nullptr;
};
