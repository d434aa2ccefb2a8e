/*
 * Drives the window's settings pane, which shows either the selected profile or the device's
 * global settings. For a profile, updateSettingsPane() fills the name and description fields and
 * the check buttons from the row and puts a new ProfileEdit in the scroll area. Editing starts
 * with a backup taken by the row and ends in save, which commits the two fields, or cancel, which
 * restores the row's backup. For device settings, showDeviceSettings() puts a UnitSettingsDisplay
 * over the generator's global settings; a copy of them is the backup that cancel restores, and it
 * is taken again after each good read or write. The saved flag and a trailing "*" on three labels
 * mark unsaved device changes.
 */
#include "profile_editor/settingspanemanager.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/form/mainwindowform.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/unitsettingsdisplay.h"

SettingsPaneManager::SettingsPaneManager(Ui_MainWindow* form, HParser::Generator* generator,
                                         QWidget* mainWindow)
    : QObject(nullptr), form(form), mainWindow(mainWindow), generator(generator) {
    currentRow = nullptr;
    editingOn = false;
    deviceSettingsShown = false;
    deviceSettingsEditable = false;
    deviceSettingsDisplay = nullptr;
    // Starts out saved with no "*" on any label. saveUnitSettingsBackup(false) then takes a first
    // backup of whatever global settings exist and marks them not editable.
    unitSettingsUISaved();
    saveUnitSettingsBackup(false);
    connect(form->editProfileButton, SIGNAL(clicked(bool)), this, SLOT(on_editButtonClicked(bool)));
    connect(form->cancelChangesButton, SIGNAL(clicked()), this, SLOT(on_cancelButtonClicked()));
    connect(form->saveChangesButton, SIGNAL(clicked()), this, SLOT(on_saveButtonClicked()));
    connect(form->profileActiveButton, SIGNAL(clicked()), this, SLOT(updateButtonSettings()));
    connect(form->profileDefaultButton, SIGNAL(clicked()), this, SLOT(updateButtonSettings()));
    connect(form->profileModifiableButton, SIGNAL(clicked()), this, SLOT(updateButtonSettings()));
    setPaneHidden(true);
}

SettingsPaneManager::~SettingsPaneManager() = default;

ProfileName* SettingsPaneManager::getCurrentProfileName() const {
    return currentRow.data();
}

ProfileEdit* SettingsPaneManager::getProfileEditor() const {
    return profileEditor.data();
}

UnitSettingsDisplay* SettingsPaneManager::getDeviceSettingsDisplay() const {
    return deviceSettingsDisplay.data();
}

// The widgets that setPaneHidden() shows or hides together; viewDeviceSettings is not among them,
// so it stays reachable while the pane is hidden.
QList<QWidget*> SettingsPaneManager::paneWidgets() const {
    return {
        form->profileSettingsName, form->profileSettingsDescription, form->editProfileButton,
        form->profileActiveButton, form->profileDefaultButton,       form->profileModifiableButton,
        form->containerScroll,     form->saveChangesButton,          form->cancelChangesButton,
        form->unitSettingsDisplay, form->unitSettingsTitle,          form->resetDefaults};
}

void SettingsPaneManager::setCurrentProfileName(ProfileName* row) {
    currentRow = row;
}

void SettingsPaneManager::setPaneHidden(bool hidden) {
    for (QWidget* w : paneWidgets()) {
        w->setVisible(!hidden);
    }
}

// Only the device half and the two buttons that depend on the mode are switched here; the profile
// fields are left to setPaneHidden(). Save is enabled only after a good read.
void SettingsPaneManager::setDeviceSettingsMode(bool device) {
    deviceSettingsShown = device;
    form->viewDeviceSettings->setChecked(device);
    form->unitSettingsDisplay->setVisible(device);
    form->unitSettingsTitle->setVisible(device);
    form->resetDefaults->setVisible(device);
    form->saveChangesButton->setVisible(device);
    form->editProfileButton->setVisible(!device);
    if (device) {
        form->cancelChangesButton->setVisible(true);
        form->cancelChangesButton->setEnabled(true);
        form->saveChangesButton->setEnabled(deviceSettingsEditable);
        // While device changes are unsaved, the save button's text is replaced outright, "*"
        // included, whatever it showed before.
        if (!saved) {
            form->saveChangesButton->setText(QStringLiteral("Save to Vantorel*"));
        }
    }
}

