/*
 * Builds and shows the application's message boxes: installation, import and update notices,
 * profile questions, and the help and about texts. Each box is built on the stack and shown
 * through run, which uses the runner set by setBoxRunner when there is one and exec() otherwise,
 * so boxes can be answered without a modal loop. The profile questions add their own buttons and
 * read the clicked one, turning it back into a standard QMessageBox answer for the caller. Plain
 * notices share showPlain, the two add-or-replace questions share runAddOrReplaceBox, and the two
 * incompatible-profile boxes share fillIncompatibleProfilesBox. Addresses and credit lines come
 * from build-time macros.
 */
#include "app/boxes/messageboxes.h"

#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>

#include "app/common/sharednames.h"
#include "device_link/core/bundleinfo.h"

namespace MessageBoxes {

namespace {

// The uploader's executable, the one the installation check looks for.
const char uploaderExecutable[] = "bootlink.exe";

// Lead of the centred lines of the About box.
const QString aboutIndent(22, QLatin1Char(' '));

// A function-local static, created on first use, so setBoxRunner may be called before any box is
// shown; it stays empty until then.
BoxRunner& boxRunner() {
    static BoxRunner runner;
    return runner;
}

// Every box is shown here: modal with exec(), or handed to the runner that replaces it.
int run(QMessageBox& box) {
    // An empty runner tests false, and the box then runs modally; either way the int returned
    // becomes the box's answer.
    const BoxRunner& runner = boxRunner();
    return runner ? runner(box) : box.exec();
}

// The common form: title, text, icon (none for NoIcon), the standard OK button.
int showPlain(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
    // Lives on the stack, so the box is gone when the call returns.
    QMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(text);
    // setIcon is skipped for NoIcon, leaving the box without an icon.
    if (icon != QMessageBox::NoIcon) {
        box.setIcon(icon);
    }
    return run(box);
}

}  // namespace

void setBoxRunner(BoxRunner runner) {
    // Replaces any earlier runner; an empty runner brings back exec().
    boxRunner() = std::move(runner);
}

QString softwareDownloadAddress() {
    // The host macro is joined with the literals at compile time, so it must expand to a string
    // literal.
    return QStringLiteral("https://" VANTOREL_UPDATE_HOST
                          "/downloads/?file=VantorelProfileEditor_Windows");
}

QString chargeSimulatorAddress() {
    return QStringLiteral("https://" VANTOREL_SIMULATOR_HOST "/tools/charge-simulator.html");
}

QString productPageAddress() {
    return QStringLiteral(VANTOREL_PRODUCT_PAGE);
}

int showUploaderMissing(QWidget* parent) {
    // The file name in the text comes from the same constant as the one the check looks for.
    return showPlain(parent, QMessageBox::Critical, QStringLiteral("Installation Error"),
                     QStringLiteral("The executable ") + QLatin1String(uploaderExecutable) +
                         QStringLiteral(" could not be found. Please try reinstalling the "
                                        "program."));
}

int showMasterFileMissing(QWidget* parent) {
    // The master file's name comes from SharedNames, so the message names the same file the suite
    // opens.
    return showPlain(
        parent, QMessageBox::Critical, QStringLiteral("Installation Error"),
        QStringLiteral("The file \"") + SharedNames::masterVXFile +
            QStringLiteral("\" could not be found.\n\nPlease try reinstalling the program. If "
                           "that doesn't work the \".vantorel\" bundle might be corrupted, try "
                           "looking for a more recent version of software."));
}

int showDeviceFileMissing(QWidget* parent) {
    return showPlain(parent, QMessageBox::Critical, QStringLiteral("Installation Error"),
                     QStringLiteral("The file device.txt could not be found. Please try "
                                    "reinstalling the program.If that doesn't work the "
                                    ".vantorel bundle might be corrupted, please find a new "
                                    "one."));
}

int showSuiteFolderMissing(QWidget* parent) {
    return showPlain(parent, QMessageBox::Critical, QStringLiteral("Installation Error"),
                     QStringLiteral("The folder Vantorel Software Suite Files could not be "
                                    "found. Please try reinstalling the program."));
}

namespace {

// The add-or-replace question; cancelOnEscape gives the box a hidden escape button, so that
// Escape and the close button no longer answer "&Replace Profiles".
int runAddOrReplaceBox(QWidget* parent, bool cancelOnEscape) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Add Profiles to List?"));
    box.setText(
        QStringLiteral("Do you want to add the imported profiles to the current list "
                       "of profiles, or replace them?<br>"));
    box.setIcon(QMessageBox::Question);
    // With only these two buttons, Qt takes the single NoRole button as the escape button, which
    // is why Escape otherwise answers Replace.
    QPushButton* add = box.addButton(QStringLiteral("&Add Profiles"), QMessageBox::YesRole);
    QPushButton* replace = box.addButton(QStringLiteral("&Replace Profiles"), QMessageBox::NoRole);
    if (cancelOnEscape) {
        QPushButton* cancel = box.addButton(QMessageBox::Cancel);
        // Hidden, so it can only be reached through Escape or the window's close button.
        cancel->hide();
        box.setEscapeButton(cancel);
    }
    // The return of run is not used: the answer is read from clickedButton, since exec returns no
    // standard value for custom buttons.
    run(box);
    // Add maps to Yes in both forms.
    if (box.clickedButton() == add) {
        return QMessageBox::Yes;
    }
    // Without the hidden cancel, any answer but Add counts as No; with it, only Replace gives No,
    // and anything else (Escape, close, no click) gives Cancel.
    if (!cancelOnEscape || box.clickedButton() == replace) {
        return QMessageBox::No;
    }
    return QMessageBox::Cancel;
}

}  // namespace

