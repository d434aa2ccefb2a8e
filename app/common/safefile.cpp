#include "app/common/safefile.h"

#include <QFileInfo>
#include <QSaveFile>

namespace SafeFile {

bool isLink(const QString& path) {
    // QFileInfo looks at the path itself here (lstat), so a dangling link counts too.
    return QFileInfo(path).isSymLink();
}

WriteResult writeFile(const QString& path, const QByteArray& bytes,
                      QFileDevice::Permissions permissions, Mode mode) {
    WriteResult result;
    if (path.isEmpty()) {
        result.error = QStringLiteral("no file name");
        return result;
    }
    // QSaveFile resolves links by itself and would write the link's target, so links are
    // refused before it is opened.
    if (isLink(path)) {
        result.error = QStringLiteral("%1 is a symbolic link").arg(path);
        return result;
    }
    if (QFileInfo(path).isDir()) {
        result.error = QStringLiteral("%1 is a folder").arg(path);
        return result;
    }
    QSaveFile out(path);
    // Never fall back to writing the target in place: a half-written file is what this
    // helper exists to avoid.
    out.setDirectWriteFallback(false);
    QIODevice::OpenMode openMode = QIODevice::WriteOnly;
    if (mode == Mode::Text) {
        openMode |= QIODevice::Text;
    }
    if (!out.open(openMode)) {
        result.error = out.errorString();
        return result;
    }
    if (out.write(bytes) != bytes.size() || !out.flush() || out.error() != QFileDevice::NoError) {
        result.error = out.errorString();
        out.cancelWriting();
        return result;
    }
    if (permissions != QFileDevice::Permissions() && !out.setPermissions(permissions)) {
        result.error = out.errorString();
        out.cancelWriting();
        return result;
    }
    if (!out.commit()) {
        result.error = out.errorString();
        return result;
    }
    result.ok = true;
    return result;
}

WriteResult writeUnlessReadOnly(const QString& path, const QByteArray& bytes, Mode mode) {
    const QFileInfo target(path);
    if (target.exists() && !target.isSymLink() &&
        !(target.permissions() & QFileDevice::WriteOwner)) {
        WriteResult result;
        result.error = QStringLiteral("%1 is marked read-only").arg(path);
        return result;
    }
    return writeFile(path, bytes, {}, mode);
}

}  // namespace SafeFile
