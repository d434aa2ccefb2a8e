/*
 * Supplies PortSource's identity system path and an in-memory source whose devices and
 * name-to-path mappings are edited directly.
 */
#include "device_link/core/portsource.h"

#include "device_link/core/portenumerator.h"

PortSource::~PortSource() = default;

QString PortSource::systemPath(const QString& devicePath) const {
    return devicePath;
}

void InMemoryPortSource::removeDevice(const QString& portName) {
    // Walking backwards keeps removeAt from skipping the entry after a removed one.
    for (int i = m_devices.size() - 1; i >= 0; --i) {
        if (m_devices.at(i).portName == portName) {
            m_devices.removeAt(i);
        }
    }
}

void InMemoryPortSource::setSystemPath(const QString& portName, const QString& path) {
    for (auto& entry : m_paths) {
        // An existing mapping is replaced rather than duplicated.
        if (entry.first == portName) {
            entry.second = path;
            return;
        }
    }
    m_paths.append({portName, path});
}

QString InMemoryPortSource::systemPath(const QString& devicePath) const {
    // Lookup is by port name, so "\\.\COM3" finds the mapping set for "COM3"; unmapped names fall
    // through unchanged.
    const QString name = PortEnumerator::portNameOf(devicePath);
    for (const auto& entry : m_paths) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return devicePath;
}
