#pragma once

#include <QDir>
#include <QString>
#include <QTemporaryDir>

namespace TestSupport {

// A fresh temporary directory made the current directory for the lifetime of the object;
// the previous current directory is restored and the folder removed afterwards.
class TempWorkDir {
public:
    TempWorkDir();
    ~TempWorkDir();
    TempWorkDir(const TempWorkDir&) = delete;
    TempWorkDir& operator=(const TempWorkDir&) = delete;

    bool isValid() const { return m_ok; }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

    // Writes bytes to a file inside the directory (folders created as needed).
    bool writeFile(const QString& name, const QByteArray& bytes) const;
    // Reads a file inside the directory; an empty array when it cannot be read.
    QByteArray readFile(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_previous;
    bool m_ok = false;
};

// Path of a file below the source tree (for fixtures).
QString sourcePath(const QString& relative);
// Path of a file below the build tree (for generated files).
QString binaryPath(const QString& relative);
// Whole content of a file, or an empty array.
QByteArray readAll(const QString& path);
// Replaces a file's content (folders made as needed); false when it cannot be written.
bool writeAll(const QString& path, const QByteArray& bytes);

}  // namespace TestSupport
