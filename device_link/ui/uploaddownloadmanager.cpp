#include "device_link/ui/uploaddownloadmanager.h"

#include <QMessageBox>
#include <QTextStream>
#include <QTimer>
#include <QWidget>

#include "HEXGeneratorParser/manager/hexmanager.h"
#include "VXGenerator/profilesettings.h"
#include "device_link/core/portenumerator.h"
#include "device_link/core/resetframe.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"

namespace UploadDownload {

namespace {
void showBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
             Qt::TextFormat format = Qt::AutoText) {
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setTextFormat(format);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}
}  // namespace

UploadDownloadManager::UploadDownloadManager(HEXGeneratorParser::HEXManager* hexManager,
                                             QObject* parent)
    : QObject(parent), hexManager(hexManager) {
    connect(hexManager, SIGNAL(unitSettingsRead_hex(bool)), this,
            SLOT(onImportedWithHardwareDefinitions(bool)));
}

QWidget* UploadDownloadManager::window() const {
    return qobject_cast<QWidget*>(parent());
}

QString UploadDownloadManager::devicePath() const {
    return PortEnumerator::devicePath(port);
}

// ---- Connect and Read Data ------------------------------------------------------------

void UploadDownloadManager::on_connectButtonPressed() {
    // A new connection: nothing allowed for the last charger carries over to it.
    endRewriteAllowance();
    auto* dialog = new ConnectDialog(window());
    connect(dialog, SIGNAL(COMPortChosen(QString)), this, SLOT(on_COMPortChosen(QString)));
    dialog->show();
    connect(dialog, SIGNAL(settingsRead()), this, SLOT(importFSElements()));
}

void UploadDownloadManager::on_COMPortChosen(QString chosen) {
    if (chosen != port) {
        endRewriteAllowance();
    }
    port = chosen;
}

void UploadDownloadManager::on_readButtonPressed() {
    auto* dialog = new CommunicationDialog(window(), CommunicationDialog::Read);
    dialog->setPort(devicePath());
    if (profilesMayBeErased) {
        // Which charger was read is checked first: the dialog shows the outcome.
        dialog->holdAfterRead();
    }
    connect(dialog, SIGNAL(settingsWrite(bool)), this, SLOT(onReadDone(bool)));
    connect(dialog, SIGNAL(settingsRead()), this, SLOT(importFSElements()));
    dialog->start();
}

QString UploadDownloadManager::outdatedProfilesHelpAddress() {
    return QStringLiteral("https://" VANTOREL_HELP_HOST "/vantorel-suite-help#outdated_profiles");
}

QString UploadDownloadManager::importErrorTitle(int code) {
    return code == 4 ? QStringLiteral("Outdated Profiles")
                     : QStringLiteral("Import from HEX status");
}

QString UploadDownloadManager::importErrorText(int code) {
    switch (code) {
        case 0:
            return QStringLiteral(
                "An error occurred while reading profiles from HEX. Please try again.");
        case 1:
            return QStringLiteral(
                "An error occurred while importing profiles from HEX: Invalid Checksum. Please "
                "check firmware version and try again.");
        case 2:
            return QStringLiteral(
                "An error occurred while importing profiles from HEX: Invalid Type Field. Please "
                "try again.");
        case 3:
            return QStringLiteral(
                "No page count when reading from Vantorel! Please reset your Vantorel so it can "
                "recover.");
        case 4:
            return QStringLiteral(
                       "An error occurred while importing profiles.<br/><br/>This can happen when "
                       "trying to connect to a Vantorel with outdated firmware or outdated "
                       "profiles. Please click <a href=\"") +
                   outdatedProfilesHelpAddress() +
                   QStringLiteral(
                       "\">here</a> for more information on how to upgrade to the latest "
                       "firmware correctly.");
        default:
            return QStringLiteral(
                "An error occurred while importing profiles from HEX. Please try again.");
    }
}

void UploadDownloadManager::showImportError(int code) {
    const bool critical = code == 3 || code < 0 || code > 4;
    showBox(window(), critical ? QMessageBox::Critical : QMessageBox::Warning,
            importErrorTitle(code), importErrorText(code), code == 4 ? Qt::RichText : Qt::AutoText);
}

void UploadDownloadManager::showIncompleteArea() {
    showBox(window(), QMessageBox::Critical, incompleteAreaTitle(),
            incompleteAreaText(hexManager->getNumProfiles() > 0), Qt::RichText);
}

