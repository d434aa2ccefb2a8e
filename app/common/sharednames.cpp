/*
 * Defines the shared names as QString constants at namespace scope, and derives the suite's dotted
 * version number from its version literal.
 */
#include "app/common/sharednames.h"

namespace SharedNames {

const QString configFile = QStringLiteral("config.txt");
const QString automaticUpdatesKey = QStringLiteral("automatic_updates");
const QString fsToReadFile = QStringLiteral("fs_to_read.hex");
const QString fsToWriteFile = QStringLiteral("fs_to_write.hex");
const QString masterVXFile = QStringLiteral("master.vx");
const QString vx48VFSv1File = QStringLiteral("48V_FSv1.vx");
const QString vx48VFSv2File = QStringLiteral("48V_FSv2.vx");
const QString vx24VRev7File = QStringLiteral("24V_rev7.vx");
const QString vx72VRev7File = QStringLiteral("72V_rev7.vx");
const QString tooltipsFile = QStringLiteral("setting_tooltips.txt");
const QString oldestBundleVersion = QStringLiteral("1.006");
const QString deviceOverwriteFile = QStringLiteral("device_overwrite_profiles.txt");
const QString deviceKeepFile = QStringLiteral("device_keep_profiles.txt");
const QString deviceFile = QStringLiteral("device.txt");
const QString bundleVersionKey = QStringLiteral("VERSION");
const QString backupFirmwareUpdateFile = QStringLiteral("backup_fw_update.xml");

}  // namespace SharedNames

namespace SharedLiterals {

// Removes at most one leading 'v', so "v1.105" gives "1.105" and a literal without the 'v' comes
// back unchanged.
QString softwareVersionNumber() {
    QString own = QString::fromLatin1(softwareVersion);
    if (own.startsWith(QLatin1Char('v'))) {
        own.remove(0, 1);
    }
    return own;
}

}  // namespace SharedLiterals
