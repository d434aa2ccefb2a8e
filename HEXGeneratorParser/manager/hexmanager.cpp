#include "HEXGeneratorParser/manager/hexmanager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <cstdio>
#include <memory>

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

void HEXManager::setAreasReadBackAfterWrites(const QList<QByteArray>& areas) {
    areasReadBack = areas;
}

namespace {
// The profile image of HEX text (a file's or one held in memory); empty when it cannot be read.
QByteArray profileImageOf(ReadFromHEX& reader) {
    const std::vector<unsigned char>& image = reader.getProfileImage();
    return QByteArray(reinterpret_cast<const char*>(image.data()), int(image.size()));
}
}  // namespace

HEXManager::LeftByFailedWrite HEXManager::readAreaLeftByFailedWrite() const {
    if (interruptedWrites.isEmpty() && areasReadBack.isEmpty()) {
        return LeftByFailedWrite::Nothing;
    }
    // One reader for the images sent and then the area (it keeps its flash image's storage).
    ReadFromHEX area;
    QList<QByteArray> sentImages;
    for (const QByteArray& image : interruptedWrites) {
        if (area.readHEXData(image, generator->getProfileStartAddress())) {
            sentImages.append(profileImageOf(area));
        }
    }
    if (!area.readHEXFile(SharedNames::fsToReadFile, generator->getProfileStartAddress())) {
        return LeftByFailedWrite::Nothing;
    }
    const QByteArray held = profileImageOf(area);
    // Every byte erased or the byte that the image puts there.
    const auto leftByWriting = [&held](const QByteArray& wanted) {
        bool fits = held.size() == wanted.size();
        for (int i = 0; fits && i < held.size(); ++i) {
            fits = held.at(i) == wanted.at(i) || ReadFromHEX::isErased(i, uchar(held.at(i)));
        }
        return fits;
    };
    if (areasReadBack.contains(held)) {
        // The read-back may have found a wrong byte anywhere, in a type byte or an identity
        // struct too, and the cable may have been moved to another charger before it. So the
        // area is taken for this charger only where it shows this charger: its bytes, which
        // are those of an image sent to it but for one (or but for erased ones, as an
        // interrupted write leaves them), or its identity structs.
        for (const QByteArray& wanted : sentImages) {
            if (differsInOneByteAtMost(held, wanted) || leftByWriting(wanted)) {
                return LeftByFailedWrite::AsReadBack;
            }
        }
        switch (identityShownBy(area)) {
            case IdentityShown::ThisCharger:
                return LeftByFailedWrite::AsReadBack;
            case IdentityShown::AnotherCharger:
                return LeftByFailedWrite::ReadBackOfAnotherCharger;
            case IdentityShown::Unknown:
                break;
        }
        return LeftByFailedWrite::ReadBackOfNoKnownCharger;
    }
    for (const QByteArray& wanted : sentImages) {
        if (leftByWriting(wanted)) {
            return held == wanted ? LeftByFailedWrite::WholeImage
                                  : LeftByFailedWrite::InterruptedImage;
        }
    }
    return LeftByFailedWrite::Nothing;
}

bool HEXManager::differsInOneByteAtMost(const QByteArray& area, const QByteArray& image) {
    if (area.size() != image.size()) {
        return false;
    }
    int differing = 0;
    for (int i = 0; differing < 2 && i < area.size(); ++i) {
        differing += area.at(i) != image.at(i) ? 1 : 0;
    }
    return differing < 2;
}