void UploadDownloadManager::showUnsupportedHardware() {
    if (hexManager->lastImageIncomplete()) {
        showIncompleteArea();
        return;
    }
    showBox(window(), QMessageBox::Critical, QStringLiteral("Unsupported Hardware"),
            QStringLiteral("This Vantorel's hardware version is not supported by this version "
                           "of the Vantorel Software Suite. No profiles were read from it, and "
                           "nothing will be written to it."));
}

QString UploadDownloadManager::incompleteAreaTitle() {
    return QStringLiteral("Incomplete Profile Area");
}

QString UploadDownloadManager::incompleteAreaText(bool listHoldsRows) {
    const QString what = QStringLiteral(
        "This Vantorel's profile area is incomplete, most likely because a write to it was cut "
        "short. No profiles were read from it, and nothing will be written to it.<br/><br/>");
    if (!listHoldsRows) {
        return what + QStringLiteral(
                          "The Vantorel's profiles are not in the suite. Update the Vantorel's "
                          "firmware with \"Overwrite Profile Data\" ticked (File &gt; Update "
                          "Vantorel Firmware...) and connect again: the Vantorel then holds its "
                          "factory profiles.");
    }
    return what + QStringLiteral(
                      "The profiles shown in the list are still in the suite: save them to a "
                      "file first (File &gt; Save Profiles to File...).<br/><br/>Then update the "
                      "Vantorel's firmware with \"Overwrite Profile Data\" ticked (File &gt; "
                      "Update Vantorel Firmware...) and connect again: the Vantorel then holds "
                      "its factory profiles. Load your file with File &gt; Load Profiles from "
                      "File... and press Save Data.");
}

QString UploadDownloadManager::unverifiedTitle() {
    return QStringLiteral("Write Not Verified");
}

namespace {
// What the list keeps after a failed write, and the advice that follows; with
// `deviceSettings`, the device settings that the write carried stay in the suite as well.
QString keptAfterFailedWrite(bool deviceSettings) {
    return deviceSettings
               ? QStringLiteral(
                     "<br/><br/>The profiles in the list are kept, and so are the device "
                     "settings. Check the connection and that the Vantorel is in bootloader "
                     "mode, then press Save Data to write them to this Vantorel again.")
               : QStringLiteral(
                     "<br/><br/>The profiles in the list are kept. Check the connection and "
                     "that the Vantorel is in bootloader mode, then press Save Data to write "
                     "them to this Vantorel again.");
}
}  // namespace

QString UploadDownloadManager::unverifiedText(bool differs, bool timedOut, bool deviceSettings) {
    QString what;
    if (differs) {
        what = QStringLiteral(
            "Reading the Vantorel back after the write found bytes other than those written: "
            "the Vantorel does not hold what was written to it.");
    } else if (timedOut) {
        what = QStringLiteral(
            "Reading the Vantorel back after the write did not finish in time and was ended: "
            "the Vantorel is not known to hold what was written to it.");
    } else {
        what = QStringLiteral(
            "The Vantorel could not be read back after the write: it is not known to hold what "
            "was written to it.");
    }
    return what + keptAfterFailedWrite(deviceSettings);
}

QString UploadDownloadManager::erasedTitle() {
    return QStringLiteral("Profiles May Be Erased");
}

QString UploadDownloadManager::erasedText(bool timedOut) {
    const QString what =
        timedOut ? QStringLiteral("Writing to the Vantorel did not finish in time and was ended")
                 : QStringLiteral("Writing to the Vantorel failed");
    // The erase takes the whole profile area, and both writes carry the device settings.
    return what +
           QStringLiteral(
               " after the erase of its profile area had begun, so the Vantorel's "
               "profiles and device settings may have been erased.") +
           keptAfterFailedWrite(true);
}

QString UploadDownloadManager::unwrittenAreaTitle() {
    return QStringLiteral("Profiles Not Written");
}

QString UploadDownloadManager::unwrittenAreaText(bool readBack) {
    const QString what =
        readBack ? QStringLiteral(
                       "The Vantorel does not hold what was last written to it: reading it back "
                       "after that write found bytes other than those written.")
                 : QStringLiteral(
                       "The Vantorel holds none of its profiles, or only part of them: the last "
                       "write to it did not finish.");
    return what + QStringLiteral(
                      "<br/><br/>The profiles in the list are kept. Press Save Data to write "
                      "them to this Vantorel again.");
}

