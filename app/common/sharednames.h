#pragma once

#include <QString>

// File names, keys and literals shared by every subsystem. Every file name is relative
// and resolves against the working directory current at the time of use.
namespace SharedNames {

extern const QString configFile;                // "config.txt"
extern const QString automaticUpdatesKey;       // "automatic_updates"
extern const QString fsToReadFile;              // "fs_to_read.hex"
extern const QString fsToWriteFile;             // "fs_to_write.hex"
extern const QString masterVXFile;              // "master.vx"
extern const QString vx48VFSv1File;             // "48V_FSv1.vx"
extern const QString vx48VFSv2File;             // "48V_FSv2.vx"
extern const QString vx24VRev7File;             // "24V_rev7.vx"
extern const QString vx72VRev7File;             // "72V_rev7.vx"
extern const QString tooltipsFile;              // "setting_tooltips.txt"
extern const QString oldestBundleVersion;       // "1.006"
extern const QString deviceOverwriteFile;       // "device_overwrite_profiles.txt"
extern const QString deviceKeepFile;            // "device_keep_profiles.txt"
extern const QString deviceFile;                // "device.txt"
extern const QString bundleVersionKey;          // "VERSION"
extern const QString backupFirmwareUpdateFile;  // "backup_fw_update.xml" (nothing reads it)

}  // namespace SharedNames

namespace SharedLiterals {

// The suite's own software version, with its leading "v".
inline constexpr const char softwareVersion[] = "v1.105";
// The suite's build type.
inline constexpr const char buildType[] = "RELEASE";

// The suite's own version as a dotted number: softwareVersion without its leading "v"
// ("1.105"), as version comparisons take it.
QString softwareVersionNumber();

}  // namespace SharedLiterals
