#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QListWidget;
class QWidget;

namespace HParser {
class Generator;
}
namespace ImportProfiles {
class ImportProfilesMain;
class ParsedFSElement;
}  // namespace ImportProfiles

namespace XMLGeneratorParser {

class ReadFromXML;

// Answers the menu commands that export the profile list (with or without the device
// settings) to an XML profile file and import one into the list.
//
// An import changes nothing until the whole file was read: a file that cannot be read is
// reported and leaves the list and the device settings as they were. The add-or-replace
// question comes only when the file holds profiles and the list has rows; Escape or the close
// button cancels the import. The list is replaced only when at least one imported profile is
// accepted. A file's device settings replace the displayed ones (those a file holds; one it
// leaves out goes back to its default); the device settings that are not displayed keep
// their values unless the file names them.
class XMLManager : public QObject {
    Q_OBJECT
public:
    XMLManager(QWidget* parentWidget, QListWidget* profileList,
               ImportProfiles::ImportProfilesMain* importer, HParser::Generator* generator,
               QObject* parent = nullptr);

    // Writes the rows of the profile list, in row order, with the device settings when asked.
    // A text the file could not hold writes nothing; getExportRefusal() then tells the user
    // which profile and field hold it.
    bool exportProfiles(const QString& path, bool withDeviceSettings);
    // Why the last export wrote nothing because of a text the file could not hold; empty
    // otherwise.
    QString getExportRefusal() const { return exportRefusal; }
    // The menu command's export: asks for the file, writes it and reports a failure in a box.
    // True only when the file was written; a cancelled dialog writes nothing.
    bool exportToChosenFile(bool withDeviceSettings);
    // The import of one chosen file (everything after the file dialog).
    void importFile(const QString& path);
    void rememberFolder(const QString& filePath);

    QString getLastFolder() const { return lastFolder; }
    QString getExportFilePath() const { return exportFilePath; }
    QString getImportFilePath() const { return importFilePath; }

signals:
    void deleteAllProfiles();
    void unitSettingsRead_xml(bool read);

public slots:
    void on_exportAsXMLButtonClicked(bool withDeviceSettings);
    void on_importFromXMLButtonClicked();

private:
    void applyDeviceSettings(const ImportProfiles::ParsedFSElement& fromFile);
    void importProfiles(ReadFromXML& reader, bool replace);

    QWidget* parentWidget;
    QString exportFilePath;
    QString importFilePath;
    QListWidget* profileList;
    ImportProfiles::ImportProfilesMain* importer;
    HParser::Generator* generator;
    QList<int> usedProfileIds;
    QString lastFolder;
    QString exportRefusal;
};

}  // namespace XMLGeneratorParser
