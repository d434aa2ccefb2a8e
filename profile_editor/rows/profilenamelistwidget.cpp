/*
 * Wraps each profile in a list item that carries a ProfileName row widget, and keeps one
 * process-wide QListWidget that addToList() and insertIntoList() fill. Each of those puts the item
 * in the list first and only then gives it its widget through showInList(), because the widget
 * needs the item's row to sit in. The static helpers read rows back out of any list: rowWidgetAt()
 * maps a row to its widget, profileRows() keeps the widgets bound to a profile, and
 * usedProfileIds() reads those profiles' "profile_id" values. clone() builds a fresh item for the
 * same profile and copies the row's texts and marks onto it.
 */
#include "profile_editor/rows/profilenamelistwidget.h"

#include <QListWidget>
#include <QSize>

#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/rows/profilename.h"

// A QPointer, so it reads as null once the list is destroyed, and addToList() and insertIntoList()
// then do nothing.
QPointer<QListWidget> ProfileNameListWidget::profileList;

ProfileNameListWidget::ProfileNameListWidget(ProfileSettings* profile, QListWidget* parent,
                                             int type)
    : QListWidgetItem(parent, type), profileName(new ProfileName(this, nullptr)) {
    // The profile is bound before the two updates so that they have its title and description to
    // show.
    profileName->setProfileSettings(profile);
    profileName->updateTitle();
    profileName->updateDescription();
    // Gives every row the fixed height rowHeight (46 pixels) through the size hint the view uses
    // for layout.
    setData(Qt::SizeHintRole, QSize(0, rowHeight));
}

ProfileNameListWidget::~ProfileNameListWidget() {
    // A row widget that never became the widget of a list row has no parent and is ours;
    // one shown in a list belongs to the list view, which deletes it with the row.
    if (!profileName.isNull() && profileName->parent() == nullptr) {
        delete profileName.data();
    }
}

void ProfileNameListWidget::setProfileList(QListWidget* list) {
    profileList = list;
}

QListWidget* ProfileNameListWidget::getProfileList() {
    return profileList.data();
}

ProfileName* ProfileNameListWidget::rowWidgetAt(const QListWidget* list, int row) {
    if (list == nullptr) {
        return nullptr;
    }
    // item() returns null for a row out of range, which includes every row of an empty list.
    QListWidgetItem* rowItem = list->item(row);
    if (rowItem == nullptr) {
        return nullptr;
    }
    // qobject_cast gives null both when the row has no widget and when its widget is not a
    // ProfileName.
    return qobject_cast<ProfileName*>(list->itemWidget(rowItem));
}

QList<ProfileName*> ProfileNameListWidget::profileRows(const QListWidget* list) {
    QList<ProfileName*> rows;
    // A null list counts as empty, so the loop does not run and an empty list comes back.
    const int count = list != nullptr ? list->count() : 0;
    for (int i = 0; i < count; ++i) {
        ProfileName* row = rowWidgetAt(list, i);
        // A row whose widget has no profile bound is skipped, so it adds no id in
        // usedProfileIds().
        if (row != nullptr && row->getProfileSettings() != nullptr) {
            rows.append(row);
        }
    }
    return rows;
}

QList<int> ProfileNameListWidget::usedProfileIds(const QListWidget* list) {
    QList<int> ids;
    for (ProfileName* row : profileRows(list)) {
        const HParser::StructSetting* id =
            row->getProfileSettings()->getSettings()->getSetting(QStringLiteral("profile_id"));
        // A profile without a "profile_id" member gives 0, and so does a value text that is not a
        // number, because toInt() then returns 0: "12" gives 12, "x" gives 0.
        ids.append(id != nullptr ? id->getValueString().toInt() : 0);
    }
    return ids;
}

void ProfileNameListWidget::showInList(QListWidget* list) {
    // The list view may already have deleted the row widget; the item is then shown without one.
    if (!profileName.isNull()) {
        list->setItemWidget(this, profileName.data());
    }
}

void ProfileNameListWidget::addToList() {
    QListWidget* list = profileList.data();
    if (list == nullptr) {
        return;
    }
    // setItemWidget also reparents the widget to the view, so from here the view owns it and the
    // destructor leaves it alone.
    list->addItem(this);
    showInList(list);
}

void ProfileNameListWidget::insertIntoList(int row) {
    QListWidget* list = profileList.data();
    if (list == nullptr) {
        return;
    }
    list->insertItem(row, this);
    showInList(list);
}

ProfileNameListWidget* ProfileNameListWidget::clone() const {
    ProfileName* row = profileName.data();
    if (row == nullptr) {
        // With no row widget left, the copy is made for no profile and keeps only the item type.
        return new ProfileNameListWidget(nullptr, nullptr, type());
    }
    // Marks and texts are read before the copy exists. Building the copy binds the same profile,
    // which clears its active and default values and refills the texts, so reading them afterwards
    // could see the cleared values.
    const bool active = row->isActive();
    const bool isDefault = row->isDefault();
    const QString title = row->getTitleText();
    const QString description = row->getDescriptionText();

    auto* copy = new ProfileNameListWidget(row->getProfileSettings(), nullptr, type());
    ProfileName* copyRow = copy->getProfileName();
    copyRow->setTitleText(title);
    copyRow->setDescriptionText(description);
    // The marks are set last, so the copy gets back what its binding cleared.
    copyRow->setActive(active);
    copyRow->setDefault(isDefault);
    return copy;
}
