#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace FirmwareTool {

// The installed bundle's files in the working directory, kept while a flash unpacks another
// bundle over them. A flash that fails or is cancelled puts them back, so that the files on
// disk, the definitions loaded from them and BundleInfo keep naming the same bundle.
//
// Captured are the top-level files a bundle member may replace (every name the bundle reader
// accepts) and "device.txt".
class InstalledBundleFiles {
public:
    // Records the bytes of those files as they are now.
    void capture();
    // Called right after the unpack: keeps the captured bytes of the files it changed and notes
    // the files it added.
    void noteUnpacked();
    // Writes back the files the unpack changed and removes the files it added; then forgets
    // them. True when everything could be put back.
    bool restore();
    // Forgets what was captured (the flash succeeded: the new files stay).
    void clear();
    bool isCaptured() const { return m_captured; }

    // The names in the working directory that capture() records.
    static QStringList candidateNames();

private:
    QMap<QString, QByteArray> m_files;
    QStringList m_added;
    QStringList m_present;  // every name present at capture
    bool m_captured = false;
};

}  // namespace FirmwareTool