void SettingsPaneManager::loadNameAndDescription() {
    ProfileSettings* profile = currentRow ? currentRow->getProfileSettings() : nullptr;
    HParser::StructSettings* settings = profile ? profile->getSettings() : nullptr;
    form->profileSettingsName->setText(HParser::StructSettings::valueText(settings, "title"));
    form->profileSettingsDescription->setText(
        HParser::StructSettings::valueText(settings, "description"));
    // A text read from a device may fill its whole member, one character more than the
    // field takes: the field shows it cut. What it shows is kept, to tell an edit from that.
    shownName = form->profileSettingsName->text();
    shownDescription = form->profileSettingsDescription->text();
}

// Only an edited field is written. A device title that filled its whole member shows cut by one
// character; while the field stays untouched, text equals shown and the member keeps its full
// text. shown is updated first, so the same text is not committed twice.
void SettingsPaneManager::commitField(QLineEdit* field, QString& shown, const char* member) {
    if (!currentRow || currentRow->getProfileSettings() == nullptr) {
        return;
    }
    const QString text = field->text();
    if (text == shown) {
        return;  // not edited: the member keeps its text, whole
    }
    shown = text;
    HParser::StructSetting* m =
        currentRow->getProfileSettings()->getSettings()->getSetting(QLatin1String(member));
    // An equal value is not set again, which spares a needless setValue().
    if (m != nullptr && text != m->getValueString()) {
        m->setValue(text);  // cut to the member's own limit
    }
}

void SettingsPaneManager::loadCheckButtons() {
    if (!currentRow) {
        return;
    }
    form->profileActiveButton->setChecked(currentRow->isActive());
    form->profileDefaultButton->setChecked(currentRow->isDefault());
    ProfileSettings* profile = currentRow->getProfileSettings();
    // The modifiable mark comes from the profile, while active and default come from the row.
    form->profileModifiableButton->setChecked(profile != nullptr && profile->isModifiable());
}

void SettingsPaneManager::updateSettingsPane(ProfileName* row) {
    if (row == nullptr || row->getProfileSettings() == nullptr) {
        return;
    }
    // Coming from the hidden pane is a change of mode as well: the window lays the pane's
    // buttons out for the profile (Cancel below "Edit Profile", not beside the save button).
    const bool wasHidden = form->editProfileButton->isHidden();
    currentRow = row;
    setPaneHidden(false);
    if (deviceSettingsShown || wasHidden) {
        emit resize();
    }
    // Hides the device half and shows Edit Profile; Cancel keeps its previous visibility, because
    // only device mode changes it.
    setDeviceSettingsMode(false);

    loadNameAndDescription();
    // UniqueConnection keeps repeated selections from connecting the fields again, which would
    // otherwise commit each edit once per selection.
    connect(form->profileSettingsName, SIGNAL(editingFinished()), this, SLOT(saveNameAndDescrip()),
            Qt::UniqueConnection);
    connect(form->profileSettingsDescription, SIGNAL(editingFinished()), this,
            SLOT(saveNameAndDescrip()), Qt::UniqueConnection);
    loadCheckButtons();

    auto* editor = new ProfileEdit(generator, row->getProfileSettings(), nullptr);
    // The new editor follows later editing(bool) signals; enableEditing() below sets its state for
    // this row once it is connected.
    connect(this, SIGNAL(editing(bool)), editor, SLOT(enableEditingSlot(bool)));
    form->containerScroll->setWidget(editor);  // destroys the previous editor
    profileEditor = editor;

    // A row left in editing mode is shown in editing mode again.
    enableEditing(row->isEditing());
}

