/*
 * Keeps a QListWidget of profile rows in step with selecting, creating, importing, deleting and
 * reordering profiles, and with each row's active and default marks. createRow records the profile
 * in ownedProfiles and connects the row's request signals back here; the manager decides and then
 * calls the row's setActive and setDefault. currentItem and defaultItem are plain pointers into
 * the list and are cleared whenever their item is deleted. Changes reach the settings pane through
 * signals, except after a move, where the pane is called directly. markingEnabled is read when a
 * row is connected and decides whether the row watches every member, for the edited mark, or only
 * its title and description.
 */
#include "profile_editor/profilenameslistmanager.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <memory>
#include <vector>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"
#include "profile_editor/newprofilewizard.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "profile_editor/settingspanemanager.h"

ProfileNamesListManager::ProfileNamesListManager(QWidget* parentWidget, QListWidget* listWidget,
                                                 QPushButton* addButton,
                                                 QWidget* deviceSettingsView, QPushButton* upButton,
                                                 QPushButton* downButton,
                                                 HParser::Generator* generator,
                                                 SettingsPaneManager* settingsPane)
    : settingsPane(settingsPane),
      generator(generator),
      parentWidget(parentWidget),
      listWidget(listWidget),
      addButton(addButton),
      deviceSettingsView(deviceSettingsView),
      upButton(upButton),
      downButton(downButton) {
    currentItem = nullptr;
    defaultItem = nullptr;
    markingEnabled = false;
    ProfileNameListWidget::setProfileList(listWidget);
    // The view's own selection is off; the selected look is drawn by the row widget through
    // showSelected and showDeselected.
    listWidget->setSelectionMode(QAbstractItemView::NoSelection);
    listWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    listWidget->setStyleSheet(
        QStringLiteral("QListWidget::item { border-bottom: 1px solid black; }"));
    // Up and down act on currentItem, so they stay disabled until a row is clicked.
    upButton->setEnabled(false);
    downButton->setEnabled(false);
    connect(listWidget, SIGNAL(itemClicked(QListWidgetItem*)), this,
            SLOT(on_listWidgetClicked(QListWidgetItem*)));
    connect(addButton, SIGNAL(clicked()), this, SLOT(on_createProfileButtonClicked()));
    connect(upButton, SIGNAL(clicked()), this, SLOT(profilePushUp()));
    connect(downButton, SIGNAL(clicked()), this, SLOT(profilePushDown()));
}

ProfileNamesListManager::~ProfileNamesListManager() {
    // Deleting a row frees only the list item, so every profile ever handed to the list, removed
    // or not, is freed here.
    qDeleteAll(ownedProfiles);
}

ProfileNameListWidget* ProfileNamesListManager::itemAt(int row) const {
    return static_cast<ProfileNameListWidget*>(listWidget->item(row));
}

ProfileNameListWidget* ProfileNamesListManager::createRow(ProfileSettings* profile) {
    // The check keeps a profile from being listed twice, which would make qDeleteAll free it
    // twice. The new item is not in the list yet; callers add it with addToList.
    if (!ownedProfiles.contains(profile)) {
        ownedProfiles.append(profile);
    }
    auto* item = new ProfileNameListWidget(profile, nullptr, 0);
    connectRow(item);
    return item;
}

void ProfileNamesListManager::connectRow(ProfileNameListWidget* item) {
    ProfileName* row = item->getProfileName();
    connect(row, SIGNAL(deleteMeSignal(ProfileName*)), this,
            SLOT(deleteProfileWithConfirmation(ProfileName*)));
    connect(row, SIGNAL(activeStatusChangeRequest(ProfileName*, bool)), this,
            SLOT(on_activeStatusChangeRequest(ProfileName*, bool)));
    connect(row, SIGNAL(defaultStatusChangeRequest(ProfileName*, bool)), this,
            SLOT(on_defaultStatusChangeRequest(ProfileName*, bool)));
    HParser::StructSettings* settings = row->getProfileSettings()->getSettings();
    // Rows connected earlier keep their connections when the flag changes later, because
    // setEnabledMarkingChanges does not reconnect them.
    if (markingEnabled) {
        for (HParser::StructSetting* member : settings->getSettings()) {
            connect(member, SIGNAL(valueChanged()), row, SLOT(settingValueChanged()));
        }
    } else {
        if (HParser::StructSetting* title = settings->getSetting(QStringLiteral("title"))) {
            connect(title, SIGNAL(valueChanged()), row, SLOT(updateTitle()));
        }
        if (HParser::StructSetting* d = settings->getSetting(QStringLiteral("description"))) {
            connect(d, SIGNAL(valueChanged()), row, SLOT(updateDescription()));
        }
    }
}

