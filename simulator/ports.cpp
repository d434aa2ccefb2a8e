/*
 * Maps port names to flash files and guards each flash with a lock. findFlash reads the
 * tab-separated list named by VANTOREL_PORTS_FILE, where the first line whose first field is the
 * port gives the flash path in its third field. A relative path is taken from the list's folder.
 * PortLock holds an exclusive flock on the flash path plus ".lock" while it lives, and closing the
 * descriptor releases it.
 */
#include "simulator/ports.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "simulator/environment.h"
#include "simulator/files.h"
#include "simulator/parsing.h"

namespace sim {

const char kPrefix[] = "\\\\.\\";

std::string portNameOf(const std::string& port) {
    // The prefix is stripped only where it starts the name.
    if (port.rfind(kPrefix, 0) == 0) {
        return port.substr(std::strlen(kPrefix));
    }
    return port;
}

bool findFlash(const std::string& portName, std::string& flashPath) {
    const std::string listPath = env("VANTOREL_PORTS_FILE");
    std::string text;
    if (portName.empty() || listPath.empty() || !readFile(listPath, text)) {
        return false;
    }
    std::string folder = ".";
    const std::size_t slash = listPath.rfind('/');
    if (slash != std::string::npos) {
        folder = listPath.substr(0, slash);
    }
    for (const std::string& raw : split(text, '\n')) {
        const std::string line = trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::vector<std::string> f = split(line, '\t');
        if (f.size() >= 3 && f[0] == portName && !f[2].empty()) {
            flashPath = f[2][0] == '/' ? f[2] : folder + "/" + f[2];
            return true;
        }
    }
    return false;
}

PortLock::PortLock(const std::string& flashPath, int waitMs) {
    std::error_code ignored;
    // The flash folder may not exist yet. Its error is ignored because a failed open below leaves
    // the lock untaken.
    std::filesystem::create_directories(std::filesystem::path(flashPath).parent_path(), ignored);
    m_fd = ::open((flashPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // One non-blocking attempt first, then retries every 10 ms until waitMs has passed. A failed
    // open gives up at once without waiting.
    m_locked = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (m_fd >= 0 && !m_locked && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    }
}

PortLock::~PortLock() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

}  // namespace sim
