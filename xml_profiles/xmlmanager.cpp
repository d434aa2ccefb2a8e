/*
 * Connects the export and import commands to the writer and reader. Export runs
 * exportToChosenFile(), then exportProfiles() and WriteToXML, which leaves a refusal text in
 * exportRefusal for the error box. Import runs importFile(), then ReadFromXML, the add-or-replace
 * question, applyDeviceSettings() and importProfiles(). usedProfileIds is filled in importFile()
 * and read by importProfiles(), so the second depends on that order. Both file dialogs start in
 * lastFolder, which each chosen file updates.
 */
#include "xml_profiles/xmlmanager.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>

#include "ImportProfiles/importprofilesmain.h"
#include "ImportProfiles/parsedfselement.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"
#include "app/boxes/messageboxes.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "xml_profiles/escapemap.h"
#include "xml_profiles/readfromxml.h"
#include "xml_profiles/writetoxml.h"

namespace XMLGeneratorParser {

namespace {

const QString fileFilter = QStringLiteral("XML files (*.xml);;Any files (*.*)");

// A text for a message box, with every character that the file cannot hold (and that a box
// would not show either) as a question mark.
QString shown(const QString& text) {
    // Each character, or each complete surrogate pair as one piece, is tested on its own. A lone
    // surrogate or a control character becomes "?", so "A", U+0001, "B" shows as "A?B"; advancing
    // by piece.size() - 1 skips the second half of a pair.
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        const bool pair = QChar::isHighSurrogate(text.at(i).unicode()) && i + 1 < text.size() &&
                          QChar::isLowSurrogate(text.at(i + 1).unicode());
        const QString piece = text.mid(i, pair ? 2 : 1);
        out += isXMLText(piece) ? piece : QStringLiteral("?");
        i += piece.size() - 1;
    }
    return out;
}

QString refusalText(const WriteToXML::UnwritableText& where) {
    // Hex with at least four digits: character 0x1 gives "U+0001" and 0x1f gives "U+001F".
    const QString character =
        QStringLiteral("U+%1").arg(where.character, 4, 16, QLatin1Char('0')).toUpper();
    if (where.row < 0) {
        return QStringLiteral(
                   "Nothing was exported: the device setting \"%1\" holds the character %2, "
                   "which an XML file cannot hold.\n\nChange that setting, then export again.")
            .arg(shown(where.field), character);
    }
    // The row is shown counting from 1, so row 0 reads "row 1"; %1 appears twice and takes the
    // field both times.
    return QStringLiteral(
               "Nothing was exported: the %1 of the profile in row %2 (\"%3\") holds "
               "the character %4, which an XML file cannot hold.\n\nChange the %1 "
               "of that profile, then export again.")
        .arg(shown(where.field), QString::number(where.row + 1), shown(where.title), character);
}

}  // namespace

// Until a file is chosen, both dialogs start in the relative folder "saved_profiles".
XMLManager::XMLManager(QWidget* parentWidget, QListWidget* profileList,
                       ImportProfiles::ImportProfilesMain* importer, HParser::Generator* generator,
                       QObject* parent)
    : QObject(parent),
      parentWidget(parentWidget),
      profileList(profileList),
      importer(importer),
      generator(generator),
      lastFolder(QStringLiteral("saved_profiles")) {}

void XMLManager::rememberFolder(const QString& filePath) {
    lastFolder = QFileInfo(filePath).absolutePath();
}

bool XMLManager::exportProfiles(const QString& path, bool withDeviceSettings) {
    WriteToXML writer(nullptr);
    const bool written =
        writer.write(path, ProfileNameListWidget::profileRows(profileList),
                     withDeviceSettings ? generator->getGlobalSettings() : nullptr);
    const std::optional<WriteToXML::UnwritableText> unwritable = writer.getUnwritableText();
    // Cleared when no text was unwritable, so an open, write or tag-name failure leaves it empty
    // and the caller shows the generic message.
    exportRefusal = unwritable ? refusalText(*unwritable) : QString();
    return written;
}

void XMLManager::on_exportAsXMLButtonClicked(bool withDeviceSettings) {
    exportToChosenFile(withDeviceSettings);
}

