#pragma once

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
// user is told that the charger's hardware version is not supported, and settingsRead(false)
// leaves the connected state, so that nothing can be written to it.
//
// A Save Data whose write fails once the erase of the profile area has begun may have left
// the charger without its profiles, while the profile list still holds them. Such a failure
// does not leave the connected state: a box says that the charger's profiles may have been
// erased and that the list is kept, and Save Data stays available to write the list again.
// Until then the charger read when connecting stays the reference of the device check, and a
// profile area that reads back blank (no version, hardware-version or barcode struct) passes
// it; failed transfers keep the connected state, and a Read Data that finds no profiles says
// so and keeps it too. Any other charger is still refused, and a blank area is refused at any
// other time. The allowance ends when the list has been written, when a readable image has
// been imported, at a device mismatch, at Disconnect, at the next Connect and when the port
// changes.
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

    // The texts of the box shown after a write that failed once the erase had begun, and of
    // the box of a Read Data that then finds the profile area blank.
    static QString erasedTitle();
    static QString erasedText();
    static QString blankAreaTitle();
    static QString blankAreaText();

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

private:
    QWidget* window() const;
    QString devicePath() const;
    void showImportError(int code);
    void showUnsupportedHardware();
    // Whether a failed transfer of this dialog keeps the connected state. A write run (Save
    // Data or the pane's save, writeRun) that failed after its erase had begun starts the
    // allowance and shows the erased box once the dialog has gone; any failure keeps the
    // connection while the allowance holds.
    bool failureKeepsConnection(CommunicationDialog* dialog, bool writeRun);
    void endRewriteAllowance();
    void leaveConnectedState();

    QString port;
    HEXGeneratorParser::HEXManager* hexManager;
    // The progress dialog of the Save Data in progress, until its device check is over. The
    // dialog deletes itself when closed, which clears the pointer.
    QPointer<CommunicationDialog> writeDialog;
    // Set when the import under way ran its pass with hardware-specific definitions.
    bool importedWithHardwareDefinitions = false;
    // Set when a write to the charger on the stored port failed after its erase had begun.
    bool profilesMayBeErased = false;
};

}  // namespace UploadDownload
