#pragma once

#include <QString>

// Process-wide facts about the installed bundle. The one key in use is "bundle_version":
// the version of the bundle chosen for installation. GUI thread only (no lock).
class BundleInfo {
public:
    BundleInfo() = delete;

    // The stored value; a missing key is inserted with an empty value, which is returned.
    static QString value(const QString& key);
    // Inserts or replaces.
    static void setValue(const QString& key, const QString& value);
};
