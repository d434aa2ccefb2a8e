#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "device_link/core/versionstring.h"

class QMessageBox;
class QWidget;

// The application's shared user messages. Each function builds one modal QMessageBox on
// the given parent window, shows it with exec() and returns its result.
namespace MessageBoxes {

// Shows one built box and returns its result. The default shows it modally with exec(); a
// replacement (fuzzing, batch runs) answers it at once without an event loop, for example by
// returning a standard button or clicking one of box.buttons().
using BoxRunner = std::function<int(QMessageBox& box)>;
// Replaces how every box of these functions is shown; an empty runner restores exec().
void setBoxRunner(BoxRunner runner);

// Installation and start-up.
int showUploaderMissing(QWidget* parent);
int showMasterFileMissing(QWidget* parent);
int showDeviceFileMissing(QWidget* parent);
int showSuiteFolderMissing(QWidget* parent);

// Profile import. askAddOrReplaceProfiles returns QMessageBox::Yes when "&Add Profiles" was
// clicked and QMessageBox::No for every other way of closing the box.
int askAddOrReplaceProfiles(QWidget* parent);
// The same question, with Escape and the title-bar close button cancelling: returns
// QMessageBox::Yes for "&Add Profiles", QMessageBox::No for "&Replace Profiles" and
// QMessageBox::Cancel for every other way of closing the box.
int askAddReplaceOrCancelProfiles(QWidget* parent);
int askDeleteAllProfiles(QWidget* parent);
int showHEXImportError(QWidget* parent);
int showHEXImportChecksumError(QWidget* parent);
int showHEXImportTypeError(QWidget* parent);
int showXMLReadError(QWidget* parent);

// A step that leaves the profile list behind while the charger does not hold it (the last
// write to it failed, so the list is the profiles' only copy): leaving the device, ending the
// suite, or the firmware tool, whose flash ends in a reset.
enum class ListLeavingStep { Disconnect, Exit, CloseWindow, FirmwareUpdate };
// Asks before such a step; the file it offers to save holds the profiles and the device
// settings, as the failed write did. Returns QMessageBox::Save for "&Save to File...",
// QMessageBox::Discard for the button that takes the step anyway ("&Disconnect Anyway" and
// so on) and QMessageBox::Cancel for Cancel, Escape and the title-bar close button.
int askBeforeLeavingUnwrittenList(QWidget* parent, ListLeavingStep step);

// Updates.
int showNewFirmwareDownloaded(QWidget* parent);
int showUpdateCheckError(QWidget* parent);
int showNewSoftwareAvailable(QWidget* parent);
// Said when a downloaded bundle is not loaded at once because the list waits to be written
// to the charger (loading it would leave the connection that Save Data needs): when it will be
// loaded. The title and text, for comparing with.
int showBundleLoadedLater(QWidget* parent);
QString bundleLoadedLaterTitle();
QString bundleLoadedLaterText();
int showSoftwareUpdateRequired(QWidget* parent, const QString& bundleVersion,
                               const VersionString& minSoftwareVersion);

// Profiles outside the hardware limits.
int showProfilesNotImportable(QWidget* parent, const QString& hardwareVoltage,
                              const QStringList& profileNames);
int askRemoveOutOfBoundsProfiles(QWidget* parent, const QString& hardwareVoltage,
                                 const QStringList& profileNames);
// Sets the title "Incompatible Profiles" and the text listing the names; returns box.
QMessageBox* fillIncompatibleProfilesBox(QMessageBox* box, const QString& hardwareVoltage,
                                         const QString& closingText, const QStringList& names);

// Help and About.
int showBasicUsageHelp(QWidget* parent);
int showAbout(QWidget* parent);

// Addresses built from the build settings of the product.
// The maker's software download page (shown as a link, never fetched).
QString softwareDownloadAddress();
// The maker's online charge simulator.
QString chargeSimulatorAddress();
// The maker's product page.
QString productPageAddress();

}  // namespace MessageBoxes
