#include "profile_editor/rows/profilenamelistwidget.h"

#include <QListWidget>
#include <QSize>

#include "profile_editor/rows/profilename.h"

QPointer<QListWidget> ProfileNameListWidget::profileList;

ProfileNameListWidget::ProfileNameListWidget(ProfileSettings* profile, QListWidget* parent,
                                             int type)
    : QListWidgetItem(parent, type), profileName(new ProfileName(this, nullptr)) {
    profileName->setProfileSettings(profile);
    profileName->updateTitle();
    profileName->updateDescription();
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
    QListWidgetItem* rowItem = list->item(row);
    if (rowItem == nullptr) {
        return nullptr;
    }
    return qobject_cast<ProfileName*>(list->itemWidget(rowItem));
}

void ProfileNameListWidget::showInList(QListWidget* list) {
    if (!profileName.isNull()) {
        list->setItemWidget(this, profileName.data());
    }
}

void ProfileNameListWidget::addToList() {
    QListWidget* list = profileList.data();
    if (list == nullptr) {
        return;
    }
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
        return new ProfileNameListWidget(nullptr, nullptr, type());
    }
    const bool active = row->isActive();
    const bool isDefault = row->isDefault();
    const QString title = row->getTitleText();
    const QString description = row->getDescriptionText();

    auto* copy = new ProfileNameListWidget(row->getProfileSettings(), nullptr, type());
    ProfileName* copyRow = copy->getProfileName();
    copyRow->setTitleText(title);
    copyRow->setDescriptionText(description);
    copyRow->setActive(active);
    copyRow->setDefault(isDefault);
    return copy;
}