HEXManager::IdentityShown HEXManager::identityShownBy(ReadFromHEX& area) const {
    // The walk passes over a struct whose checksum fails, but ends at a type byte it cannot
    // read: nothing after that byte is read at all. An identity struct that reads whole and
    // differs names another charger wherever it lies; this charger is shown only by every
    // identity struct of the loaded definitions read whole and equal.
    const QList<ImportProfiles::ParsedFSElement*> elements =
        area.parseFSElements(generator, ReadFromHEX::Unreadable::PassOver);
    QStringList equal;
    bool other = false;
    for (const ImportProfiles::ParsedFSElement* element : elements) {
        const QString name = identityNameOf(element);
        if (name.isEmpty()) {
            continue;
        }
        if (identityDiffers(element)) {
            other = true;
        } else {
            equal.append(name);
        }
    }
    qDeleteAll(elements);
    if (other) {
        return IdentityShown::AnotherCharger;
    }
    for (const HParser::StructSettings* own :
         {generator->getVersionInfo(), generator->getHardwareVersion(), generator->getBarcode()}) {
        if (own != nullptr && !equal.contains(own->getDescriptiveName())) {
            return IdentityShown::Unknown;
        }
    }
    return IdentityShown::ThisCharger;
}

bool HEXManager::identityDiffers(const ImportProfiles::ParsedFSElement* element) const {
    const HParser::StructSettings* own =
        generator->findDeviceInfoStruct(element->getValues().value(QStringLiteral("name")));
    if (own == nullptr) {
        return false;
    }
    std::unique_ptr<HParser::StructSettings> read(own->copy());
    element->applyTo(read.get(), ImportProfiles::ParsedFSElement::MissingText::KeepValue);
    return !own->equals(read.get());
}

HEXManager::ReadBack HEXManager::readBackHolds(const QByteArray& sentImage,
                                               QByteArray* found) const {
    if (found != nullptr) {
        found->clear();
    }
    ReadFromHEX area;
    if (!area.readHEXFile(SharedNames::fsToReadFile, generator->getProfileStartAddress())) {
        return ReadBack::Unreadable;
    }
    const QByteArray held = profileImageOf(area);
    if (found != nullptr) {
        *found = held;
    }
    ReadFromHEX sent;
    if (!sent.readHEXData(sentImage, generator->getProfileStartAddress())) {
        // Nothing to compare with: nothing shows that the charger holds the write.
        return ReadBack::Differs;
    }
    return profileImageOf(sent) == held ? ReadBack::Holds : ReadBack::Differs;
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
                run.fromCharger = true;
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
    run.fromCharger = true;
    if (!generator->isMasterLoaded()) {
        // Read while another charger's definitions are loaded: the image may belong to a
        // charger of another variant, whose structs those definitions cannot all read. Then
        // it is read as at Connect, from the master definitions.
        try {
            runImport(run);
            return;
        } catch (int code) {
            std::printf("Not readable with %s (#%d): reading it with the master definitions\n",
                        qPrintable(generator->getVXFilePath()), code);
        }
        generator->loadMasterVXFile();
    }
    runImport(run);
}

bool HEXManager::runImport(const ImportRun& run) {
    const ImportRun outer = currentRun;
    currentRun = run;
    if (run.fromCharger) {
        imageIncomplete = false;
    }
    try {
        PassDepth depth(passDepth);
        runPass();
    } catch (...) {
        currentRun = outer;
        throw;
    }
    const bool finalPassReached = currentRun.finalPassReached;
    currentRun = outer;
    if (run.fromCharger && !finalPassReached && !generator->isHardwareVersionRead()) {
        // No definitions were chosen, for want of the hardware version that would choose
        // them.
        imageIncomplete = true;
    }
    return finalPassReached;
}