// Refreshes only the two check buttons, for a change of a row's marks without a new selection; the
// fields and the editor stay as they are.
void SettingsPaneManager::quickUpdateSettingsPane(ProfileName* row) {
    if (row == nullptr) {
        return;
    }
    form->profileActiveButton->setChecked(row->isActive());
    form->profileDefaultButton->setChecked(row->isDefault());
}

// setPaneHidden() hides the device widgets too, so device settings that were on view are shown
// again.
void SettingsPaneManager::on_profilesListEmpty() {
    setPaneHidden(true);
    currentRow = nullptr;
    if (deviceSettingsShown) {
        setDeviceSettingsMode(true);
    }
}

void SettingsPaneManager::currentProfileDeleted() {
    currentRow = nullptr;
    // In device mode the pane stays up, since it shows the global settings and not the deleted
    // profile.
    if (!deviceSettingsShown) {
        setPaneHidden(true);
    }
}

// Cancel is usable only while editing in profile mode. The row keeps the mode, so selecting it
// again restores it.
void SettingsPaneManager::enableEditing(bool on) {
    form->cancelChangesButton->setEnabled(on);
    editingOn = on;
    if (currentRow) {
        currentRow->setEditing(on);
    }
    form->editProfileButton->setChecked(on);
    form->profileSettingsName->setEnabled(on);
    form->profileSettingsDescription->setEnabled(on);
    emit editing(on);
}

void SettingsPaneManager::on_editButtonClicked(bool checked) {
    if (checked) {
        if (!currentRow) {
            // The click has already checked the button; with no row to edit it is unchecked again.
            form->editProfileButton->setChecked(false);
            return;
        }
        // The backup is taken before editing starts, so that on_cancelButtonClicked() can restore
        // it.
        currentRow->saveEditBackup();
        enableEditing(true);
    } else {
        // Unchecking Edit Profile acts as Save.
        on_saveButtonClicked();
    }
}

void SettingsPaneManager::on_saveButtonClicked() {
    if (deviceSettingsShown) {
        // The marks and the backup wait for the write's outcome (unitSettingsWritten).
        writeOutstanding = true;
        emit saveUnitSettings();
        return;
    }
    if (!currentRow || currentRow->getProfileSettings() == nullptr) {
        return;
    }
    commitField(form->profileSettingsName, shownName, "title");
    commitField(form->profileSettingsDescription, shownDescription, "description");
    enableEditing(false);
}

void SettingsPaneManager::on_cancelButtonClicked() {
    if (deviceSettingsShown) {
        // Puts the backup values back into the live global settings and clears the unsaved marks;
        // nothing is written to the device.
        restoreUnitSettingsBackup();
        unitSettingsUISaved();
        return;
    }
    if (!currentRow) {
        return;
    }
    ProfileName* row = currentRow.data();
    row->restoreEditBackup();
    // The restore set "active" and "defaultprofile" directly; the list's rules (looks, the
    // one default row, default implies active) are applied again through the row's requests.
    const bool active = row->isActive();
    const bool isDefault = row->isDefault();
    emit row->activeStatusChangeRequest(row, active);
    emit row->defaultStatusChangeRequest(row, isDefault);
    if (!currentRow) {
        return;  // the list dropped the row meanwhile
    }
    loadNameAndDescription();
    loadCheckButtons();
    enableEditing(false);
}

void SettingsPaneManager::activateMeClicked(bool checked) {
    form->profileActiveButton->setChecked(checked);
}

void SettingsPaneManager::defaultMeClicked(bool checked) {
    form->profileDefaultButton->setChecked(checked);
}

void SettingsPaneManager::updateButtonSettings() {
    if (!currentRow) {
        return;
    }
    // Held as a QPointer because each click handler may lead the list to drop the row; row then
    // reads null and the later steps are skipped.
    QPointer<ProfileName> row = currentRow;
    // Only a button that disagrees with the row is passed on, so a click on one button does not
    // also toggle the other.
    if (form->profileActiveButton->isChecked() != row->isActive()) {
        row->on_activeProfileButton_clicked();
    }
    if (row && form->profileDefaultButton->isChecked() != row->isDefault()) {
        row->on_defaultProfileButton_clicked();
    }
    if (row && row->getProfileSettings() != nullptr) {
        row->getProfileSettings()->setModifiable(form->profileModifiableButton->isChecked());
    }
}

