#pragma once

#include <QList>
#include <QString>

// Where the port list comes from: the serial-port devices present now, as the system
// reports them. The port logic (PortEnumerator) turns these into PortInfo records.
class PortSource {
public:
    // One present serial-port device, each text as the system gives it (empty when the
    // system does not report the property).
    struct Device {
        QString portName;
        QString friendlyName;
        QString physicalName;
        QString enumeratorName;
        QString hardwareId;  // the first hardware-id string, such as USB\VID_0403&PID_6001
    };

    virtual ~PortSource();

    // The devices present now, in the system's enumeration order. A failing query gives an
    // empty list.
    virtual QList<Device> devices() const = 0;

    // The path under which this system opens the port named by a device path ("\\.\" followed
    // by the port name, as the suite hands it to the uploader and the serial port). The
    // default keeps the device path as it is, which is what Windows opens.
    virtual QString systemPath(const QString& devicePath) const;
};

// A port source held in memory, for tests: the devices are whatever was last set.
class InMemoryPortSource : public PortSource {
public:
    void setDevices(const QList<Device>& devices) { m_devices = devices; }
    void addDevice(const Device& device) { m_devices.append(device); }
    // Removes every device of that port name.
    void removeDevice(const QString& portName);
    // Maps a port name to the path the system opens it under (see systemPath).
    void setSystemPath(const QString& portName, const QString& path);

    QList<Device> devices() const override { return m_devices; }
    QString systemPath(const QString& devicePath) const override;

private:
    QList<Device> m_devices;
    QList<QPair<QString, QString>> m_paths;
};