void HEXManager::runPass() {
    ReadFromHEX reader;
    if (!reader.readHEXFile(currentRun.fileName, generator->getProfileStartAddress())) {
        throw 0;
    }
    QList<ImportProfiles::ParsedFSElement*> elements;
    try {
        elements = reader.parseFSElements(generator);
    } catch (int) {
        if (currentRun.fromCharger && reader.stoppedAtUnwrittenStruct()) {
            imageIncomplete = true;
        }
        throw;
    }
    importer->clearElements();
    importer->importFSElements(elements);

    if (generator->isMasterLoaded()) {
        loadChosenDefinitions();
        return;
    }
    if (currentRun.fromCharger) {
        // From the charger, the definitions are those its version values choose: a charger
        // of another variant than the one connected loads its own before its profiles are
        // read, and one for which none are chosen is not imported at all.
        const QString chosen = generator->strictVXFileNameOfImage();
        if (chosen.isEmpty()) {
            return;
        }
        if (chosen != generator->getVXFilePath()) {
            loadChosenDefinitions();
            return;
        }
        const QStringList held = identityNamesOf(elements);
        const HParser::StructSettings* barcode = generator->getBarcode();
        const QString cut = barcode == nullptr ? cutAtStructBoundary(elements) : QString();
        if (!cut.isEmpty()) {
            std::printf("The Vantorel's image is cut short: %s\n", qPrintable(cut));
            imageIncomplete = true;
            return;
        }
        if (barcode != nullptr && !held.contains(barcode->getDescriptiveName())) {
            // The definitions of this charger give it a barcode, and the image holds none:
            // a write cut short after the hardware version. Writing such a charger would put
            // the definitions' default barcode in place of its own.
            std::printf("The Vantorel's image holds no barcode\n");
            imageIncomplete = true;
            return;
        }
        identityRead = held;
    }
    // The image has parsed with the definitions that apply: only now may the list go.
    currentRun.finalPassReached = true;
    if (currentRun.replacesList) {
        emit deleteAllProfiles();
    }
    emit unitSettingsRead_hex(true);
    importer->importProfiles(importer->getProfileElements(), importer->getStatsElements(),
                             currentRun.usedIds);
}

