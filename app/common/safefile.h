#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// Writing a file so that readers never see it half written: the bytes go to a new file in
// the target's folder, which replaces the target in one rename once everything was written.
// A failed write leaves the old file as it was.
//
// A path that is a symbolic link (a dangling one included) is never written: replacing it
// would put the bytes wherever the link points, possibly outside the folder.
namespace SafeFile {

struct WriteResult {
    bool ok = false;
    QString error;  // empty on success; a short English text otherwise
    explicit operator bool() const { return ok; }
};

// True when path itself is a symbolic link (or a Windows shortcut), whether or not its
// target exists.
bool isLink(const QString& path);

// How the bytes go to disk: Text writes each "\n" as the platform's line end ("\r\n" on
// Windows), as a file opened with QIODevice::Text would.
enum class Mode { Binary, Text };

// Writes bytes to path atomically. permissions, when not empty, are given to the new file
// before it replaces the target. Refuses a path that is a link or a folder.
WriteResult writeFile(const QString& path, const QByteArray& bytes,
                      QFileDevice::Permissions permissions = {}, Mode mode = Mode::Binary);

// writeFile for a file the user may have protected: a target its owner marked read-only is
// not replaced either. The owner's write bit counts, not the process's access, so the file
// stays as it is even for a process that could write it anyway.
WriteResult writeUnlessReadOnly(const QString& path, const QByteArray& bytes,
                                Mode mode = Mode::Binary);

}  // namespace SafeFile
