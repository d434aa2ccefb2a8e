#include "app/shell/suiteinstaller.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "app/common/safefile.h"

namespace SuiteInstaller {

const QString suiteFolderName = QStringLiteral("Vantorel_Suite_Files");
const QString suiteFilesResource = QStringLiteral(":/Vantorel Software Suite Files/");
const QString defaultProfilesResource =
    QStringLiteral(":/Vantorel Software Suite Files/saved_profiles/");
const QString savedProfilesFolder = QStringLiteral("saved_profiles");

QString chooseWorkingDirectory(const QString& appDirPath, const QString& startDir,
                               const QString& appDataDir) {
    if (appDirPath.contains(QLatin1String("Program Files"), Qt::CaseSensitive)) {
        return appDataDir;
    }
    return QDir(startDir).filePath(suiteFolderName);
}

bool enterWorkingDirectory(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    QDir dir;
    if (!dir.mkpath(path) || !dir.cd(path)) {
        return false;
    }
    return QDir::setCurrent(dir.absolutePath());
}

bool installFile(const QString& source, const QString& target,
                 QFileDevice::Permissions extraPermissions) {
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = in.readAll();
    if (in.error() != QFileDevice::NoError) {
        return false;
    }
    in.close();

    const QFileDevice::Permissions readable = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                              QFileDevice::ReadGroup | QFileDevice::ReadOther;
    const QFileDevice::Permissions writable = QFileDevice::WriteOwner | QFileDevice::WriteUser;
    const QFileDevice::Permissions wanted = readable | writable | extraPermissions;

    // A copy that already holds these bytes (the usual case from the second start on) only
    // needs its permissions checked.
    // A link standing under the target's name is never followed: it is removed and a
    // regular file takes its place (the link's target stays as it was).
    if (SafeFile::isLink(target) && !QFile::remove(target)) {
        return false;
    }
    const QFileInfo existing(target);
    if (existing.isFile() && existing.size() == bytes.size()) {
        QFile old(target);
        if (old.open(QIODevice::ReadOnly) && old.readAll() == bytes) {
            old.close();
            const QFileDevice::Permissions classes =
                QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
            return (QFile::permissions(target) & classes) == (wanted & classes) ||
                   QFile::setPermissions(target, wanted);
        }
    }

    // The new copy is written beside the target and renamed over it when complete.
    return SafeFile::writeFile(target, bytes, wanted).ok;
}

QFileDevice::Permissions executePermissionsFor(const QString& fileName) {
    if (fileName.contains(QLatin1String(".bin")) || fileName.contains(QLatin1String(".exe")) ||
        fileName.contains(QLatin1String(".mac"))) {
        return QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup |
               QFileDevice::ExeOther;
    }
    return {};
}

void copySuiteFiles(const QString& resourceDir, const QString& targetDir) {
    QDirIterator it(resourceDir, QDir::Files);
    while (it.hasNext()) {
        it.next();
        const QString name = it.fileName();
        const QString target = targetDir + QDir::separator() + name;
        // A file that cannot be replaced is skipped; the installation check decides later
        // whether the suite can run without it.
        installFile(it.filePath(), target, executePermissionsFor(name));
    }
}

void copyDefaultProfiles(const QString& resourceDir, const QString& targetDir) {
    QDirIterator it(resourceDir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        installFile(it.filePath(), targetDir + QDir::separator() + it.fileName());
    }
}

}  // namespace SuiteInstaller