void SettingsPaneManager::saveNameAndDescrip() {
    commitField(form->profileSettingsName, shownName, "title");
    commitField(form->profileSettingsDescription, shownDescription, "description");
}

// A failed read takes the backup at once and leaves the settings not editable; a good read defers
// the backup.
void SettingsPaneManager::saveUnitSettingsBackup(bool readOk) {
    if (!readOk) {
        backupPending = false;
        takeUnitSettingsBackup(false);
        return;
    }
    // The device link reports a good read before it imports the image: the values and the
    // struct the display must follow are not in the model yet.
    deviceSettingsEditable = true;
    backupPending = true;
    // The zero-delay timer runs takePendingBackup() once the current events have been handled, in
    // case unitSettingsImported() has not come first. Whichever runs first clears backupPending,
    // so the backup is taken once.
    QTimer::singleShot(0, this, &SettingsPaneManager::takePendingBackup);
}

void SettingsPaneManager::unitSettingsImported(bool ok) {
    if (backupPending) {
        backupPending = false;
        // A failed import leaves the settings not editable, even after a good read.
        takeUnitSettingsBackup(ok && deviceSettingsEditable);
    }
}

void SettingsPaneManager::takePendingBackup() {
    if (backupPending) {
        backupPending = false;
        takeUnitSettingsBackup(deviceSettingsEditable);
    }
}

void SettingsPaneManager::takeUnitSettingsBackup(bool readOk) {
    deviceSettingsEditable = readOk;
    // A shown display is rebuilt, with the flag cleared because showDeviceSettings() returns early
    // while it is set, so that it connects unsavedChanges() according to the new editable state.
    if (deviceSettingsShown) {
        deviceSettingsShown = false;
        showDeviceSettings();
    }
    HParser::StructSettings* live = generator->getGlobalSettings();
    backup.clear();
    // backup holds the copy's members, so it is cleared before the copy is released. With no
    // global settings there is no backup, and cancel then does nothing.
    backupStruct.reset();
    if (live != nullptr) {
        // A copy sets its values in dependency order: a member whose limit uses a later one
        // (the long-press time at least twice the short-press time) keeps its value.
        backupStruct.reset(live->copy());
        backup = backupStruct->getSettings();
    }
    // The new backup equals the live values, so nothing counts as unsaved.
    unitSettingsUISaved();
}

void SettingsPaneManager::restoreUnitSettingsBackup() {
    HParser::StructSettings* live = generator->getGlobalSettings();
    if (live == nullptr || !backupStruct) {
        return;
    }
    // Members are paired by name and set in dependency order, so that no value is clamped
    // by the value of the moment of a member its limit uses. A member without a partner in
    // the backup (definitions loaded since it was taken) keeps its value.
    live->setValuesFrom(backupStruct.get());
}

void SettingsPaneManager::unitSettingsWritten(bool ok) {
    // Only a write this pane started, through Save in device mode, is acted on; other writes'
    // results are ignored.
    if (!writeOutstanding) {
        return;
    }
    writeOutstanding = false;
    // A failed write keeps the "*" marks and the old backup, so Cancel still returns to the values
    // from before the edit.
    if (ok) {
        unitSettingsUISaved();
        takeUnitSettingsBackup(true);
    }
}

void SettingsPaneManager::saveDataRequested() {
    saveDataOutstanding = true;
}

void SettingsPaneManager::saveDataWritten(bool ok) {
    // Only a save announced by saveDataRequested() clears the marks, and saveDataRefused() drops
    // that announcement.
    if (!saveDataOutstanding) {
        return;
    }
    saveDataOutstanding = false;
    if (ok) {
        unitSettingsUISaved();
    }
}

void SettingsPaneManager::saveDataRefused() {
    saveDataOutstanding = false;
}