void HEXManager::loadChosenDefinitions() {
    // The generator now loads the definitions chosen by the parsed version values and, when
    // it found some, runs the next pass from within this emission.
    const std::exception_ptr outerFailure = carriedFailure;
    carriedFailure = nullptr;
    emit sortedFSElements();
    const std::exception_ptr failure = carriedFailure;
    carriedFailure = outerFailure;
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QString HEXManager::cutAtStructBoundary(
    const QList<ImportProfiles::ParsedFSElement*>& elements) const {
    const auto nameOf = [](const HParser::StructSettings* s) {
        return s != nullptr ? s->getDescriptiveName() : QString();
    };
    const QString version = nameOf(generator->getVersionInfo());
    const QString settings = nameOf(generator->getGlobalSettings());
    const QString stats = nameOf(generator->getProfileStats());
    QStringList chemistries;
    for (const HParser::StructSettings* chemistry : generator->getChemistrySettings()) {
        chemistries << nameOf(chemistry);
    }
    bool versionHeld = false;
    bool settingsHeld = false;
    int statsHeld = 0;
    int profilesHeld = 0;
    for (const ImportProfiles::ParsedFSElement* element : elements) {
        const QString name = element->getValues().value(QStringLiteral("name"));
        versionHeld = versionHeld || name == version;
        settingsHeld = settingsHeld || name == settings;
        statsHeld += name == stats ? 1 : 0;
        profilesHeld += chemistries.contains(name) ? 1 : 0;
    }
    if (versionHeld && !settingsHeld) {
        return QStringLiteral("a version without the device settings");
    }
    if (statsHeld > profilesHeld) {
        return QStringLiteral("%1 profile statistics, %2 profiles")
            .arg(statsHeld)
            .arg(profilesHeld);
    }
    return QString();
}

QString HEXManager::identityNameOf(const ImportProfiles::ParsedFSElement* element) const {
    const QString name = element->getValues().value(QStringLiteral("name"));
    return generator->findDeviceInfoStruct(name) != nullptr ? name : QString();
}

QStringList HEXManager::identityNamesOf(
    const QList<ImportProfiles::ParsedFSElement*>& elements) const {
    QStringList names;
    for (const ImportProfiles::ParsedFSElement* element : elements) {
        const QString name = identityNameOf(element);
        if (!name.isEmpty() && !names.contains(name)) {
            names.append(name);
        }
    }
    return names;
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
    const ChargerCheck verdict = checkCharger();
    emit vantorelAndVXMatch(verdict == ChargerCheck::SameCharger ||
                            verdict == ChargerCheck::PartlyWritten ||
                            verdict == ChargerCheck::AsReadBack);
}

HEXManager::ChargerCheck HEXManager::checkCharger() {
    std::printf("compare vantorel and vx\n");
    std::fflush(stdout);
    lastCheckResult = [this]() {
        switch (readAreaLeftByFailedWrite()) {
            case LeftByFailedWrite::WholeImage:
                return ChargerCheck::SameCharger;
            case LeftByFailedWrite::InterruptedImage:
                // Every byte is erased or what the failed write to this charger was sending.
                std::printf("The Vantorel holds what a failed write left of its image\n");
                return ChargerCheck::PartlyWritten;
            case LeftByFailedWrite::AsReadBack:
                std::printf("The Vantorel holds the area read back after a failed write\n");
                return ChargerCheck::AsReadBack;
            case LeftByFailedWrite::ReadBackOfAnotherCharger:
                // Read back from another charger: the cable was moved before that read-back.
                std::printf("The area read back names another Vantorel\n");
                return ChargerCheck::OtherCharger;
            case LeftByFailedWrite::ReadBackOfNoKnownCharger:
                // Not what was sent but for one byte, and an identity struct that would tell
                // whose it is does not read whole: nothing shows which charger is on the port.
                std::printf("The area read back does not show which Vantorel it is\n");
                return ChargerCheck::ReadFailed;
            case LeftByFailedWrite::Nothing:
                break;
        }
        ReadFromHEX reader;
        if (!reader.readHEXFile(SharedNames::fsToReadFile, generator->getProfileStartAddress())) {
            // The file the read left is no Intel HEX image (corrupt, cut off or missing): the
            // read went wrong, and nothing tells which charger is on the port.
            return ChargerCheck::ReadFailed;
        }
        QList<ImportProfiles::ParsedFSElement*> elements;
        try {
            elements = reader.parseFSElements(generator);
        } catch (int code) {
            std::printf("Error parsing flashstack elements #%d\n", code);
            return ChargerCheck::ReadFailed;
        }
        // While a failed write awaits its rewrite, an area that does not show which charger
        // it is must not be taken for another charger: that is the charger still waiting.
        const bool rewriteAwaited = !interruptedWrites.isEmpty() || !areasReadBack.isEmpty();
        const HParser::StructSettings* pageCounter = generator->getPageCounter();
        bool pageCountRead = false;
        bool differs = false;
        QStringList held;
        for (const ImportProfiles::ParsedFSElement* element : elements) {
            const QString name = element->getValues().value(QStringLiteral("name"));
            pageCountRead = pageCountRead ||
                            (pageCounter != nullptr && name == pageCounter->getDescriptiveName());
            // Only the version, hardware-version and barcode structs take part.
            if (differs || identityNameOf(element).isEmpty()) {
                continue;
            }
            held.append(name);
            differs = identityDiffers(element);
        }
        qDeleteAll(elements);
        if (differs) {
            return ChargerCheck::OtherCharger;
        }
        QStringList missing = identityRead;
        for (const QString& name : held) {
            missing.removeAll(name);
        }
        if (held.isEmpty() || !missing.isEmpty()) {
            // Nothing read tells which charger this is, or a struct that told the connected
            // charger apart is not there to compare.
            std::printf("Not read from the Vantorel: %s\n",
                        held.isEmpty() ? "its version, hardware version and barcode"
                                       : qPrintable(missing.join(", ")));
            std::fflush(stdout);
            return rewriteAwaited ? ChargerCheck::ReadFailed : ChargerCheck::OtherCharger;
        }
        if (rewriteAwaited && !pageCountRead) {
            std::printf("No page count read from the Vantorel\n");
            return ChargerCheck::ReadFailed;
        }
        return ChargerCheck::SameCharger;
    }();
    std::fflush(stdout);
    return lastCheckResult;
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
