#include "HEXGeneratorParser/manager/hexmanager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <cstdio>

#include "HEXGeneratorParser/hexutility.h"
#include "HEXGeneratorParser/readfromhex.h"
#include "HEXGeneratorParser/writetohex.h"
#include "ImportProfiles/importprofilesmain.h"
#include "ImportProfiles/parsedfselement.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"

namespace HEXGeneratorParser {

namespace {

const char fileFilter[] = "HEX files (*.hex);;Any files (*.*)";
const char exportTitle[] = "Export to HEX status";

void showExportBox(QWidget* parent, const QString& text) {
    QMessageBox box(parent);
    box.setWindowTitle(QString::fromLatin1(exportTitle));
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

// Counts the passes under way for as long as one runs, also when it ends by throwing.
class PassDepth {
public:
    explicit PassDepth(int& depth) : depth(depth) { ++depth; }
    ~PassDepth() { --depth; }
    PassDepth(const PassDepth&) = delete;
    PassDepth& operator=(const PassDepth&) = delete;

private:
    int& depth;
};

}  // namespace

HEXManager::HEXManager(QWidget* parentWidget, QListWidget* profileList,
                       HParser::Generator* generator, ImportProfiles::ImportProfilesMain* importer,
                       QObject* parent)
    : QObject(parent),
      parentWidget(parentWidget),
      profileList(profileList),
      generator(generator),
      importer(importer),
      lastFolder(QStringLiteral("saved_profiles")),
      numProfilesAllowed(HexUtility::getNumProfilesAllowed(generator)) {}

int HEXManager::getNumProfiles() const {
    return profileList != nullptr ? profileList->count() : 0;
}

int HEXManager::getNumProfilesAllowed() const {
    return HexUtility::getNumProfilesAllowed(generator);
}

void HEXManager::setInterruptedWrites(const QList<QByteArray>& images) {
    interruptedWrites = images;
}

bool HEXManager::readAreaIsInterruptedWrite(bool* whole) const {
    if (whole != nullptr) {
        *whole = false;
    }
    if (interruptedWrites.isEmpty()) {
        return false;
    }
    ReadFromHEX area;
    if (!area.readHEXFile(SharedNames::fsToReadFile, generator->getProfileStartAddress())) {
        return false;
    }
    const std::vector<unsigned char>& held = area.getProfileImage();
    for (const QByteArray& image : interruptedWrites) {
        ReadFromHEX sent;
        if (!sent.readHEXData(image, generator->getProfileStartAddress())) {
            continue;
        }
        const std::vector<unsigned char>& wanted = sent.getProfileImage();
        bool fits = held.size() == wanted.size();
        for (size_t i = 0; fits && i < held.size(); ++i) {
            fits = held[i] == wanted[i] || ReadFromHEX::isErased(int(i), held[i]);
        }
        if (fits) {
            if (whole != nullptr) {
                *whole = held == wanted;
            }
            return true;
        }
    }
    return false;
}

bool HEXManager::rowsFitImage(int rows) const {
    return rows <= numProfilesAllowed;
}

// ---------------------------------------------------------------------------------------
// Writing

bool HEXManager::writeProfilesToHEX(QList<ProfileSettings*> profiles) {
    QList<HParser::StructSettings*> chemistry;
    QList<HParser::StructSettings*> stats;
    for (ProfileSettings* profile : profiles) {
        if (profile == nullptr) {
            continue;
        }
        chemistry.append(profile->getSettings());
        if (profile->getProfileStats() != nullptr) {
            stats.append(profile->getProfileStats()->getSettings());
        }
    }
    WriteToHEX writer;
    return writer.write(SharedNames::fsToWriteFile, chemistry, stats, generator);
}

bool HEXManager::writeProfilesAndSettingsToHEX(const QString& fileName) {
    const QString target = fileName.isEmpty() ? SharedNames::fsToWriteFile : fileName;
    const int rows = getNumProfiles();
    // Both callers refuse a longer list first; should one reach here all the same, nothing
    // is renumbered or written.
    if (!rowsFitImage(rows)) {
        std::printf("%d profiles do not fit the image, which holds %d\n", rows, numProfilesAllowed);
        return false;
    }
    QList<ProfileName*> rowWidgets;
    for (int i = 0; i < rows; ++i) {
        ProfileName* row = ProfileNameListWidget::rowWidgetAt(profileList, i);
        if (row == nullptr || row->getProfileSettings() == nullptr) {
            std::printf("Row %d of the profile list holds no profile\n", i);
            return false;
        }
        rowWidgets.append(row);
    }

    QList<HParser::StructSettings*> chemistry;
    QList<HParser::StructSettings*> stats;
    for (int i = 0; i < rowWidgets.size(); ++i) {
        ProfileName* row = rowWidgets.at(i);
        ProfileSettings* profile = row->getProfileSettings();
        // On the way to the charger the "**" mark stays until the write has succeeded (the list
        // hears that through profilesWrittenToVantorel); an export to a file clears it here.
        if (!fileName.isEmpty()) {
            row->setTitleText(HParser::StructSettings::valueText(profile->getSettings(), "title"));
        }
        row->setDescriptionText(
            HParser::StructSettings::valueText(profile->getSettings(), "description"));
        row->setEditing(false);
        profile->setProfileId(i);
        chemistry.append(profile->getSettings());
        if (profile->getProfileStats() != nullptr) {
            stats.append(profile->getProfileStats()->getSettings());
        }
    }
    WriteToHEX writer;
    return writer.write(target, chemistry, stats, generator);
}

// ---------------------------------------------------------------------------------------
// Importing

void HEXManager::importFSElements() {
    if (passDepth > 0 || (sender() != nullptr && sender() == generator)) {
        // Reached through the generator's signal that the strict definitions have loaded:
        // nothing may be thrown through the emission. The failure goes to the pass that
        // emitted, which throws it once its emit has returned.
        try {
            if (passDepth == 0) {
                // Not nested in an import: a device import of its own.
                ImportRun run;
                run.fileName = SharedNames::fsToReadFile;
                runImport(run);
            } else {
                runPass();
            }
        } catch (int code) {
            if (passDepth > 0) {
                carriedFailure = std::current_exception();
            } else {
                std::printf("Error parsing flashstack elements #%d\n", code);
            }
        } catch (...) {
            if (passDepth > 0) {
                carriedFailure = std::current_exception();
            } else {
                throw;
            }
        }
        return;
    }
    ImportRun run;
    run.fileName = SharedNames::fsToReadFile;
    runImport(run);
}

bool HEXManager::runImport(const ImportRun& run) {
    const ImportRun outer = currentRun;
    currentRun = run;
    try {
        PassDepth depth(passDepth);
        runPass();
    } catch (...) {
        currentRun = outer;
        throw;
    }
    const bool finalPassReached = currentRun.finalPassReached;
    currentRun = outer;
    return finalPassReached;
}

void HEXManager::runPass() {
    ReadFromHEX reader;
    if (!reader.readHEXFile(currentRun.fileName, generator->getProfileStartAddress())) {
        throw 0;
    }
    const QList<ImportProfiles::ParsedFSElement*> elements = reader.parseFSElements(generator);
    importer->clearElements();
    importer->importFSElements(elements);

    if (generator->isMasterLoaded()) {
        // The generator now loads the definitions chosen by the parsed version values and,
        // when it found some, runs the second pass from within this emission.
        const std::exception_ptr outerFailure = carriedFailure;
        carriedFailure = nullptr;
        emit sortedFSElements();
        const std::exception_ptr failure = carriedFailure;
        carriedFailure = outerFailure;
        if (failure) {
            std::rethrow_exception(failure);
        }
        return;
    }

    // The image has parsed with the definitions that apply: only now may the list go.
    currentRun.finalPassReached = true;
    if (currentRun.fileName == SharedNames::fsToReadFile) {
        recordIdentity(elements);
    }
    if (currentRun.replacesList) {
        emit deleteAllProfiles();
    }
    emit unitSettingsRead_hex(true);
    importer->importProfiles(importer->getProfileElements(), importer->getStatsElements(),
                             currentRun.usedIds);
}

QString HEXManager::identityNameOf(const ImportProfiles::ParsedFSElement* element) const {
    const QString name = element->getValues().value(QStringLiteral("name"));
    return generator->findDeviceInfoStruct(name) != nullptr ? name : QString();
}

void HEXManager::recordIdentity(const QList<ImportProfiles::ParsedFSElement*>& elements) {
    identityRead.clear();
    for (const ImportProfiles::ParsedFSElement* element : elements) {
        const QString name = identityNameOf(element);
        if (!name.isEmpty() && !identityRead.contains(name)) {
            identityRead.append(name);
        }
    }
}

bool HEXManager::lastImageLackedHardwareVersion() const {
    return !generator->isHardwareVersionRead();
}

void HEXManager::on_importFromHEXButtonClicked() {
    importFileName = QFileDialog::getOpenFileName(
        parentWidget, QStringLiteral("Select HEX File to Import Profiles"), lastFolder,
        QString::fromLatin1(fileFilter));
    if (importFileName.isEmpty()) {
        return;
    }
    lastFolder = QFileInfo(importFileName).absolutePath();

    ImportRun run;
    run.fileName = importFileName;
    run.replacesList = false;
    if (getNumProfiles() > 0) {
        const int answer = MessageBoxes::askAddReplaceOrCancelProfiles(parentWidget);
        if (answer == QMessageBox::Cancel) {
            // Escape or the close button: the user chose neither, so the list stays as it is.
            return;
        }
        if (answer == QMessageBox::Yes) {
            usedProfileIds.append(ProfileNameListWidget::usedProfileIds(profileList));
        } else {
            // Replacing: the list goes once the file has been read and parsed.
            run.replacesList = true;
        }
    }
    run.usedIds = usedProfileIds;

    bool imported = false;
    try {
        imported = runImport(run);
    } catch (int code) {
        switch (code) {
            case 1:
                MessageBoxes::showHEXImportChecksumError(parentWidget);
                break;
            case 2:
                MessageBoxes::showHEXImportTypeError(parentWidget);
                break;
            default:
                // 0 (not readable) and the image faults without a message of their own:
                // no page count (3), a type byte below 3 (4).
                MessageBoxes::showHEXImportError(parentWidget);
                break;
        }
        return;
    }
    if (!imported) {
        // The image's version values choose no hardware-specific definitions: nothing could
        // be imported.
        MessageBoxes::showHEXImportError(parentWidget);
    }
}

// ---------------------------------------------------------------------------------------
// Device check

void HEXManager::compareVantorelAndVX() {
    std::printf("compare vantorel and vx\n");
    std::fflush(stdout);
    checkReadFailed = false;
    if (readAreaIsInterruptedWrite()) {
        // Every byte is erased or what the failed write to this charger was sending.
        std::printf("The Vantorel holds what an interrupted write left of its image\n");
        std::fflush(stdout);
        emit vantorelAndVXMatch(true);
        return;
    }
    ReadFromHEX reader;
    if (!reader.readHEXFile(SharedNames::fsToReadFile, generator->getProfileStartAddress())) {
        // The file the read left is no Intel HEX image (corrupt, cut off or missing): the read
        // went wrong, and nothing tells which charger is on the port.
        checkReadFailed = true;
        emit vantorelAndVXMatch(false);
        return;
    }
    QList<ImportProfiles::ParsedFSElement*> elements;
    try {
        elements = reader.parseFSElements(generator);
    } catch (int code) {
        std::printf("Error parsing flashstack elements #%d\n", code);
        emit vantorelAndVXMatch(false);
        return;
    }
    bool match = true;
    int deviceStructsRead = 0;
    QStringList missing = identityRead;
    for (const ImportProfiles::ParsedFSElement* element : elements) {
        // Only the version, hardware-version and barcode structs take part.
        const QString name = identityNameOf(element);
        if (name.isEmpty()) {
            continue;
        }
        ++deviceStructsRead;
        missing.removeAll(name);
        HParser::StructSettings* read = element->toStructSettings(generator);
        const bool differs =
            read == nullptr || !generator->findDeviceInfoStruct(name)->equals(read);
        delete read;
        if (differs) {
            match = false;
            break;
        }
    }
    qDeleteAll(elements);
    if (match && deviceStructsRead == 0) {
        // Nothing read tells which charger this is.
        std::printf("No version, hardware version or barcode read from the Vantorel\n");
        std::fflush(stdout);
        match = false;
    } else if (match && !missing.isEmpty()) {
        // A struct that told the connected charger apart is not there to compare.
        std::printf("Not read from the Vantorel: %s\n", qPrintable(missing.join(", ")));
        std::fflush(stdout);
        match = false;
    }
    emit vantorelAndVXMatch(match);
}

// ---------------------------------------------------------------------------------------
// Export

void HEXManager::on_exportAsHEXButtonClicked() {
    exportFileName = QFileDialog::getSaveFileName(
        parentWidget, QStringLiteral("Select HEX File to Export Profiles"), lastFolder,
        QString::fromLatin1(fileFilter));
    if (exportFileName.isEmpty()) {
        return;
    }
    lastFolder = QFileInfo(exportFileName).absolutePath();

    const int rows = getNumProfiles();
    if (!rowsFitImage(rows)) {
        showExportBox(parentWidget,
                      QStringLiteral("You currently have ") + QString::number(rows) +
                          QStringLiteral(" profiles, but only ") +
                          QString::number(numProfilesAllowed) +
                          QStringLiteral(" profiles can be exported to a single HEX file. "
                                         "Please delete some profiles and try again"));
        return;
    }
    const bool ok = writeProfilesAndSettingsToHEX(exportFileName);
    showExportBox(parentWidget,
                  ok ? QStringLiteral("The profiles have been successfully exported!")
                     : QStringLiteral("An error occured while exporting profiles to HEX. "
                                      "Please try again."));
}

}  // namespace HEXGeneratorParser