void SettingsPaneManager::unsavedChanges() {
    // Marks only once; a second change while unsaved would otherwise add a second "*" to each
    // label.
    if (!saved) {
        return;
    }
    saved = false;
    form->unitSettingsTitle->setText(form->unitSettingsTitle->text() + QLatin1Char('*'));
    form->saveChangesButton->setText(form->saveChangesButton->text() + QLatin1Char('*'));
    form->viewDeviceSettings->setText(form->viewDeviceSettings->text() + QLatin1Char('*'));
}

void SettingsPaneManager::unitSettingsUISaved() {
    saved = true;
    QLabel* title = form->unitSettingsTitle;
    // Removes the last character of each text that holds a "*", undoing unsavedChanges() or the
    // save text set by setDeviceSettingsMode().
    if (title->text().contains(QLatin1Char('*'))) {
        title->setText(title->text().chopped(1));
    }
    for (QPushButton* b : {form->saveChangesButton, form->viewDeviceSettings}) {
        if (b->text().contains(QLatin1Char('*'))) {
            b->setText(b->text().chopped(1));
        }
    }
}

void SettingsPaneManager::disconnectSettingsChanges() {
    // Without a device nothing can be saved: editing of the device settings and any deferred
    // backup are dropped, and a shown save button is disabled.
    deviceSettingsEditable = false;
    backupPending = false;
    if (deviceSettingsShown) {
        form->saveChangesButton->setEnabled(false);
    }
    if (deviceSettingsDisplay) {
        // The display stays up, but its changes no longer mark anything as unsaved.
        disconnect(deviceSettingsDisplay, SIGNAL(settingChanged()), this, SLOT(unsavedChanges()));
    }
    // Leaving the device reloads the master definitions: a shown display follows the new
    // global settings instead of the struct they replaced.
    if (deviceSettingsShown && displayedSettings != generator->getGlobalSettings()) {
        deviceSettingsShown = false;
        showDeviceSettings();
    }
}

// Unchecking returns to the current profile, or hides the pane when no profile is selected.
void SettingsPaneManager::on_viewDeviceSettingsClicked(bool show) {
    if (show) {
        showDeviceSettings();
    } else if (currentRow) {
        updateSettingsPane(currentRow.data());
    } else {
        setPaneHidden(true);
        deviceSettingsShown = false;
        form->viewDeviceSettings->setChecked(false);
    }
}

void SettingsPaneManager::on_viewDeviceSettingsClicked() {
    on_viewDeviceSettingsClicked(true);
}

void SettingsPaneManager::showDeviceSettings() {
    if (deviceSettingsShown) {
        // Already on view means nothing is rebuilt; callers that want a rebuild clear
        // deviceSettingsShown first.
        return;
    }
    HParser::StructSettings* settings = generator->getGlobalSettings();
    if (settings == nullptr) {
        return;
    }
    auto* display = new UnitSettingsDisplay(settings, generator, nullptr);
    connect(form->resetDefaults, SIGNAL(clicked()), display, SLOT(on_resetDefaultsClicked()));
    // Changes count as unsaved only for settings that were read successfully and are editable.
    if (deviceSettingsEditable) {
        connect(display, SIGNAL(settingChanged()), this, SLOT(unsavedChanges()));
    }
    form->unitSettingsDisplay->setFrameShape(QFrame::NoFrame);
    form->unitSettingsDisplay->setWidget(display);  // destroys the previous display
    deviceSettingsDisplay = display;
    // Kept so that disconnectSettingsChanges() can tell when the global settings have been
    // replaced.
    displayedSettings = settings;

    const QRect cancel = form->cancelChangesButton->geometry();
    QRect reset = form->resetDefaults->geometry();
    // Aligns Reset Defaults to Cancel's right edge: Cancel at x 300 with width 80 and Reset with
    // width 100 put Reset at x 280.
    reset.moveLeft(cancel.x() + cancel.width() - reset.width());
    form->resetDefaults->setGeometry(reset);

    // Order matters: setPaneHidden(true) hides the profile and device widgets alike, and
    // setDeviceSettingsMode(true) then shows the device ones again.
    setPaneHidden(true);
    setDeviceSettingsMode(true);
    emit resize();
}
