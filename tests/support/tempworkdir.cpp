/*
 * Implements a scoped temporary working directory and small whole-file helpers. The per-directory
 * methods resolve names against the temporary folder itself, not the current directory, and every
 * write goes through writeAll, which creates parent folders first.
 */
#include "tests/support/tempworkdir.h"

#include <QFile>
#include <QFileInfo>

namespace TestSupport {

// m_previous is taken in the initializer, before setCurrent runs. m_ok is false when the folder
// could not be made or entered.
TempWorkDir::TempWorkDir() : m_previous(QDir::currentPath()) {
    m_ok = m_dir.isValid() && QDir::setCurrent(m_dir.path());
}

TempWorkDir::~TempWorkDir() {
    // The destructor body runs before the m_dir member is destroyed, so the process leaves the
    // folder before QTemporaryDir removes it.
    QDir::setCurrent(m_previous);
}

bool TempWorkDir::writeFile(const QString& name, const QByteArray& bytes) const {
    return writeAll(m_dir.filePath(name), bytes);
}

QByteArray TempWorkDir::readFile(const QString& name) const {
    return readAll(m_dir.filePath(name));
}

bool TempWorkDir::exists(const QString& name) const {
    return QFileInfo::exists(m_dir.filePath(name));
}

QString sourcePath(const QString& relative) {
    return QDir(QStringLiteral(VANTOREL_SOURCE_DIR)).filePath(relative);
}

QString binaryPath(const QString& relative) {
    return QDir(QStringLiteral(VANTOREL_BINARY_DIR)).filePath(relative);
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    return f.readAll();
}

bool writeAll(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    // A short write counts as a failure. close() flushes, so error() is read afterwards to catch
    // errors that only show at flush.
    const bool written = f.write(bytes) == bytes.size();
    f.close();
    return written && f.error() == QFileDevice::NoError;
}

}  // namespace TestSupport
