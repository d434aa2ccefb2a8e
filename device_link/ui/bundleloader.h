#pragma once

#include <QString>
#include <functional>

class QWidget;
class VantorelBundle;

// Chooses the bundle to install from the bundle files in the working directory, applies the
// version gates between the suite and the bundle, and unpacks the chosen one.
//
// The out-of-date question can start a firmware check in the update dialog. That dialog
// lives in a library built after this one, so the application registers a launcher with
// setUpdateDialogLauncher(); the launcher runs the dialog modally and returns once the user
// has closed it.
class BundleLoader {
public:
    using UpdateDialogLauncher = std::function<void(QWidget* parent)>;

    explicit BundleLoader(QWidget* parent);

    // Chooses a bundle through checkBundles() and unpacks it; true when a bundle was
    // unpacked and its device description installed. "bundle_version" in BundleInfo is set
    // only then, to the version of that bundle.
    bool load();
    // The search with its gates; the caller takes the returned bundle (null when none).
    VantorelBundle* checkBundles();
    // The file name of the newest bundle below limit, or an empty text (after the
    // "No Bundles" box).
    QString findNewestBundle(const QString& limit);
    // Unpacks the bundle; a failure is reported on standard output.
    bool installBundle(VantorelBundle* bundle);

    static void setUpdateDialogLauncher(UpdateDialogLauncher launcher);

private:
    QString findNewestBundle(const QString& limit, QString* version);
    bool askToDownload();

    QWidget* parent;
    // The bundle last returned by checkBundles() and its version as the search saw it.
    const VantorelBundle* chosenBundle = nullptr;
    QString chosenVersion;
};
