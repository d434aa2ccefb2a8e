/*
 * Snapshots bundle files in the working directory so that a later restore can undo an unpack. The
 * calls are meant to run in this order: capture before the unpack, noteUnpacked right after it,
 * then either restore or clear. capture records bytes and names, noteUnpacked narrows the bytes to
 * changed files and lists new names, and restore writes back and deletes from those lists. restore
 * with nothing captured returns true and does nothing.
 */
#include "firmware/installedbundlefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "app/common/safefile.h"
#include "app/common/sharednames.h"
#include "device_link/core/vantorelbundle.h"

namespace FirmwareTool {

namespace {

bool readBytes(const QString& name, QByteArray* bytes) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    *bytes = file.readAll();
    // A read error after opening counts as a failure, so capture never stores a partly read file
    // as that file's content.
    return file.error() == QFileDevice::NoError;
}

}  // namespace

QStringList InstalledBundleFiles::candidateNames() {
    QStringList names;
    // Hidden and system files are listed too, sorted by name; only plain files directly in the
    // working directory are considered.
    const QFileInfoList entries =
        QDir::current().entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (name == SharedNames::deviceFile || VantorelBundle::isWritableMemberName(name)) {
            names << name;
        }
    }
    return names;
}

void InstalledBundleFiles::capture() {
    clear();
    for (const QString& name : candidateNames()) {
        QByteArray bytes;
        if (readBytes(name, &bytes)) {
            m_files.insert(name, bytes);
        }
        // The name is recorded as present even when its bytes could not be read, so noteUnpacked
        // never counts it as added.
        m_present << name;
    }
    m_captured = true;
}

void InstalledBundleFiles::noteUnpacked() {
    // Only what the unpack changed is put back later: files that other hands change during
    // the run (the uploader's call log, say) are not the bundle's to restore.
    for (auto it = m_files.begin(); it != m_files.end();) {
        QByteArray now;
        // A file that cannot be read after the unpack keeps its captured bytes, so restore will
        // try to write it back.
        if (readBytes(it.key(), &now) && now == it.value()) {
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
    m_added.clear();
    for (const QString& name : candidateNames()) {
        if (!m_present.contains(name)) {
            m_added << name;
        }
    }
}

bool InstalledBundleFiles::restore() {
    if (!m_captured) {
        return true;
    }
    bool ok = true;
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        QByteArray now;
        if (readBytes(it.key(), &now) && now == it.value()) {
            continue;
        }
        // A failed write sets ok to false, but the loop goes on and every other file is still
        // attempted.
        ok = SafeFile::writeFile(it.key(), it.value()).ok && ok;
    }
    for (const QString& name : qAsConst(m_added)) {
        if (QFileInfo::exists(name)) {
            ok = QFile::remove(name) && ok;
        }
    }
    // The capture is forgotten even when something failed, so a second restore does nothing and
    // returns true.
    clear();
    return ok;
}

void InstalledBundleFiles::clear() {
    m_files.clear();
    m_present.clear();
    m_added.clear();
    m_captured = false;
}

}  // namespace FirmwareTool
