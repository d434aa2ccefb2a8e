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

class ReadFromHEX;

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
    // The images (Intel HEX text) that failed writes to the connected charger sent: those
    // that stopped part way and those whose read-back did not show them; none at first.
    // While there are any, a profile area in which every byte is either erased or the byte
    // that one of them puts there is taken for that charger, stopped mid-write (a blank area
    // included).
    void setInterruptedWrites(const QList<QByteArray>& images);
    // The profile areas (2048 bytes each) that read-backs found after writes to the connected
    // charger whose bytes did not all read back as written; none at first. A read-back may
    // find a wrong byte anywhere, and the cable may have been moved to another charger before
    // it, so an area that is exactly one of them is taken for that charger only where it
    // shows that charger: every version, hardware-version and barcode struct that the loaded
    // definitions hold reads whole and equals the connected charger's, or its bytes are
    // those of an image above (compared as 2048-byte profile images, erased where the image
    // holds nothing) but for one byte, or but for erased ones. Otherwise an identity struct
    // in it that reads whole and differs names another charger (the cable was moved before
    // that read-back); without one, the area does not show whose it is.
    void setAreasReadBackAfterWrites(const QList<QByteArray>& areas);
    // What "fs_to_read.hex" holds of what failed writes to the connected charger left.
    enum class LeftByFailedWrite {
        Nothing,           // none of the below (also when the file cannot be read)
        InterruptedImage,  // every byte erased or the byte that an interrupted image puts there
        WholeImage,        // the whole of an interrupted image: that write went through after all
        AsReadBack,        // exactly an area that a read-back found, showing the connected charger
        ReadBackOfAnotherCharger,  // the same, but naming another charger (see above)
        ReadBackOfNoKnownCharger,  // the same, showing neither (see above)
    };
    LeftByFailedWrite readAreaLeftByFailedWrite() const;

    // What a read of the charger ("fs_to_read.hex") shows, checked against the charger the
    // suite was connected to.
    enum class ChargerCheck {
        SameCharger,    // its version, hardware version and barcode (or the whole image of an
                        // interrupted write): readable, and the charger connected
        PartlyWritten,  // what an interrupted write to the connected charger left (above)
        AsReadBack,     // the area as a read-back after a failed write to the connected
                        // charger found it, showing that charger (above): not holding what
                        // was written
        OtherCharger,   // another charger: an identity struct differs, or (while no failed
                        // write is awaiting its rewrite) one is missing
        ReadFailed,     // the file is no Intel HEX image, its structs do not parse, or (while
                        // a rewrite is awaited) it tells nothing of which charger it is: no
                        // page count, an identity struct missing, or an area as a read-back
                        // found it that shows no charger (above)
    };
    // Runs the device check on "fs_to_read.hex" without emitting anything.
    ChargerCheck checkCharger();
    ChargerCheck lastCheck() const { return lastCheckResult; }
    // True when the last device check's false verdict is a failed read, not another charger.
    bool lastCheckReadFailed() const { return lastCheckResult == ChargerCheck::ReadFailed; }

    // Whether the charger holds what a write sent: every byte of the area read back into
    // "fs_to_read.hex" is that of the image sent (Intel HEX text), erased where the image
    // holds nothing. `found` receives the area read back when it could be read.
    enum class ReadBack { Holds, Differs, Unreadable };
    ReadBack readBackHolds(const QByteArray& sentImage, QByteArray* found = nullptr) const;

    // After a device import that imported nothing: true when the image's profile area is
    // incomplete, as a write cut short leaves it. Either the parse stopped at a struct that
    // was never written to its end (every byte from its last word on reads as erased: see
    // ReadFromHEX::stoppedAtUnwrittenStruct, which also names a profile cut short whose erased
    // words give it the right checksum), or
    // the image lacks the hardware-version struct that would have chosen its definitions, or
    // the barcode struct that the chosen definitions hold. False when it held a hardware
    // version that no definitions fit, or failed to import for another reason.
    bool lastImageIncomplete() const { return imageIncomplete; }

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
    // "fs_to_read.hex" equal those of the loaded definitions (checkCharger: the same charger
    // or what a failed write to it left). An image that holds none of them (an erased or
    // partly written profile area) cannot show that it comes from the connected charger: it
    // matches only when it is what an interrupted write left (above). Nor does one that lacks
    // any of the three that the charger's image held when it was last read.
    void compareVantorelAndVX();

private:
    // One import: the image file read in every pass, whether the final pass empties the list
    // before adding the imported profiles, and the numbers already in use.
    struct ImportRun {
        QString fileName;
        bool replacesList = true;
        QList<int> usedIds;
        // Read from the charger: its own version values choose the definitions it is
        // imported with, whatever is loaded.
        bool fromCharger = false;
        bool finalPassReached = false;
    };

    // Runs the passes of one import; throws the code of the first failure. False when no pass
    // ran with hardware-specific definitions (so nothing was imported).
    bool runImport(const ImportRun& run);
    // One pass over the image of the import under way.
    void runPass();
    // Has the generator load the definitions that the pass's version values choose (through
    // sortedFSElements), which runs the next pass; throws that pass's failure.
    void loadChosenDefinitions();
    bool rowsFitImage(int rows) const;
    // The identity structs that an image read from the charger holds.
    QStringList identityNamesOf(const QList<ImportProfiles::ParsedFSElement*>& elements) const;
    // The element's struct name when it is the version, hardware-version or barcode struct;
    // empty otherwise. Builds no struct.
    QString identityNameOf(const ImportProfiles::ParsedFSElement* element) const;
    // Whether the element is a version, hardware-version or barcode struct whose values
    // differ from those of the loaded definitions (the connected charger's).
    bool identityDiffers(const ImportProfiles::ParsedFSElement* element) const;
    // What the version, hardware-version and barcode structs of an area as a read-back found
    // it show: the connected charger (each one that the loaded definitions hold reads whole
    // and equals its own), another charger (one reads whole and differs), or neither.
    enum class IdentityShown { ThisCharger, AnotherCharger, Unknown };
    IdentityShown identityShownBy(ReadFromHEX& area) const;
    // Whether two profile images of the same size differ in one byte at most.
    static bool differsInOneByteAtMost(const QByteArray& area, const QByteArray& image);
    // Where the chosen definitions give the charger no barcode (the last struct of every
    // other image), whether the elements of an image show a write cut at a struct boundary:
    // a version without the device settings that follow it, or more profile statistics
    // than profiles (each statistics struct is written with its profile). Empty when not;
    // else what is missing.
    QString cutAtStructBoundary(const QList<ImportProfiles::ParsedFSElement*>& elements) const;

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
    QList<QByteArray> areasReadBack;
    // The descriptive names of the version, hardware-version and barcode structs that the
    // last image read from the charger held.
    QStringList identityRead;
    ChargerCheck lastCheckResult = ChargerCheck::SameCharger;
    bool imageIncomplete = false;

    // The import under way (passDepth > 0), and a failure of a pass reached through a signal,
    // kept until the emitting pass can throw it.
    ImportRun currentRun;
    int passDepth = 0;
    std::exception_ptr carriedFailure;
};

}  // namespace HEXGeneratorParser