void UploadDownloadManager::endRewriteAllowance() {
    const bool ended = profilesMayBeErased;
    profilesMayBeErased = false;
    interruptedImages.clear();
    areasReadBack.clear();
    hexManager->setInterruptedWrites(interruptedImages);
    hexManager->setAreasReadBackAfterWrites(areasReadBack);
    if (ended) {
        emit rewriteAllowanceEnded();
    }
}

void UploadDownloadManager::leaveConnectedState() {
    endRewriteAllowance();
    emit settingsRead(false);
}

bool UploadDownloadManager::failureKeepsConnection(CommunicationDialog* dialog, bool writeRun) {
    if (writeRun && dialog != nullptr && dialog->profilesMayBeErased()) {
        profilesMayBeErased = true;
        // What the charger may now hold: part of this image, the rest erased.
        const QByteArray image = dialog->image();
        if (!image.isEmpty() && !interruptedImages.contains(image)) {
            interruptedImages.append(image);
        }
        hexManager->setInterruptedWrites(interruptedImages);
        hexManager->setAreasReadBackAfterWrites(areasReadBack);
        const bool timedOut = dialog->runTimedOut();
        // Past the write run, it was the read-back that did not show the write.
        const bool readBack = dialog->writeRanThrough();
        const bool deviceSettings = dialog->getMode() == CommunicationDialog::WriteSettings;
        const QString title = readBack ? unverifiedTitle() : erasedTitle();
        const QString text = readBack ? unverifiedText(readBackDiffered, timedOut, deviceSettings)
                                      : erasedText(timedOut);
        // The one box of this failure, once the dialog has gone.
        connect(dialog, &QObject::destroyed, this, [this, title, text]() {
            QTimer::singleShot(0, this, [this, title, text]() {
                showBox(window(), QMessageBox::Warning, title, text, Qt::RichText);
            });
        });
        return true;
    }
    // The list may be the only copy of the charger's profiles: Save Data stays available.
    return profilesMayBeErased;
}

void UploadDownloadManager::onReadDone(bool ok) {
    if (!ok && failureKeepsConnection(qobject_cast<CommunicationDialog*>(sender()), false)) {
        return;
    }
    emit settingsWrite(ok);
}

void UploadDownloadManager::onProfilesWritten(bool written) {
    if (written) {
        endRewriteAllowance();
        emit settingsWrite(true);
        return;
    }
    if (failureKeepsConnection(qobject_cast<CommunicationDialog*>(sender()), true)) {
        return;
    }
    emit settingsWrite(false);
}

void UploadDownloadManager::onSettingsWritten(bool written) {
    if (written) {
        endRewriteAllowance();
        emit unitSettingsWrite(true);
        return;
    }
    // Once its erase has begun, the pane's save may have left the charger without profiles as
    // well: the connection stays so that Save Data can write the list to it.
    if (failureKeepsConnection(qobject_cast<CommunicationDialog*>(sender()), true)) {
        return;
    }
    emit unitSettingsWrite(false);
}

void UploadDownloadManager::onImportedWithHardwareDefinitions(bool read) {
    if (read) {
        importedWithHardwareDefinitions = true;
    }
}

void UploadDownloadManager::importFSElements() {
    importReadImage(qobject_cast<CommunicationDialog*>(sender()));
}

