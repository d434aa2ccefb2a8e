#pragma once

#include <QList>
#include <QObject>

class ProfileName;
class ProfileNameListWidget;
class ProfileSettings;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QWidget;
class SettingsPaneManager;

namespace HParser {
class Generator;
}  // namespace HParser

// The rules of the profile list: selection, adding (wizard and import), deleting, moving the
// selected row, the active and default marks, the "edited" mark and the removal of profiles
// that no longer fit the hardware limits. The rows themselves are ProfileNameListWidget items.
//
// Profiles handed to the list belong to it. A profile taken out of the list is kept (views
// and the settings pane may still refer to it) and freed with the list manager.
class ProfileNamesListManager : public QObject {
    Q_OBJECT
public:
    ProfileNamesListManager(QWidget* parentWidget, QListWidget* listWidget, QPushButton* addButton,
                            QWidget* deviceSettingsView, QPushButton* upButton,
                            QPushButton* downButton, HParser::Generator* generator,
                            SettingsPaneManager* settingsPane);
    ~ProfileNamesListManager() override;

    ProfileNameListWidget* getCurrentItem() const { return currentItem; }
    ProfileNameListWidget* getDefaultItem() const { return defaultItem; }
    bool isMarkingEnabled() const { return markingEnabled; }

signals:
    void settingsPaneUpdateNeeded(ProfileName* row);
    void quickSettingsPaneUpdateNeeded(ProfileName* row);
    void noMoreProfilesLeft();
    void currentProfileDeleted();
    void revertHardwareLimits();

public slots:
    void profilePushUp();
    void profilePushDown();
    void deleteProfile(ProfileNameListWidget* item);
    void deleteProfileWithConfirmation(ProfileName* row);
    void on_profileReadyForImport(ProfileSettings* profile, bool active, bool isDefault);
    bool deleteAllProfilesAskConfirmation();
    void deleteAllProfilesNoConfirmation();
    void on_listWidgetClicked(QListWidgetItem* item);
    void on_activeStatusChangeRequest(ProfileName* row, bool active);
    void on_defaultStatusChangeRequest(ProfileName* row, bool isDefault);
    void on_createProfileButtonClicked();
    void addNewProfile(ProfileSettings* profile);
    void deleteAllOutOfBoundsProfiles();
    void profilesWrittenToVantorel(bool written);
    void setEnabledMarkingChanges(bool enabled);
    void enableMarkingChanges();
    void disableMarkingChanges();

private:
    ProfileNameListWidget* createRow(ProfileSettings* profile);
    void connectRow(ProfileNameListWidget* item);
    void moveCurrentTo(int index);
    ProfileNameListWidget* itemAt(int row) const;
    void emitQuickUpdate();

    SettingsPaneManager* settingsPane;
    HParser::Generator* generator;
    QWidget* parentWidget;
    QListWidget* listWidget;
    QPushButton* addButton;
    QWidget* deviceSettingsView;
    QPushButton* upButton;
    QPushButton* downButton;
    ProfileNameListWidget* currentItem = nullptr;
    ProfileNameListWidget* defaultItem = nullptr;
    bool markingEnabled = false;
    // Every profile the list was given, freed with the list.
    QList<ProfileSettings*> ownedProfiles;
};
