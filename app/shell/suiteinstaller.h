#pragma once

#include <QFileDevice>
#include <QString>

// Choosing the working directory and installing the embedded suite files into it.
namespace SuiteInstaller {

// The folder name of the working directory inside the start directory.
extern const QString suiteFolderName;  // "Vantorel_Suite_Files"
// The embedded suite files and the default profile files among them.
extern const QString suiteFilesResource;       // ":/Vantorel Software Suite Files/"
extern const QString defaultProfilesResource;  // ":/Vantorel Software Suite Files/saved_profiles/"
extern const QString savedProfilesFolder;      // "saved_profiles"

// The working directory for a program whose own folder is appDirPath: appDataDir when that
// path contains "Program Files" (case-sensitive), otherwise the suite folder inside
// startDir.
QString chooseWorkingDirectory(const QString& appDirPath, const QString& startDir,
                               const QString& appDataDir);

// Creates the directory with its missing parents, enters it and makes it the process's
// current directory; false when any of that fails.
bool enterWorkingDirectory(const QString& path);

// Copies source over target. The old target is replaced only once the new copy is complete,
// so a failed copy leaves it as it was. The copy is readable by everyone and writable by
// its owner; extraPermissions are added to that. A symbolic link at target is replaced by
// the regular file, never followed. False when nothing was replaced.
bool installFile(const QString& source, const QString& target,
                 QFileDevice::Permissions extraPermissions = {});

// The execute permissions an installed uploader build gets on top of its others: every file
// whose name contains ".bin", ".exe" or ".mac".
QFileDevice::Permissions executePermissionsFor(const QString& fileName);

// Copies every file directly inside resourceDir (not its subfolders) into targetDir,
// replacing existing copies; the uploader builds become executable.
void copySuiteFiles(const QString& resourceDir, const QString& targetDir);

// Copies every file below resourceDir (subfolders included) into targetDir, keeping only the
// file names; other files in targetDir are left alone.
void copyDefaultProfiles(const QString& resourceDir, const QString& targetDir);

}  // namespace SuiteInstaller
