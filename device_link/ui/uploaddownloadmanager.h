#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>

class ProfileSettings;
class QWidget;

namespace HEXGeneratorParser {
class HEXManager;
}

namespace UploadDownload {

class CommunicationDialog;

// The device link's controller: Connect, Read Data, Save Data (with the device check), the
// settings pane's save and Disconnect with restart. Each transfer runs in a connect or
// progress dialog; the outcome comes out as settingsRead, settingsWrite and unitSettingsWrite,
// which switch the main window between the connected and the disconnected state.
//
// A device image whose version values choose no hardware-specific definitions is refused: the
// user is told that the charger's hardware version is not supported (or, when the image lacks
// its hardware-version struct, that its profile area is incomplete, as below), and
// settingsRead(false) leaves the connected state, so that nothing can be written to it.
//
// Every image read from a charger is imported with the definitions that its own version
// values choose: Read Data of a charger of another variant loads that variant's definitions
// first, as Connect does. An image whose profile area is incomplete (cut off inside a struct,
// or without the hardware version or the barcode its definitions hold; for definitions
// without a barcode, a version without the device settings after it, or more profile
// statistics than profiles) is refused in the same way as one whose hardware is not
// supported.
//
// Both writes, Save Data and the settings pane's save, first read the charger and check that
// it is the one the suite was connected to (its version, hardware-version and barcode structs
// equal those read when connecting); another charger shows the mismatch look and nothing is
// erased or written. A read whose file cannot be read (corrupt or cut off) or whose structs do
// not parse is a failed read, not another charger: the failure look of a failed run, and
// nothing erased or written.
//
// A write is done only when the charger holds it: both writes read the charger back and
// compare every byte of the area with the image sent. Only then come the success look and
// settingsWrite(true) or unitSettingsWrite(true). A read-back that differs, or cannot be
// read, is a failed write (below). A read-back may find a wrong byte anywhere, and the cable
// may have been moved to another charger before it, so the area as that read-back found it
// passes the next device check only where it shows this charger: every version,
// hardware-version and barcode struct that its definitions hold reads whole and is this
// charger's, or it is the image sent but for one byte (or but for erased bytes, as an
// interrupted write leaves it). Where one of those structs reads whole and names another
// charger, that charger gets the mismatch look; an area that shows neither is a failed read.
//
// A write that fails once the erase of the profile area has begun may have left the charger
// without its profiles, or with only the first part of the new image, while the profile list
// still holds them. Such a failure does not leave the connected state: one box says that the
// charger's profiles and device settings may have been erased and that the list is kept, and
// Save Data stays available to write the list again. Until then the charger read when
// connecting stays the reference of the device check, and a profile area in which every byte
// is either erased or the byte that such a failed write was sending passes it: that charger,
// stopped mid-write (a blank area included). Failed transfers keep the connected state. Read
// Data first checks the charger as Save Data does: an area such a write left is not imported
// (a box says so), another charger gets the mismatch look, and a read that does not show which
// charger it is (no Intel HEX file, structs that do not parse, no page count or an identity
// struct missing) is a failed read; in each case the connection, the list, the unsaved marks and
// the allowance stay, so that the charger that waits for the list can be put back and
// written. Any other charger is still refused by every check. The allowance ends when the
// list has been written, when a readable image of that charger has been imported, at
// Disconnect, at the next Connect and when the port changes.
//
// The parent is the main window, the parent of every dialog and box opened here; the HEX
// manager is not owned.
class UploadDownloadManager : public QObject {
    Q_OBJECT
public:
    UploadDownloadManager(HEXGeneratorParser::HEXManager* hexManager, QObject* parent);

    // The stored port name (such as COM3), without the device prefix; empty before any.
    QString getPort() const { return port; }
    // True while the charger on the stored port may have been erased by a failed write whose
    // profiles the list still holds (see above).
    bool awaitsRewrite() const { return profilesMayBeErased; }

