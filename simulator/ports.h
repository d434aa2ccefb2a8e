#pragma once

// The simulated chargers' ports: the port list that names each port's flash file, and the
// lock that makes a port busy while a run uses its flash.

#include <string>

namespace sim {

// The prefix of a port on the uploader's command line: "\\.\" followed by the port name.
extern const char kPrefix[];

// The port name of a command line's port: without the prefix when it has one.
std::string portNameOf(const std::string& port);

// Finds the flash file of a port in the port list named by VANTOREL_PORTS_FILE. Each line:
// name, device path, flash file, friendly name, hardware id (tab-separated; '#' comments).
// A relative flash path is taken relative to the list's folder.
bool findFlash(const std::string& portName, std::string& flashPath);

// Holds an exclusive lock on a port's flash while the run lasts: a second run on the same
// port meanwhile finds the port busy, as a real serial port would be. A reset waits up to
// waitMs for the lock; a run takes it at once or not at all.
class PortLock {
public:
    explicit PortLock(const std::string& flashPath, int waitMs = 0);
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

}  // namespace sim
