#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

class ProfileNameListWidget;
class ProfileSettings;
class QEvent;
class QResizeEvent;
class Ui_ProfileName;

namespace HParser {
class StructSetting;
class StructSettings;
}  // namespace HParser

// The row widget of one profile in the profile list: title and description labels and the
// active, default and delete buttons. Binds the profile's "active" and "defaultprofile"
// members, shows the "edited" mark ("**" after the title while the profile differs from the
// reference copy) and keeps the settings pane's per-profile state (editing flag, edit backup).
//
// The profile is not owned; the reference copy and the edit backup are.
class ProfileName : public QWidget {
    Q_OBJECT
public:
    explicit ProfileName(ProfileNameListWidget* item, QWidget* parent = nullptr);
    ~ProfileName() override;

    ProfileNameListWidget* getItem() const { return item; }

    // Stores the profile and binds its "active" and "defaultprofile" members, setting both
    // to false without a change signal.
    void setProfileSettings(ProfileSettings* profile);
    ProfileSettings* getProfileSettings() const { return profile; }

    bool isActive() const;
    bool isDefault() const;
    // The mark's look, then the member's value.
    void setActive(bool active);
    void setDefault(bool isDefault);

    void setTitleText(const QString& text);
    QString getTitleText() const;
    void setDescriptionText(const QString& text);
    QString getDescriptionText() const;

    void setEditing(bool on) { editing = on; }
    bool isEditing() const { return editing; }

    void showSelected();
    void showDeselected();

    // The reference for the "edited" mark: the profile's struct as it is now (its names and
    // the value text of every member, which is all the comparison looks at).
    void takeReferenceCopy();
    void clearReferenceCopy();
    bool hasReferenceCopy() const { return referenceCopy.taken; }
    // Whether the profile's struct differs from the reference copy: another descriptive name
    // or struct type, or another value text in any member. False without a reference copy.
    bool differsFromReferenceCopy() const;

    // A copy of the profile's struct and its advanced-edited mark, for the settings pane's
    // Cancel.
    void saveEditBackup();
    bool hasEditBackup() const { return editBackup != nullptr; }
    // Puts the edit backup back into the profile through the members' normal setters.
    // Nothing happens when no backup has been taken.
    void restoreEditBackup();

signals:
    void deleteMeSignal(ProfileName* row);
    void activeStatusChangeRequest(ProfileName* row, bool active);
    void defaultStatusChangeRequest(ProfileName* row, bool isDefault);

public slots:
    void on_activeProfileButton_clicked();
    void on_defaultProfileButton_clicked();
    void on_deleteProfileButton_clicked();
    // Title with the "edited" mark when the profile differs from the reference copy, then the
    // description.
    void settingValueChanged();
    void updateTitle();
    void updateDescription();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The profile's struct as the comparison of structs sees it. Unlike a struct copy, which
    // passes every value through the setters again (and so cuts a title that is longer than
    // its array, as imported titles may be), this keeps the value texts as they are.
    struct ReferenceValues {
        bool taken = false;
        QString descriptiveName;
        QString structType;
        QStringList names;  // members in file order
        QStringList texts;
    };

    QString memberText(const char* name) const;
    void setLabelsItalic(bool italic);
    // Places the texts, the divider and the buttons for the row's width and texts.
    void layOutRow();

    ProfileNameListWidget* item;
    Ui_ProfileName* form;
    ProfileSettings* profile = nullptr;
    HParser::StructSetting* activeSetting = nullptr;
    HParser::StructSetting* defaultSetting = nullptr;
    bool editing = false;
    HParser::StructSettings* editBackup = nullptr;
    ReferenceValues referenceCopy;
    bool savedAdvancedEdited = false;
};
