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
// The parent is the main window, the parent of every dialog and box opened here; the HEX
// manager is not owned.
class UploadDownloadManager : public QObject {
    Q_OBJECT
public:
    UploadDownloadManager(HEXGeneratorParser::HEXManager* hexManager, QObject* parent);

    // The stored port name (such as COM3), without the device prefix; empty before any.
    QString getPort() const { return port; }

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

private:
    QWidget* window() const;
    QString devicePath() const;
    void showImportError(int code);
    void showUnsupportedHardware();

    QString port;
    HEXGeneratorParser::HEXManager* hexManager;
    // The progress dialog of the Save Data in progress, until its device check is over. The
    // dialog deletes itself when closed, which clears the pointer.
    QPointer<CommunicationDialog> writeDialog;
    // Set when the import under way ran its pass with hardware-specific definitions.
    bool importedWithHardwareDefinitions = false;
};

}  // namespace UploadDownload