void ProfileNamesListManager::on_listWidgetClicked(QListWidgetItem* clicked) {
    auto* item = static_cast<ProfileNameListWidget*>(clicked);
    if (item == nullptr || item->getProfileName() == nullptr) {
        return;
    }
    // Clicking the current row again is ignored only while deviceSettingsView is hidden; when that
    // view is visible, the update is emitted again.
    if (item == currentItem && !deviceSettingsView->isVisible()) {
        return;
    }
    if (currentItem != nullptr && currentItem->getProfileName() != nullptr) {
        currentItem->getProfileName()->showDeselected();
    }
    currentItem = item;
    item->getProfileName()->showSelected();
    upButton->setEnabled(true);
    downButton->setEnabled(true);
    emit settingsPaneUpdateNeeded(item->getProfileName());
}

void ProfileNamesListManager::emitQuickUpdate() {
    if (currentItem != nullptr) {
        emit quickSettingsPaneUpdateNeeded(currentItem->getProfileName());
    }
}

void ProfileNamesListManager::on_activeStatusChangeRequest(ProfileName* row, bool active) {
    // One quick update follows each mark change, so deactivating a row emits two.
    row->setActive(active);
    emitQuickUpdate();
    // Turning a row inactive also takes its default mark and, if it was the default item, clears
    // defaultItem.
    if (!active) {
        // The default row is always active.
        row->setDefault(false);
        emitQuickUpdate();
        if (defaultItem == row->getItem()) {
            defaultItem = nullptr;
        }
    }
}

void ProfileNamesListManager::on_defaultStatusChangeRequest(ProfileName* row, bool isDefault) {
    // Example: A is default and B's default button is clicked. A loses only its default mark, B
    // becomes default and active, and defaultItem points to B.
    if (isDefault) {
        if (defaultItem != nullptr && defaultItem != row->getItem() &&
            defaultItem->getProfileName() != nullptr) {
            defaultItem->getProfileName()->setDefault(false);  // it stays active
        }
        row->setDefault(true);
        row->setActive(true);
        defaultItem = row->getItem();
    } else {
        row->setDefault(false);
        // Only this row's own mark goes; another row that is default stays so.
        if (defaultItem == row->getItem()) {
            defaultItem = nullptr;
        }
    }
    emitQuickUpdate();
}

