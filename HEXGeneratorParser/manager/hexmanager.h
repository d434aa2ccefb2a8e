#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <exception>

class ProfileSettings;
class QListWidget;
class QWidget;

namespace HParser {
class Generator;
}

namespace ImportProfiles {
class ImportProfilesMain;
class ParsedFSElement;
}  // namespace ImportProfiles

namespace HEXGeneratorParser {

// The use-case layer of the device image: imports the image read from the charger
// ("fs_to_read.hex") into the profile list, in two passes while the master definitions are
// loaded; builds the image to be written ("fs_to_write.hex") from the profile list; checks
// that a freshly read charger is the one the suite was connected to; and offers the export
// of the profile list as a HEX file and the import of profiles from one.
//
// An import empties the profile list only once the whole image has been read and parsed with
// the definitions that apply, so a failed import leaves the list as it was.
//
// The parent widget, the profile list, the generator and the importer are not owned.
class HEXManager : public QObject {
    Q_OBJECT
public:
    HEXManager(QWidget* parentWidget, QListWidget* profileList, HParser::Generator* generator,
               ImportProfiles::ImportProfilesMain* importer, QObject* parent = nullptr);

    // Writes the given profiles with the device structs to "fs_to_write.hex", in list order;
    // no renumbering, no count check, no change to the list.
    bool writeProfilesToHEX(QList<ProfileSettings*> profiles);
    // Writes every row's profile with the device structs to fileName ("fs_to_write.hex" when
    // empty): each row's labels are refreshed, its editing mark cleared and its profile
    // numbered by row. False (and nothing written or changed) when the list holds more
    // profiles than the image can, or when the write fails.
    bool writeProfilesAndSettingsToHEX(const QString& fileName);
    // Rows of the profile list.
    int getNumProfiles() const;
    // Profiles the image can hold with the definitions loaded now.
    int getNumProfilesAllowed() const;
    // The images (Intel HEX text) that failed writes to the connected charger were sending
    // when they stopped part way; none at first. While there are any, a profile area in
    // which every byte is either erased or the byte that one of them puts there is taken
    // for that charger, stopped mid-write (a blank area included).
    void setInterruptedWrites(const QList<QByteArray>& images);
    // Whether "fs_to_read.hex" holds such an area; `whole` tells whether it holds the whole
    // image (the write went through all the same).
    bool readAreaIsInterruptedWrite(bool* whole = nullptr) const;
    // After an import whose version values chose no hardware-specific definitions: true when
    // the image lacked the hardware-version struct that would have chosen them (a profile area
    // left incomplete, such as by a write cut short), false when it held a hardware version
    // that none fits.
    bool lastImageLackedHardwareVersion() const;
    // True when the last device check (compareVantorelAndVX) could not read "fs_to_read.hex"
    // as an Intel HEX image: its false verdict is a failed read, not another charger. (An area
    // that reads but does not parse is a charger's, only not one the check can accept.)
    bool lastCheckReadFailed() const { return checkReadFailed; }

signals:
    void deleteAllProfiles();
    void unitSettingsRead_hex(bool read);
    void sortedFSElements();
    void vantorelAndVXMatch(bool match);

public slots:
    void on_exportAsHEXButtonClicked();
    void on_importFromHEXButtonClicked();
    // Imports "fs_to_read.hex" (or, during a file import, the chosen file). Called directly,
    // it throws the integer error code of a failed pass: 0 when the image file cannot be
    // read, 1, 2 or 4 from the parser, 3 from the importer; both passes are over when it
    // returns. Reached through the generator's strictVXFileLoaded (the second pass) it
    // throws nothing: the code is carried to the pass that emitted and thrown from there
    // once its emission has returned.
    void importFSElements();
    // Emits vantorelAndVXMatch: whether the version, hardware version and barcode read into
    // "fs_to_read.hex" equal those of the loaded definitions. An image that holds none of
    // them (an erased or partly written profile area) cannot show that it comes from the
    // connected charger: it matches only when it is what an interrupted write left (above).
    // Nor does one that lacks any of the three that the charger's image held when it was
    // last read.
    void compareVantorelAndVX();

private:
    // One import: the image file read in every pass, whether the final pass empties the list
    // before adding the imported profiles, and the numbers already in use.
    struct ImportRun {
        QString fileName;
        bool replacesList = true;
        QList<int> usedIds;
        bool finalPassReached = false;
    };

    // Runs the passes of one import; throws the code of the first failure. False when no pass
    // ran with hardware-specific definitions (so nothing was imported).
    bool runImport(const ImportRun& run);
    // One pass over the image of the import under way.
    void runPass();
    bool rowsFitImage(int rows) const;
    // Notes which identity structs an image read from the charger holds.
    void recordIdentity(const QList<ImportProfiles::ParsedFSElement*>& elements);
    // The element's struct name when it is the version, hardware-version or barcode struct;
    // empty otherwise. Builds no struct.
    QString identityNameOf(const ImportProfiles::ParsedFSElement* element) const;

    QWidget* parentWidget;
    QListWidget* profileList;
    QList<int> usedProfileIds;
    HParser::Generator* generator;
    ImportProfiles::ImportProfilesMain* importer;
    QString exportFileName;
    QString importFileName;
    QString lastFolder;
    int numProfilesAllowed;
    QList<QByteArray> interruptedWrites;
    // The descriptive names of the version, hardware-version and barcode structs that the
    // last image read from the charger held.
    QStringList identityRead;
    bool checkReadFailed = false;

    // The import under way (passDepth > 0), and a failure of a pass reached through a signal,
    // kept until the emitting pass can throw it.
    ImportRun currentRun;
    int passDepth = 0;
    std::exception_ptr carriedFailure;
};

}  // namespace HEXGeneratorParser