int askAddOrReplaceProfiles(QWidget* parent) {
    return runAddOrReplaceBox(parent, false);
}

int askAddReplaceOrCancelProfiles(QWidget* parent) {
    return runAddOrReplaceBox(parent, true);
}

int askDeleteAllProfiles(QWidget* parent) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Delete All Profiles?"));
    box.setText(
        QStringLiteral("This will remove all profiles from the profile list. This "
                       "operation cannot be undone. Continue?"));
    box.setIcon(QMessageBox::Question);
    // Standard buttons, so run's return is the button pressed.
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default, so pressing Enter does not delete the list.
    box.setDefaultButton(QMessageBox::No);
    return run(box);
}

int askBeforeLeavingUnwrittenList(QWidget* parent, ListLeavingStep step) {
    QString taken;
    QString goOn;
    // The step sets both the verb in the warning and the label of the button that goes on.
    switch (step) {
        case ListLeavingStep::Disconnect:
            taken = QStringLiteral("disconnect");
            goOn = QStringLiteral("&Disconnect Anyway");
            break;
        case ListLeavingStep::Exit:
            taken = QStringLiteral("exit");
            goOn = QStringLiteral("E&xit Anyway");
            break;
        case ListLeavingStep::CloseWindow:
            taken = QStringLiteral("close the suite");
            goOn = QStringLiteral("&Close Anyway");
            break;
        case ListLeavingStep::FirmwareUpdate:
            taken = QStringLiteral("update the firmware");
            goOn = QStringLiteral("&Update Firmware Anyway");
            break;
    }
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Profiles Not Saved to Vantorel"));
    box.setText(QStringLiteral("The Vantorel does not hold the profiles in the list: the last "
                               "write to it failed, and the list is now their only copy.\n\n"
                               "If you %1 now, they are lost unless you save them to a file "
                               "first. \"Save to File...\" saves the profiles and device "
                               "settings, as File > Save Profiles and Device Settings to "
                               "File... does. To write them to the Vantorel instead, press "
                               "Cancel, then Save Data.")
                    .arg(taken));
    QPushButton* save = box.addButton(QStringLiteral("&Save to File..."), QMessageBox::AcceptRole);
    QPushButton* anyway = box.addButton(goOn, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    // Saving is the default, so Enter keeps the profiles.
    box.setDefaultButton(save);
    // Escape and the close button pick Cancel.
    box.setEscapeButton(cancel);
    // The answer comes from clickedButton: Save to File gives Save, the go-on button gives
    // Discard, and everything else, even no click, gives Cancel.
    run(box);
    if (box.clickedButton() == save) {
        return QMessageBox::Save;
    }
    if (box.clickedButton() == anyway) {
        return QMessageBox::Discard;
    }
    return QMessageBox::Cancel;
}

int showHEXImportError(QWidget* parent) {
    // The three HEX import notices share title and text and differ only in the fault named at the
    // end.
    return showPlain(parent, QMessageBox::Warning, QStringLiteral("Import from HEX status"),
                     QStringLiteral("An error occured while importing profiles from HEX. Please "
                                    "try again."));
}

int showHEXImportChecksumError(QWidget* parent) {
    return showPlain(parent, QMessageBox::Warning, QStringLiteral("Import from HEX status"),
                     QStringLiteral("An error occured while importing profiles from HEX. Please "
                                    "try again. (Checksum)"));
}

int showHEXImportTypeError(QWidget* parent) {
    return showPlain(parent, QMessageBox::Warning, QStringLiteral("Import from HEX status"),
                     QStringLiteral("An error occured while importing profiles from HEX. Please "
                                    "try again. (Invalid Type Field)"));
}

int showXMLReadError(QWidget* parent) {
    return showPlain(parent, QMessageBox::Warning, QStringLiteral("Import from XML status"),
                     QStringLiteral("Failed to read the XML file specified. Please try again."));
}

// Plain text; the menu path is written out, not linked.
int showNewFirmwareDownloaded(QWidget* parent) {
    return showPlain(parent, QMessageBox::Information, QStringLiteral("New Firmware!"),
                     QStringLiteral("The latest firmware has been downloaded. Please go to File "
                                    "-->Update Vantorel Firmware... to flash it."));
}

// Title and text are their own functions, so callers can show the same words without this box.
QString bundleLoadedLaterTitle() {
    return QStringLiteral("New Bundle Loaded Later");
}

QString bundleLoadedLaterText() {
    return QStringLiteral(
        "The new bundle is not loaded yet: the Vantorel does not hold the profiles in the list, "
        "and loading the bundle now would end the connection that Save Data needs to write "
        "them.\n\nThe bundle is loaded once Save Data has written the list to the Vantorel, or "
        "when you disconnect. The suite is then disconnected from the Vantorel.");
}

// Shows the two strings above in a plain information box.
int showBundleLoadedLater(QWidget* parent) {
    return showPlain(parent, QMessageBox::Information, bundleLoadedLaterTitle(),
                     bundleLoadedLaterText());
}

int showUpdateCheckError(QWidget* parent) {
    return showPlain(parent, QMessageBox::Warning, QStringLiteral("Error!"),
                     QStringLiteral("An error occured while checking for firmware updates. "
                                    "Please make sure you are connected to the internet, and "
                                    "try again."));
}

int showNewSoftwareAvailable(QWidget* parent) {
    // The box's text format is left automatic and the text looks like HTML, so the anchor shows as
    // a link.
    return showPlain(parent, QMessageBox::Information, QStringLiteral("New Software Available!"),
                     QStringLiteral("There is a new software upgrade available! Please click <a "
                                    "href=\"") +
                         softwareDownloadAddress() +
                         QStringLiteral("\">here</a> to download the latest version."));
}

int showSoftwareUpdateRequired(QWidget* parent, const QString& bundleVersion,
                               const VersionString& minSoftwareVersion) {
    // Read once and used both as the link target and as its visible text.
    const QString address = softwareDownloadAddress();
    return showPlain(parent, QMessageBox::Information, QStringLiteral("Software Update Required"),
                     QStringLiteral("Vantorel Bundle v") + bundleVersion +
                         QStringLiteral(" requires Vantorel Software Suite v") +
                         minSoftwareVersion.toString() +
                         QStringLiteral(" or higher. You currently have ") +
                         QLatin1String(SharedLiterals::softwareVersion) +
                         QStringLiteral(". Download it from:<br/><center><a href = \"") + address +
                         QStringLiteral("\">") + address + QStringLiteral("</a></center>"));
}

// The names go one per line between blank lines, then the closing text; voltage "12" with names A
// and B gives "...the 12V ... hardware limits. \n\nA\nB\n\n" and the closing line. The same box
// pointer is returned.
QMessageBox* fillIncompatibleProfilesBox(QMessageBox* box, const QString& hardwareVoltage,
                                         const QString& closingText, const QStringList& names) {
    QString text = QStringLiteral("The following profiles aren't compatible with the ") +
                   hardwareVoltage + QStringLiteral("V Vantorel's hardware limits. ") +
                   QStringLiteral("\n\n");
    for (const QString& name : names) {
        text += name + QLatin1Char('\n');
    }
    text += QLatin1Char('\n') + closingText;
    box->setWindowTitle(QStringLiteral("Incompatible Profiles"));
    box->setText(text);
    return box;
}

int showProfilesNotImportable(QWidget* parent, const QString& hardwareVoltage,
                              const QStringList& profileNames) {
    // The box lives for this call only, so repeated imports leave no boxes behind.
    QMessageBox box(parent);
    // The two incompatible-profile boxes differ only in this closing line, icon and buttons.
    fillIncompatibleProfilesBox(&box, hardwareVoltage, QStringLiteral("They can not be imported."),
                                profileNames);
    box.setIcon(QMessageBox::Information);
    return run(box);
}

int askRemoveOutOfBoundsProfiles(QWidget* parent, const QString& hardwareVoltage,
                                 const QStringList& profileNames) {
    QMessageBox box(parent);
    fillIncompatibleProfilesBox(
        &box, hardwareVoltage,
        QStringLiteral("They must be removed. Are you sure you would like to continue?"),
        profileNames);
    box.setIcon(QMessageBox::Question);
    // Standard buttons, so run returns Yes or No when either is pressed.
    box.addButton(QMessageBox::No);
    box.addButton(QMessageBox::Yes);
    return run(box);
}

int showBasicUsageHelp(QWidget* parent) {
    // The HTML is joined from pieces: a heading, a font size of 4 around a numbered list of steps,
    // then notes linking to the charge simulator.
    const QString text =
        QStringLiteral(
            "<b><font size = \"5\">Vantorel Software Suite Basic Usage:</font></b><font "
            "size = \"") +
        QString::number(4) + QStringLiteral("\"><ol>") +
        QStringLiteral(
            "<li>Connect the USB end of the USB->TTL programming cable to your computer, and TRS "
            "end (1/8\" audio plug) to the programming adapter cable of the Vantorel.</li><br>") +
        QStringLiteral(
            "<li>Put the Vantorel in bootloader mode. With V0.9 or later firmware, this is done "
            "by pressing and holding both buttons to enter the setup menu, then selecting "
            "\"Connect to PC\". Alternately, it can be accomplished by leaving the Vantorel "
            "powered off for 15 seconds, and then pressing and holding the lower button when AC "
            "power is applied. If bootloader mode is accessed while powering on the Vantorel, "
            "the OLED display screen will be completely blank.</li><br>") +
        QStringLiteral(
            "<li>With the Vantorel on and in bootloader mode, you can then connect to it with the "
            "\"Connect to Vantorel\" button. This will read all the profiles and settings from "
            "the Vantorel and display them.</li><br>") +
        QStringLiteral(
            "<li>You will be prompted to select the COM port in a pop-up window. Usually the "
            "default is correct, but if in doubt, unplug and replug the USB cable from your "
            "computer to see which COM Port item disappears and then reappears from the "
            "list.</li>") +
        QStringLiteral(
            "</ol><b>Notes:</b><br/><br/>- If you are unsure about the meaning of any setting, "
            "hover over it's name. There are helpful tooltips for each one, even the advanced "
            "Device Settings</p><br/><br/>- If you are unsure of which profile to select, refer "
            "to our web app the <a href=\"") +
        chargeSimulatorAddress() + QStringLiteral("\">Charge Simulator</a>.</font>");

    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Basic Usage"));
    box.setText(text);
    // Widen the box so that the list does not wrap into a narrow column.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer is 520 wide and 0 high, which sets a minimum width without adding height.
        grid->addItem(new QSpacerItem(520, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    return run(box);
}

int showAbout(QWidget* parent) {
    // Used both as the link target and as its visible text.
    const QString page = productPageAddress();
    // aboutIndent leads each line after the first. The build line joins the version, the build
    // type and the compile date from __DATE__, and the bundle version is read from BundleInfo each
    // time the box is built.
    const QString text =
        QStringLiteral("<center><b>Vantorel Software Suite<br>") + aboutIndent +
        QStringLiteral("Build: ") + QLatin1String(SharedLiterals::softwareVersion) +
        QStringLiteral(" - ") + QLatin1String(SharedLiterals::buildType) + QStringLiteral(" - ") +
        QLatin1String(__DATE__) + QStringLiteral("<br><br></b>") + aboutIndent +
        QStringLiteral("Vantorel Bundle Version: v") +
        BundleInfo::value(QStringLiteral("bundle_version")) + QStringLiteral("<br><br>") +
        aboutIndent + QStringLiteral(VANTOREL_MAKER_LINE) + QStringLiteral("<br>") + aboutIndent +
        QStringLiteral(VANTOREL_CREDITS_LINE) + QStringLiteral("<br><br>") + aboutIndent +
        QStringLiteral("For more information and support, visit <a href=\"") + page +
        QStringLiteral("\">") + page + QStringLiteral("</a>") + QStringLiteral("</center>");
    // NoIcon, so showPlain leaves the About box without an icon.
    return showPlain(parent, QMessageBox::NoIcon, QStringLiteral("About Vantorel Software Suite"),
                     text);
}

}  // namespace MessageBoxes