void ProfileNamesListManager::deleteProfileWithConfirmation(ProfileName* row) {
    if (row == nullptr) {
        return;
    }
    QMessageBox box(parentWidget);
    box.setWindowTitle(QStringLiteral("Deleting Profile"));
    box.setText(QStringLiteral("Do you really want to remove the profile <b>\"") +
                row->getTitleText() + QStringLiteral("\"</b>?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // No is the default button, so pressing Enter keeps the profile.
    box.setDefaultButton(QMessageBox::No);
    box.setIcon(QMessageBox::NoIcon);
    if (box.exec() == QMessageBox::Yes) {
        deleteProfile(row->getItem());
    }
}

void ProfileNamesListManager::deleteProfile(ProfileNameListWidget* item) {
    if (item == nullptr) {
        return;
    }
    const int row = listWidget->row(item);
    // A row that is no longer in the list gives -1, so deleting the same item twice does nothing
    // the second time.
    if (row < 0) {
        return;  // not (or no longer) in the list
    }
    // The list view deletes the row widget (later); the item is ours once taken out.
    listWidget->takeItem(row);
    if (item == defaultItem) {
        defaultItem = nullptr;
    }
    // Both pointers are cleared before the delete and before the signal, so getCurrentItem and
    // getDefaultItem never return the freed item.
    const bool wasCurrent = item == currentItem;
    if (wasCurrent) {
        currentItem = nullptr;
    }
    // The profile is not freed here; it stays in ownedProfiles until the manager is destroyed.
    delete item;
    if (wasCurrent) {
        emit currentProfileDeleted();
    }
    // With the list empty, up and down return to their disabled starting state.
    if (listWidget->count() == 0) {
        upButton->setEnabled(false);
        downButton->setEnabled(false);
        emit noMoreProfilesLeft();
    }
}

bool ProfileNamesListManager::deleteAllProfilesAskConfirmation() {
    // Returns true only when there were profiles and the user answered Yes.
    if (listWidget->count() == 0) {
        return false;
    }
    if (MessageBoxes::askDeleteAllProfiles(parentWidget) != QMessageBox::Yes) {
        return false;
    }
    deleteAllProfilesNoConfirmation();
    return true;
}

void ProfileNamesListManager::deleteAllProfilesNoConfirmation() {
    // deleteProfile always removes row 0, so the count is taken once and the first row is fetched
    // on each pass. With three rows, each of the three passes takes the row that is first at that
    // moment.
    const int count = listWidget->count();
    for (int i = 0; i < count; ++i) {
        deleteProfile(itemAt(0));
    }
}

void ProfileNamesListManager::on_profileReadyForImport(ProfileSettings* profile, bool active,
                                                       bool isDefault) {
    if (profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    ProfileNameListWidget* item = createRow(profile);
    item->addToList();
    ProfileName* row = item->getProfileName();
    row->setActive(active);
    // Only the first import flagged as default becomes the default; later ones flagged the same
    // way stay non-default.
    if (isDefault && defaultItem == nullptr) {
        row->setDefault(true);
        defaultItem = item;
    }
    // The reference for the "edited" mark is the profile as imported, marks included, so a
    // profile imported as the default one shows no mark until it is changed.
    row->takeReferenceCopy();
}

void ProfileNamesListManager::on_createProfileButtonClicked() {
    // The profile arrives later through newProfileMade, which adds it with addNewProfile.
    auto* wizard = new NewProfileWizard(generator, parentWidget);
    connect(wizard, SIGNAL(newProfileMade(ProfileSettings*)), this,
            SLOT(addNewProfile(ProfileSettings*)));
}

void ProfileNamesListManager::addNewProfile(ProfileSettings* profile) {
    if (profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    ProfileNameListWidget* item = createRow(profile);
    item->addToList();
    listWidget->scrollToBottom();
    // Selecting the new row goes through the click handler, which marks it selected, enables up
    // and down, and emits settingsPaneUpdateNeeded.
    on_listWidgetClicked(item);
}

void ProfileNamesListManager::profilePushUp() {
    if (currentItem == nullptr) {
        return;
    }
    const int index = listWidget->row(currentItem);
    // The first row cannot move up, so index 0 is ignored.
    if (index > 0) {
        moveCurrentTo(index - 1);
    }
}

void ProfileNamesListManager::profilePushDown() {
    if (currentItem == nullptr) {
        return;
    }
    const int index = listWidget->row(currentItem);
    // count equals index + 1 only for the last row, which cannot move down.
    if (index >= 0 && listWidget->count() != index + 1) {
        moveCurrentTo(index + 1);
    }
}

void ProfileNamesListManager::moveCurrentTo(int index) {
    if (currentItem == nullptr) {
        return;
    }
    const int from = listWidget->row(currentItem);
    if (from < 0 || index < 0 || index >= listWidget->count() || index == from) {
        return;
    }
    // The row moves within the model, so the view keeps its row widget: the editing flag,
    // the edit backup and the reference copy stay with the row, and the default and current
    // items stay valid. (Taking the item out would destroy the row widget and everything it
    // keeps.) The model counts the destination before the move.
    const int destination = index > from ? index + 1 : index;
    if (!listWidget->model()->moveRow(QModelIndex(), from, QModelIndex(), destination)) {
        return;
    }
    // The selected look is applied again after the move, and the pane gets the same row, since
    // settingsPane may be null.
    ProfileName* row = currentItem->getProfileName();
    if (row != nullptr) {
        row->showSelected();
    }
    listWidget->scrollToItem(currentItem, QAbstractItemView::EnsureVisible);
    if (settingsPane != nullptr) {
        settingsPane->setCurrentProfileName(row);
    }
}

void ProfileNamesListManager::deleteAllOutOfBoundsProfiles() {
    // Two passes. The first tests a copy of each profile against fresh settings from the generator
    // for its chemistry and collects those the new limits reject. After the user confirms, the
    // second pass clamps the real profiles that remain, and the rejected ones are deleted last.
    const int count = listWidget->count();
    QList<ProfileNameListWidget*> items;
    QList<ProfileNameListWidget*> toRemove;
    QStringList names;
    std::vector<std::unique_ptr<HParser::StructSettings>> fresh;
    for (int i = 0; i < count; ++i) {
        ProfileNameListWidget* item = itemAt(i);
        items.append(item);
        HParser::StructSettings* settings =
            item->getProfileName()->getProfileSettings()->getSettings();
        // The test runs on a copy, so no real profile changes before the user answers.
        std::unique_ptr<HParser::StructSettings> copy(settings->copy());
        // fresh keeps one entry per item, null included, so that fresh[i] in the second pass
        // belongs to items[i].
        fresh.emplace_back(generator->newChemistrySettings(copy->getDescriptiveName()));
        // A chemistry the loaded definitions lack has no new limits; the profile stays.
        if (fresh.back() && !copy->applyLimitsFrom(fresh.back().get())) {
            toRemove.append(item);
            const HParser::StructSetting* title = settings->getSetting(QStringLiteral("title"));
            const HParser::StructSetting* d = settings->getSetting(QStringLiteral("description"));
            // Each rejected profile is listed as "title - description"; a missing member leaves
            // its side empty.
            names.append((title ? title->getValueString() : QString()) + QStringLiteral(" - ") +
                         (d ? d->getValueString() : QString()));
        }
    }
    if (!toRemove.isEmpty()) {
        const int answer = MessageBoxes::askRemoveOutOfBoundsProfiles(
            parentWidget, QString::number(generator->getHardwareVoltage()), names);
        // Only an explicit Yes removes profiles; No, Escape and the close button keep them.
        if (answer != QMessageBox::Yes) {
            // After any answer other than Yes, nothing in the list has changed; the listener is
            // told to undo the new hardware limits.
            emit revertHardwareLimits();
            return;
        }
    }
    // Reached when no profile was rejected or after Yes.
    for (int i = 0; i < items.size(); ++i) {
        // Profiles about to be removed are left as they are rather than clamped.
        if (fresh[i] && !toRemove.contains(items[i])) {
            items[i]->getProfileName()->getProfileSettings()->getSettings()->applyLimitsFrom(
                fresh[i].get());
        }
    }
    for (ProfileNameListWidget* item : toRemove) {
        deleteProfile(item);
    }
    // Either the current row survived and the pane is refreshed with its clamped values, or it was
    // deleted or there was none.
    if (currentItem != nullptr) {
        emit settingsPaneUpdateNeeded(currentItem->getProfileName());
    } else {
        emit currentProfileDeleted();
    }
}

void ProfileNamesListManager::profilesWrittenToVantorel(bool written) {
    if (!written) {
        return;
    }
    // A successful write redraws every title without the edited mark. The reference copies are
    // kept, so the next member change shows the mark again while the profile still differs.
    for (int i = 0; i < listWidget->count(); ++i) {
        if (ProfileName* row = itemAt(i)->getProfileName()) {
            row->updateTitle();
        }
    }
}

void ProfileNamesListManager::setEnabledMarkingChanges(bool enabled) {
    // Turning marking off drops every reference copy and the marks with it. Turning it on only
    // sets the flag, which affects rows connected afterwards.
    if (!enabled) {
        for (int i = 0; i < listWidget->count(); ++i) {
            if (ProfileName* row = itemAt(i)->getProfileName()) {
                row->clearReferenceCopy();
                row->updateTitle();
            }
        }
    }
    markingEnabled = enabled;
}

void ProfileNamesListManager::enableMarkingChanges() {
    setEnabledMarkingChanges(true);
}

void ProfileNamesListManager::disableMarkingChanges() {
    setEnabledMarkingChanges(false);
}
