#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

class ProfileEdit;
class ProfileName;
class QLineEdit;
class QWidget;
class Ui_MainWindow;
class UnitSettingsDisplay;

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

// The right-hand side of the main window. Shows the current profile of the list (editor,
// name, description and the three check buttons) or the device's global settings, runs
// profile editing (edit, save, cancel to the row's edit backup) and the device-settings
// cycle (unsaved-changes mark, save to the device, cancel to a backup). Drives the widgets of
// the main window's form and puts the editor and the device-settings display into its two
// scroll areas.
class SettingsPaneManager : public QObject {
    Q_OBJECT
public:
    SettingsPaneManager(Ui_MainWindow* form, HParser::Generator* generator, QWidget* mainWindow);
    ~SettingsPaneManager() override;

    // Sets the row the pane shows without any other effect (the list after a move).
    void setCurrentProfileName(ProfileName* row);
    ProfileName* getCurrentProfileName() const;
    void setPaneHidden(bool hidden);
    void setDeviceSettingsMode(bool device);
    void showDeviceSettings();
    void restoreUnitSettingsBackup();

    bool isEditing() const { return editingOn; }
    bool isDeviceSettingsShown() const { return deviceSettingsShown; }
    bool isSaved() const { return saved; }
    bool isDeviceSettingsEditable() const { return deviceSettingsEditable; }
    // True from a device-settings save until its outcome arrives.
    bool isWriteOutstanding() const { return writeOutstanding; }
    // True from a Save Data request until the outcome of its write arrives.
    bool isSaveDataOutstanding() const { return saveDataOutstanding; }
    ProfileEdit* getProfileEditor() const;
    UnitSettingsDisplay* getDeviceSettingsDisplay() const;
    // The struct the device-settings display is bound to; null when none is shown.
    HParser::StructSettings* getDisplayedSettings() const { return displayedSettings; }
    QList<HParser::StructSetting*> getDeviceSettingsBackup() const { return backup; }

signals:
    void editing(bool on);
    void saveUnitSettings();
    void resize();

public slots:
    void updateSettingsPane(ProfileName* row);
    void quickUpdateSettingsPane(ProfileName* row);
    void on_profilesListEmpty();
    void currentProfileDeleted();
    void on_editButtonClicked(bool checked);
    void on_saveButtonClicked();
    void on_cancelButtonClicked();
    void enableEditing(bool on);
    void activateMeClicked(bool checked);
    void defaultMeClicked(bool checked);
    void updateButtonSettings();
    void saveNameAndDescrip();
    // On a device read (true) the backup and the display wait until the read image has been
    // imported (unitSettingsImported, or the next turn of the event loop at the latest); on a
    // failed read (false) they are taken at once.
    void saveUnitSettingsBackup(bool readOk);
    // The read device image is in the settings model: back up and bind the display now.
    void unitSettingsImported(bool ok);
    // The outcome of the device-settings write: on success the marks go and the written
    // values become the backup; on failure both stay.
    void unitSettingsWritten(bool ok);
    // Save Data is about to write the whole profile area, the device settings with it: the
    // marks wait for the outcome of that write (saveDataWritten).
    void saveDataRequested();
    // The outcome of Save Data's write: written, the marks go; refused, mismatched, failed
    // or closed, they stay.
    void saveDataWritten(bool ok);
    // Save Data was refused before anything was written: no outcome will come, the marks stay.
    void saveDataRefused();
    void unsavedChanges();
    void unitSettingsUISaved();
    void disconnectSettingsChanges();
    void on_viewDeviceSettingsClicked(bool show);
    void on_viewDeviceSettingsClicked();

private:
    void takeUnitSettingsBackup(bool readOk);
    void takePendingBackup();
    void loadNameAndDescription();
    // Gives the member the field's text when the field was edited since it was loaded.
    void commitField(QLineEdit* field, QString& shown, const char* member);
    void loadCheckButtons();
    QList<QWidget*> paneWidgets() const;

    Ui_MainWindow* form;
    QWidget* mainWindow;
    QPointer<ProfileName> currentRow;
    // The texts the name and description fields showed when they were loaded.
    QString shownName;
    QString shownDescription;
    bool editingOn = false;
    HParser::Generator* generator;
    QPointer<ProfileEdit> profileEditor;
    bool deviceSettingsShown = false;
    bool saved = true;
    bool deviceSettingsEditable = false;
    QPointer<UnitSettingsDisplay> deviceSettingsDisplay;
    QList<HParser::StructSetting*> backup;
    // Owner of the backup's members.
    std::unique_ptr<HParser::StructSettings> backupStruct;
    HParser::StructSettings* displayedSettings = nullptr;
    bool backupPending = false;
    bool writeOutstanding = false;
    bool saveDataOutstanding = false;
};