bool XMLManager::exportToChosenFile(bool withDeviceSettings) {
    exportFilePath = QFileDialog::getSaveFileName(
        parentWidget, QStringLiteral("Select XML File to Export Profiles"), lastFolder, fileFilter);
    if (exportFilePath.isEmpty()) {
        return false;
    }
    rememberFolder(exportFilePath);
    // A name with no suffix gets ".xml": "profiles" becomes "profiles.xml", while "profiles.bak"
    // stays as typed. The folder was already remembered from the name as chosen.
    if (QFileInfo(exportFilePath).completeSuffix().isEmpty()) {
        exportFilePath += QLatin1String(".xml");
    }
    if (!exportProfiles(exportFilePath, withDeviceSettings)) {
        QMessageBox box(parentWidget);
        box.setWindowTitle(QStringLiteral("Export to XML Status"));
        if (exportRefusal.isEmpty()) {
            box.setText(QStringLiteral("The profiles failed to be exported!"));
        } else {
            // Titles come from the charger or a file: never read them as markup.
            box.setTextFormat(Qt::PlainText);
            box.setText(exportRefusal);
        }
        box.setIcon(QMessageBox::Critical);
        box.exec();
        return false;
    }
    return true;
}

void XMLManager::on_importFromXMLButtonClicked() {
    importFilePath = QFileDialog::getOpenFileName(
        parentWidget, QStringLiteral("Select XML File to Import"), lastFolder, fileFilter);
    if (importFilePath.isEmpty()) {
        return;
    }
    importFile(importFilePath);
}

void XMLManager::importFile(const QString& path) {
    importFilePath = path;
    rememberFolder(path);
    ReadFromXML reader(nullptr);
    if (!reader.read(path)) {
        MessageBoxes::showXMLReadError(parentWidget);
        return;
    }
    // Cleared for each import. It stays empty for a replace or when no question was asked, so no
    // profile number is held back then.
    usedProfileIds.clear();
    bool replace = false;
    if (profileList->count() > 0 && !reader.getProfileElements().isEmpty()) {
        const int answer = MessageBoxes::askAddReplaceOrCancelProfiles(parentWidget);
        if (answer == QMessageBox::Cancel) {
            return;
        }
        // No means replace. Any other answer except Cancel adds, and the numbers already in the
        // list are then held back from the imported profiles.
        replace = answer == QMessageBox::No;
        if (!replace) {
            usedProfileIds.append(ProfileNameListWidget::usedProfileIds(profileList));
        }
    }
    // Device settings are applied before the profiles are checked, so they change even when
    // importProfiles() later accepts none.
    if (ImportProfiles::ParsedFSElement* settings = reader.getGlobalSettingsElement()) {
        applyDeviceSettings(*settings);
        emit unitSettingsRead_xml(true);
    }
    importProfiles(reader, replace);
}

void XMLManager::applyDeviceSettings(const ImportProfiles::ParsedFSElement& fromFile) {
    HParser::StructSettings* live = generator->getGlobalSettings();
    // A profile file holds the displayed device settings only. The others (the charger's
    // calibration tweaks, its temperature limit, ...) are never written to one, so a file
    // does not put them back to their defaults: unless the file names them, they go in again
    // with the values they have, together with the file's values.
    QMap<QString, QString> values = fromFile.getValues();
    // A member that is not displayed and has no value in the file goes in with its current value,
    // under its XML tag name. A displayed member that the file leaves out gets no value from here.
    if (live != nullptr) {
        const QList<HParser::StructSetting*> shown = live->getOrderedSettings();
        for (HParser::StructSetting* m : live->getSettings()) {
            if (!shown.contains(m) && fromFile.valueForKey(m->getKey()).isEmpty()) {
                values.insert(toXMLTagName(m->getKey()), m->getValueString());
            }
        }
    }
    ImportProfiles::ParsedFSElement merged;
    merged.setValues(values);
    importer->applyElementToStruct(&merged, live);
}

void XMLManager::importProfiles(ReadFromXML& reader, bool replace) {
    // Built (and checked against the limits in force) before the list is touched: when every
    // profile is refused, a replace leaves the list as it was.
    const QList<ProfileSettings*> accepted =
        importer->importableProfiles(reader.getProfileElements(), {}, usedProfileIds);
    if (accepted.isEmpty()) {
        return;
    }
    if (replace) {
        emit deleteAllProfiles();
    }
    importer->offerProfiles(accepted);
}

}  // namespace XMLGeneratorParser