void UploadDownloadManager::importReadImage(CommunicationDialog* reader) {
    // After Save Data the read-back's progress dialog has already shown its success look;
    // an image that then fails to import must not be left looking like a success.
    QPointer<CommunicationDialog> dialog = reader;
    // While the charger may hold only part of the list, a read that imports nothing changes
    // nothing: not the connection, not the list, not the unsaved marks, not the allowance.
    // So the read is reported (settingsRead) only once its image has been imported.
    const bool rewriteAwaited = profilesMayBeErased;
    if (rewriteAwaited) {
        // Checked as Save Data checks it: only this charger's own readable image replaces
        // the list that waits for it.
        const HEXGeneratorParser::HEXManager::ChargerCheck found = hexManager->checkCharger();
        switch (found) {
            case HEXGeneratorParser::HEXManager::ChargerCheck::SameCharger:
                if (dialog && dialog->getMode() == CommunicationDialog::Read) {
                    dialog->close();
                }
                break;
            case HEXGeneratorParser::HEXManager::ChargerCheck::PartlyWritten:
            case HEXGeneratorParser::HEXManager::ChargerCheck::AsReadBack:
                // What a failed write left on the charger: nothing or the first part of its
                // image, or not quite what it wrote. Importing that would put a shorter or
                // altered list in place of the one still to be written.
                if (dialog) {
                    dialog->close();
                }
                showBox(window(), QMessageBox::Warning, unwrittenAreaTitle(),
                        unwrittenAreaText(found ==
                                          HEXGeneratorParser::HEXManager::ChargerCheck::AsReadBack),
                        Qt::RichText);
                return;
            case HEXGeneratorParser::HEXManager::ChargerCheck::OtherCharger:
                if (dialog) {
                    dialog->showMismatch();
                }
                return;
            case HEXGeneratorParser::HEXManager::ChargerCheck::ReadFailed:
                if (dialog) {
                    // The failure look and box of a failed read (failureKeepsConnection).
                    dialog->readFail();
                } else {
                    CommunicationDialog::showFailedBox(window(), false);
                }
                return;
        }
    } else {
        emit settingsRead(true);
    }
    importedWithHardwareDefinitions = false;
    try {
        hexManager->importFSElements();
    } catch (int code) {
        if (dialog) {
            dialog->showFailure();
        }
        if (rewriteAwaited && code == 0) {
            // A file that cannot be read tells nothing of the charger: a failed read, as if
            // the uploader had failed.
            CommunicationDialog::showFailedBox(window(), false);
            return;
        }
        if (hexManager->lastImageIncomplete()) {
            showIncompleteArea();
        } else {
            showImportError(code);
        }
        leaveConnectedState();
        return;
    }
    if (!importedWithHardwareDefinitions) {
        // The version values chose no definitions of this charger, or its area is
        // incomplete: staying connected would let Save Data write an image without its
        // profiles, or without its own barcode.
        if (dialog) {
            dialog->showFailure();
        }
        showUnsupportedHardware();
        leaveConnectedState();
        return;
    }
    if (rewriteAwaited) {
        emit settingsRead(true);
    }
    // The charger holds readable profiles again, now in the list.
    endRewriteAllowance();
}

// ---- Save Data --------------------------------------------------------------------------

void UploadDownloadManager::on_writeButtonPressed() {
    const int count = hexManager->getNumProfiles();
    const int allowed = hexManager->getNumProfilesAllowed();
    if (allowed < count) {
        QMessageBox box(window());
        box.setWindowTitle(QStringLiteral("Upload profiles status"));
        box.setText(QStringLiteral("You currently have ") + QString::number(count) +
                    QStringLiteral(" profiles, but only ") + QString::number(allowed) +
                    QStringLiteral(" profiles can be exported to the Vantorel. Please delete "
                                   "some profiles and try again"));
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        emit saveDataRefused();
        return;
    }
    auto* dialog = new CommunicationDialog(window(), CommunicationDialog::WriteProfiles);
    connect(dialog, SIGNAL(settingsWrite(bool)), this, SLOT(onProfilesWritten(bool)));
    startCheckedWrite(dialog);
}

void UploadDownloadManager::startCheckedWrite(CommunicationDialog* dialog) {
    if (writeDialog) {
        // An earlier write's dialog still waiting: it no longer takes part.
        disconnect(this, SIGNAL(continueWrite()), writeDialog, SLOT(write()));
    }
    writeDialog = dialog;
    dialog->setPort(devicePath());
    connect(dialog, SIGNAL(settingsRead()), hexManager, SLOT(compareVantorelAndVX()));
    connect(this, SIGNAL(continueWrite()), dialog, SLOT(write()));
    dialog->start();
}

