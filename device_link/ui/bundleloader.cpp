/*
 * Picks a bundle file and installs it. findNewestBundle() scans the working directory for the
 * highest-versioned ".vantorel" file below a ceiling. checkBundles() repeats that search through
 * two version gates, and may lower the ceiling or run the registered update dialog before
 * searching again. installBundle() unpacks the choice and records its version in BundleInfo.
 * load() chains the two and owns the bundle in between, with chosenBundle and chosenVersion
 * carrying the search's version across.
 */
#include "device_link/ui/bundleloader.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegularExpression>
#include <cstdio>
#include <memory>

#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "device_link/core/bundleinfo.h"
#include "device_link/core/vantorelbundle.h"
#include "device_link/core/versionstring.h"

namespace {

const char bundleVersionInfoKey[] = "bundle_version";
const char minimumSoftwareKey[] = "MIN_SOFTWARE_VERSION_REQUIRED";
// The ceiling of the first search. checkBundles() knows it is on the first pass while the limit is
// still this text, and only then offers a download or shows the update-required box.
const char firstPassLimit[] = "999.999";

// One launcher shared by every BundleLoader, empty until setUpdateDialogLauncher() is called.
BundleLoader::UpdateDialogLauncher& launcher() {
    static BundleLoader::UpdateDialogLauncher registered;
    return registered;
}

}  // namespace

BundleLoader::BundleLoader(QWidget* parent) : parent(parent) {}

void BundleLoader::setUpdateDialogLauncher(UpdateDialogLauncher dialogLauncher) {
    launcher() = std::move(dialogLauncher);
}

QString BundleLoader::findNewestBundle(const QString& limit) {
    return findNewestBundle(limit, nullptr);
}

QString BundleLoader::findNewestBundle(const QString& limit, QString* version) {
    static const QRegularExpression bundleName(QStringLiteral("\\.vantorel$"));
    const QStringList entries = QDir::current().entryList(QDir::AllEntries | QDir::NoDotAndDotDot,
                                                          QDir::Name | QDir::IgnoreCase);

    // Starting from "0" means a candidate must be above 0 and strictly below max. With limit
    // "1.105" and files of 1.039 and 1.105, 1.039 is chosen. If nothing beats "0", the box is
    // shown and the empty name tells the caller there is no bundle.
    VersionString best(QStringLiteral("0"));
    const VersionString max(limit);
    QString chosen;
    for (const QString& name : entries) {
        if (!bundleName.match(name).hasMatch()) {
            continue;
        }
        const VersionString candidate(VantorelBundle::bundleVersion(name));
        if (!candidate.isValid()) {
            continue;
        }
        if (candidate.greaterThan(best) && candidate.lessThan(max)) {
            best = candidate;
            chosen = name;
        }
    }

    if (best.equalTo(VersionString(QStringLiteral("0")))) {
        QMessageBox box(parent);
        box.setWindowTitle(QStringLiteral("No Bundles"));
        box.setText(QStringLiteral(
            "No valid bundles were found! Please reinstall, or contact Kestrom for support."));
        box.exec();
        return QString();
    }
    if (version) {
        *version = best.toString();
    }
    return chosen;
}

bool BundleLoader::askToDownload() {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Outdated Bundle"));
    box.setText(QStringLiteral(
        "Your bundle is out-of-date and not compatible with this software. Would you like to "
        "download the latest version?"));
    box.addButton(QMessageBox::Yes);
    box.addButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

// The candidate's version is kept here during the search; BundleInfo learns it only once
// the bundle has actually been installed, so a refused candidate is never reported as the
// installed bundle.
VantorelBundle* BundleLoader::checkBundles() {
    chosenBundle = nullptr;
    chosenVersion.clear();

    const VersionString oldestAccepted(SharedNames::oldestBundleVersion);
    const VersionString ownVersion(SharedLiterals::softwareVersionNumber());
    const bool release = QString::fromLatin1(SharedLiterals::buildType) == QLatin1String("RELEASE");

    QString limit = QString::fromLatin1(firstPassLimit);
    for (;;) {
        const bool firstPass = limit == QLatin1String(firstPassLimit);
        QString candidateVersion;
        const QString name = findNewestBundle(limit, &candidateVersion);
        if (name.isEmpty()) {
            return nullptr;
        }
        auto bundle = std::make_unique<VantorelBundle>(name);
        bundle->readKeyValues();
        const QString minimumText = bundle->value(QString::fromLatin1(minimumSoftwareKey));
        const VersionString minimum(minimumText);
        const VersionString version(candidateVersion);

        // A bundle below the oldest accepted version, or one without the minimum-software key, is
        // out of date. On the first pass the user may download, and once the dialog has closed the
        // search runs again with the same ceiling.
        if (version.lessThan(oldestAccepted) || minimumText.isEmpty()) {
            if (!firstPass || !askToDownload()) {
                return nullptr;
            }
            const UpdateDialogLauncher& dialog = launcher();
            if (!dialog) {
                qWarning("BundleLoader: no update dialog launcher registered");
                return nullptr;
            }
            dialog(parent);
            continue;  // a bundle the dialog downloaded takes part in the new search
        }

        // The suite is older than the bundle requires, which is checked only in release builds.
        // After one box on the first pass, the ceiling drops to this bundle's version, so refusing
        // 1.105 makes the next loop search below 1.105.
        if (ownVersion.lessThan(minimum) && release) {
            if (firstPass) {
                MessageBoxes::showSoftwareUpdateRequired(parent, candidateVersion, minimum);
            }
            limit = candidateVersion;
            continue;
        }

        chosenBundle = bundle.get();
        chosenVersion = candidateVersion;
        return bundle.release();
    }
}

bool BundleLoader::installBundle(VantorelBundle* bundle) {
    const bool ok = bundle->readBundle();
    if (!ok) {
        std::fputs("Could not parse Vantorel Bundle\n", stdout);
        std::fflush(stdout);
        return false;
    }
    // A bundle that did not come from the last search falls back to the version key stored inside
    // it.
    QString version = bundle == chosenBundle ? chosenVersion : QString();
    if (version.isEmpty()) {
        version = bundle->value(SharedNames::bundleVersionKey).trimmed();
    }
    BundleInfo::setValue(QString::fromLatin1(bundleVersionInfoKey), version);
    return true;
}

bool BundleLoader::load() {
    std::unique_ptr<VantorelBundle> bundle(checkBundles());
    if (!bundle) {
        return false;
    }
    const bool ok = installBundle(bundle.get());
    // The bundle is freed when load() returns, so the pointer is cleared to keep it from matching
    // a later bundle.
    chosenBundle = nullptr;
    return ok;
}
