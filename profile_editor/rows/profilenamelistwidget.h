#pragma once

#include <QList>

#include <QListWidgetItem>
#include <QPointer>

class ProfileName;
class ProfileSettings;
class QListWidget;

// One row of the profile list: a list item that owns its row widget (ProfileName). Every row
// is 46 pixels high.
//
// The row widget is made without a Qt parent. Once addToList() or insertIntoList() has made
// it the item's widget, the list view owns it and deletes it when the item leaves the list;
// until then (or when the item is destroyed without ever being shown) the item deletes it.
class ProfileNameListWidget : public QListWidgetItem {
public:
    static constexpr int rowHeight = 46;

    // Binds the row widget to the profile (its "active" and "defaultprofile" values become
    // false) and shows the profile's title and description. The profile is not owned.
    explicit ProfileNameListWidget(ProfileSettings* profile, QListWidget* parent = nullptr,
                                   int type = 0);
    ~ProfileNameListWidget() override;
    ProfileNameListWidget(const ProfileNameListWidget&) = delete;
    ProfileNameListWidget& operator=(const ProfileNameListWidget&) = delete;

    // The row widget; null once the list view has deleted it.
    ProfileName* getProfileName() const { return profileName.data(); }

    // Appends the item to the process-wide profile list, then makes the row widget its widget.
    void addToList();
    // Inserts the item at that row of the process-wide profile list, then the row widget.
    void insertIntoList(int row);
    // A new item for the same profile with this row's label texts and active and default
    // marks (looks and member values); no reference copy, no edit backup, editing false.
    ProfileNameListWidget* clone() const override;

    // The process-wide profile list that addToList() and insertIntoList() fill.
    static void setProfileList(QListWidget* list);
    static QListWidget* getProfileList();

    // The row widget shown in a row of a list; null when the row holds none.
    static ProfileName* rowWidgetAt(const QListWidget* list, int row);
    // The row widgets of a list that hold a profile, top to bottom; empty for no list.
    static QList<ProfileName*> profileRows(const QListWidget* list);
    // The "profile_id" values of those rows' profiles (0 where the text is no number).
    static QList<int> usedProfileIds(const QListWidget* list);

private:
    void showInList(QListWidget* list);

    QPointer<ProfileName> profileName;
    static QPointer<QListWidget> profileList;
};