void UploadDownloadManager::continueWithWrite(bool match) {
    // The dialog may be closed meanwhile (also during a box below); then there is nothing to
    // continue.
    QPointer<CommunicationDialog> dialog = writeDialog;
    writeDialog = nullptr;
    if (!dialog) {
        return;
    }
    const bool paneSave = dialog->getMode() == CommunicationDialog::WriteSettings;
    disconnect(dialog, SIGNAL(settingsRead()), hexManager, SLOT(compareVantorelAndVX()));
    if (!match && hexManager->lastCheckReadFailed()) {
        // The file read cannot be read or its structs do not parse: a failed read, not
        // another charger. Its outcome is a failed run's (failureKeepsConnection), and
        // nothing is erased or written.
        disconnect(this, SIGNAL(continueWrite()), dialog, SLOT(write()));
        dialog->readFail();
        return;
    }
    if (!match) {
        dialog->showMismatch();
        disconnect(this, SIGNAL(continueWrite()), dialog, SLOT(write()));
        if (profilesMayBeErased) {
            // The charger that waits for the list may be put back on the port: the
            // connection, the list and the allowance stay, and no outcome of a write comes.
            if (!paneSave) {
                emit saveDataRefused();
            }
            return;
        }
        if (paneSave) {
            emit unitSettingsWrite(false);
        } else {
            emit settingsWrite(false);
        }
        return;
    }
    // The pane's save wrote its image before the read; Save Data writes the list now.
    if (!paneSave && !hexManager->writeProfilesAndSettingsToHEX(QString())) {
        disconnect(this, SIGNAL(continueWrite()), dialog, SLOT(write()));
        showBox(window(), QMessageBox::Critical, QStringLiteral("Error while uploading!"),
                QStringLiteral("An error occured while exporting profiles to HEX. Please try "
                               "again."));
        // Nothing runs any more: the dialog leaves its working look and can be closed. The
        // charger was not touched, so the connection stands, and no outcome will come.
        if (dialog) {
            dialog->showFailure();
        }
        emit saveDataRefused();
        return;
    }
    // The read-back tells whether the charger holds the write.
    connect(dialog, SIGNAL(settingsRead()), this, SLOT(checkReadBack()));
    emit continueWrite();
    disconnect(this, SIGNAL(continueWrite()), dialog, SLOT(write()));
}

void UploadDownloadManager::checkReadBack() {
    QPointer<CommunicationDialog> dialog = qobject_cast<CommunicationDialog*>(sender());
    if (!dialog) {
        return;
    }
    disconnect(dialog, SIGNAL(settingsRead()), this, SLOT(checkReadBack()));
    QByteArray found;
    const HEXGeneratorParser::HEXManager::ReadBack held =
        hexManager->readBackHolds(dialog->image(), &found);
    if (held != HEXGeneratorParser::HEXManager::ReadBack::Holds) {
        // A failed write (failureKeepsConnection). What the charger was found to hold came
        // from it just now: the next Save Data may write the list over exactly that.
        const bool differs = held == HEXGeneratorParser::HEXManager::ReadBack::Differs;
        if (differs && !found.isEmpty() && !areasReadBack.contains(found)) {
            areasReadBack.append(found);
        }
        readBackDiffered = differs;
        dialog->writeNotVerified();
        readBackDiffered = false;
        return;
    }
    const bool readBackImported = dialog->getMode() == CommunicationDialog::WriteProfiles;
    dialog->writeVerified();
    if (readBackImported && dialog) {
        // The list shows what the charger now holds. The pane's save only compares: its
        // profiles and device settings stay as they are.
        importReadImage(dialog);
    }
}

// ---- The settings pane's save -------------------------------------------------------------

void UploadDownloadManager::saveUnitSettingsToVan(QList<ProfileSettings*> profiles) {
    const bool exported = hexManager->writeProfilesToHEX(profiles);
    // The profiles were built for this write alone and are handed over with it.
    qDeleteAll(profiles);
    if (!exported) {
        showBox(window(), QMessageBox::Critical, QStringLiteral("Error while uploading!"),
                QStringLiteral("An error occured while exporting settings to HEX. Please try "
                               "again."));
        return;
    }
    // The same device check as Save Data's comes before the erase: the profiles, statistics
    // and barcode of one charger are never written over another's.
    auto* dialog = new CommunicationDialog(window(), CommunicationDialog::WriteSettings);
    connect(dialog, SIGNAL(settingsWrite(bool)), this, SLOT(onSettingsWritten(bool)));
    startCheckedWrite(dialog);
}

// ---- Disconnect and reset ---------------------------------------------------------------

void UploadDownloadManager::on_disconnectButtonPressed() {
    leaveConnectedState();
    ResetFrame::send(port, window());
}

void UploadDownloadManager::onResetFromFirmware(QString firmwarePort) {
    port = firmwarePort.remove(PortEnumerator::devicePathPrefix);
    on_disconnectButtonPressed();
}

void UploadDownloadManager::onResetFinished(int, QProcess::ExitStatus) {}

void UploadDownloadManager::onResetFailed(QProcess::ProcessError error) {
    QTextStream(stdout) << "Error resetting: " << int(error) << Qt::endl;
}

}  // namespace UploadDownload