    // The texts of the box shown after a write that failed once the erase had begun (one that
    // was ended for not finishing in time says so; the erase takes the whole area, and both
    // writes carry the device settings, so the box names them with the profiles), and of the
    // box of a Read Data that then finds what that write left: a blank area or the first part
    // of its image, or (`readBack`) the area that the read-back after a write found, not what
    // was written.
    static QString erasedTitle();
    static QString erasedText(bool timedOut = false);
    static QString unwrittenAreaTitle();
    static QString unwrittenAreaText(bool readBack = false);
    // The texts of the box of a write whose read-back did not show that the charger holds
    // what was written: it differed (`differs`), or could not be read (one ended for not
    // finishing in time says so).
    static QString unverifiedTitle();
    static QString unverifiedText(bool differs, bool timedOut = false, bool deviceSettings = false);
    // The texts of the box of a charger whose profile area is incomplete (see above): no
    // definitions can be chosen for it, or writing it would lose its barcode. While the list
    // holds rows, it tells how to save them first; an empty list (the charger's profiles are
    // not in the suite) is told how the firmware tool restores the factory profiles.
    static QString incompleteAreaTitle();
    static QString incompleteAreaText(bool listHoldsRows = true);

    // The texts of the import-failure boxes, by error code.
    static QString importErrorTitle(int code);
    static QString importErrorText(int code);
    // Where the outdated-profiles message links to.
    static QString outdatedProfilesHelpAddress();

signals:
    void deleteAllProfiles();
    void unitSettingsRead(bool read);
    void settingsRead(bool read);
    void settingsWrite(bool written);
    void unitSettingsWrite(bool written);
    void continueWrite();
    // Save Data ended without erasing or writing anything and without an outcome of its
    // write: refused for too many profiles, or the image could not be exported.
    void saveDataRefused();
    // The allowance to write the list again has ended (see above): the charger holds the list
    // again, or the list was left. Emitted once per allowance, before the outcome that ended
    // it goes on (settingsWrite, unitSettingsWrite or settingsRead).
    void rewriteAllowanceEnded();

public slots:
    void on_connectButtonPressed();
    void on_COMPortChosen(QString port);
    void on_writeButtonPressed();
    void continueWithWrite(bool match);
    void saveUnitSettingsToVan(QList<ProfileSettings*> profiles);
    void on_readButtonPressed();
    void importFSElements();
    void on_disconnectButtonPressed();
    void onResetFromFirmware(QString port);
    void onResetFinished(int exitCode, QProcess::ExitStatus status);
    void onResetFailed(QProcess::ProcessError error);

private slots:
    void onImportedWithHardwareDefinitions(bool read);
    // The outcome of a progress dialog's transfer, before it goes on as settingsWrite or
    // unitSettingsWrite.
    void onProfilesWritten(bool written);
    void onSettingsWritten(bool written);
    void onReadDone(bool ok);
    // The read-back after a write: does the charger hold the image sent?
    void checkReadBack();

private:
    QWidget* window() const;
    QString devicePath() const;
    void showImportError(int code);
    void showIncompleteArea();
    void showUnsupportedHardware();
    // Imports the image just read (Connect, Read Data or the read-back after Save Data),
    // from the dialog that read it (none for the connect dialog).
    void importReadImage(CommunicationDialog* dialog);
    // Whether a failed transfer of this dialog keeps the connected state. A write run (Save
    // Data or the pane's save, writeRun) that failed after its erase had begun starts the
    // allowance and shows the erased box once the dialog has gone; any failure keeps the
    // connection while the allowance holds.
    bool failureKeepsConnection(CommunicationDialog* dialog, bool writeRun);
    void endRewriteAllowance();
    void leaveConnectedState();
    // Starts a write dialog's road: read, device check (continueWithWrite), erase and write.
    void startCheckedWrite(CommunicationDialog* dialog);

    QString port;
    HEXGeneratorParser::HEXManager* hexManager;
    // The progress dialog of the write in progress (Save Data or the pane's save), until its
    // device check is over. The dialog deletes itself when closed, which clears the pointer.
    QPointer<CommunicationDialog> writeDialog;
    // Set when the import under way ran its pass with hardware-specific definitions.
    bool importedWithHardwareDefinitions = false;
    // Set when a write to the charger on the stored port failed after its erase had begun;
    // the images those writes were sending, while it is set.
    bool profilesMayBeErased = false;
    QList<QByteArray> interruptedImages;
    // The areas that read-backs found after writes that the charger did not hold.
    QList<QByteArray> areasReadBack;
    // Set while the failure of a write whose read-back differed is being reported.
    bool readBackDiffered = false;
};

}  // namespace UploadDownload
