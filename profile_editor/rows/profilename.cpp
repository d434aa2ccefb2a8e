/*
 * Builds one profile row from its designer form and ties the active and default buttons to the
 * profile's "active" and "defaultprofile" members. Button clicks only emit requests carrying the
 * toggled value; the list manager decides and calls setActive or setDefault back, which change
 * both the look and the member. The reference copy stores member names and value texts for the
 * edited mark, and the edit backup holds a struct copy that can be restored later. layOutRow
 * places the labels, divider and buttons again after every change of text, font or width.
 */
#include "profile_editor/rows/profilename.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QIcon>

#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "ui_profilename.h"

namespace {

const char activeIcon[] = ":/new/images/greenlight.PNG";
const char inactiveIcon[] = ":/new/images/nolight.PNG";
const char activeButtonStyle[] = "border:none;";
const char defaultStyle[] = "color: black; border:none;";
const char notDefaultStyle[] = "color: rgb(170,170,170); border:none;";
const char deleteHoverStyle[] = "color: rgb(255,0,0); border:none;";
const char deleteRestStyle[] = "color: rgb(180,180,180); border:none;";
const char selectedStyle[] = "background-color:rgb(200,200,200);";
const char deselectedStyle[] = "background-color:rgb(255,255,255);";
const char editedMark[] = "**";

// The form's row: its width, the label fonts' size, and how far the divider and the buttons
// stand from the row's right end.
constexpr int formRowWidth = 184;
constexpr int formLabelPoints = 10;
constexpr int textLeft = 2;
constexpr int titleTop = 5;
constexpr int titleHeight = 20;
constexpr int subtitleTop = 25;
constexpr int subtitleHeight = 16;
constexpr int textGap = 1;  // between the texts and the divider
// The point size below which fittedFont stops shrinking, whether or not the text fits by then.
constexpr qreal smallestPoints = 5.0;

// The font of a label made for a text: the form's size while the text fits the room, else
// the largest size (in half points) at which it does.
QFont fittedFont(const QFont& base, const QString& text, int room) {
    // Every call starts from the form's 10 points, so a text that has become shorter gets its full
    // size back.
    QFont f = base;
    f.setPointSizeF(formLabelPoints);
    while (QFontMetrics(f).horizontalAdvance(text) > room && f.pointSizeF() > smallestPoints) {
        // Each step takes half a point away, for example 10, then 9.5, then 9, until the text's
        // advance fits the room.
        f.setPointSizeF(f.pointSizeF() - 0.5);
    }
    return f;
}

// Every row shows one of the same two icons; reading an icon file for each row and mark
// change would cost more than the rest of the row.
const QIcon& markIcon(bool active) {
    // Function-local statics load each icon once, on first use, and every row shares them
    // afterwards.
    static const QIcon on(QString::fromLatin1(activeIcon));
    static const QIcon off(QString::fromLatin1(inactiveIcon));
    return active ? on : off;
}

}  // namespace

ProfileName::ProfileName(ProfileNameListWidget* item, QWidget* parent)
    : QWidget(parent), item(item), form(new Ui_ProfileName) {
    // form is owned by the row and freed in the destructor, together with any edit backup.
    form->setupUi(this);
    // The row's style sheet background covers the whole row, not only its child widgets.
    setAttribute(Qt::WA_StyledBackground, true);

    // Placeholder texts stay until a title or description is set.
    form->profileTitle->setText(QStringLiteral("Title"));
    form->profileSubtitle->setText(QStringLiteral("Subtitle"));

    form->activeProfileButton->setStyleSheet(activeButtonStyle);
    form->activeProfileButton->setIcon(markIcon(false));
    form->activeProfileButton->setToolTip(tr("Not Active"));

    form->defaultProfileButton->setStyleSheet(notDefaultStyle);
    form->defaultProfileButton->setToolTip(tr("Not Default"));

    form->deleteProfileButton->setStyleSheet(deleteRestStyle);
    form->deleteProfileButton->setToolTip(tr("Delete Profile"));

    form->activeProfileButton->setCursor(Qt::PointingHandCursor);
    form->defaultProfileButton->setCursor(Qt::PointingHandCursor);
    form->deleteProfileButton->setCursor(Qt::PointingHandCursor);
    layOutRow();
}

ProfileName::~ProfileName() {
    delete form;
    delete editBackup;
}

// With no profile or no settings, both members stay null, so isActive and isDefault return false
// and the setters change only the look.
void ProfileName::setProfileSettings(ProfileSettings* newProfile) {
    profile = newProfile;
    activeSetting = nullptr;
    defaultSetting = nullptr;
    if (profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    activeSetting = profile->getSettings()->getSetting(QStringLiteral("active"));
    defaultSetting = profile->getSettings()->getSetting(QStringLiteral("defaultprofile"));
    if (activeSetting != nullptr) {
        // The quiet setter starts the row unmarked without emitting valueChanged; the manager then
        // applies the real marks through setActive and setDefault.
        activeSetting->setValueQuietly(false);
    }
    if (defaultSetting != nullptr) {
        defaultSetting->setValueQuietly(false);
    }
}

bool ProfileName::isActive() const {
    return activeSetting != nullptr && activeSetting->getBoolValue();
}

bool ProfileName::isDefault() const {
    return defaultSetting != nullptr && defaultSetting->getBoolValue();
}

void ProfileName::setActive(bool active) {
    // The icon and tooltip change even when the profile has no "active" member.
    form->activeProfileButton->setIcon(markIcon(active));
    form->activeProfileButton->setToolTip(active ? tr("Active") : tr("Not Active"));
    if (activeSetting != nullptr) {
        activeSetting->setValue(active);
    }
}

void ProfileName::setDefault(bool isDefault) {
    form->defaultProfileButton->setStyleSheet(isDefault ? defaultStyle : notDefaultStyle);
    form->defaultProfileButton->setToolTip(isDefault ? tr("Default") : tr("Not Default"));
    if (defaultSetting != nullptr) {
        defaultSetting->setValue(isDefault);
    }
}

void ProfileName::setTitleText(const QString& text) {
    form->profileTitle->setText(text);
    layOutRow();
}

QString ProfileName::getTitleText() const {
    return form->profileTitle->text();
}

void ProfileName::setDescriptionText(const QString& text) {
    form->profileSubtitle->setText(text);
    layOutRow();
}

QString ProfileName::getDescriptionText() const {
    return form->profileSubtitle->text();
}

void ProfileName::setLabelsItalic(bool italic) {
    for (QLabel* label : {form->profileTitle, form->profileSubtitle}) {
        QFont font = label->font();
        font.setItalic(italic);
        label->setFont(font);
    }
    // Italic changes the text width, so the fonts are fitted again.
    layOutRow();
}

void ProfileName::showSelected() {
    setStyleSheet(selectedStyle);
    setLabelsItalic(true);
}

void ProfileName::showDeselected() {
    setStyleSheet(deselectedStyle);
    setLabelsItalic(false);
}

void ProfileName::takeReferenceCopy() {
    // Reset first, so a profile without settings leaves no old reference behind.
    referenceCopy = ReferenceValues();
    if (profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    const HParser::StructSettings* s = profile->getSettings();
    referenceCopy.taken = true;
    referenceCopy.descriptiveName = s->getDescriptiveName();
    referenceCopy.structType = s->getStructType();
    for (const HParser::StructSetting* member : s->getSettings()) {
        referenceCopy.names.append(member->getName());
        referenceCopy.texts.append(member->getValueString());
    }
}

void ProfileName::clearReferenceCopy() {
    referenceCopy = ReferenceValues();
}

bool ProfileName::differsFromReferenceCopy() const {
    if (!referenceCopy.taken || profile == nullptr || profile->getSettings() == nullptr) {
        return false;
    }
    const HParser::StructSettings* s = profile->getSettings();
    if (s->getDescriptiveName() != referenceCopy.descriptiveName ||
        s->getStructType() != referenceCopy.structType) {
        return true;
    }
    // Each current member is compared by name, so a different order still matches. Example:
    // reference names [title, description] with "description" now at place 0 give indexOf 1, and
    // those two texts are compared.
    const QList<HParser::StructSetting*> members = s->getSettings();
    for (int i = 0; i < members.size(); ++i) {
        const QString& name = members.at(i)->getName();
        // The members keep their places; look the name up should they not.
        int at = i < referenceCopy.names.size() && referenceCopy.names.at(i) == name
                     ? i
                     : referenceCopy.names.indexOf(name);
        // A member whose name is missing from the reference counts as a difference.
        if (at < 0 || referenceCopy.texts.at(at) != members.at(i)->getValueString()) {
            return true;
        }
    }
    return false;
}

void ProfileName::saveEditBackup() {
    if (profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    // A second save replaces the earlier backup and its advanced-edited mark.
    delete editBackup;
    editBackup = profile->getSettings()->copy();
    savedAdvancedEdited = profile->getSettings()->isAdvancedEdited();
}

void ProfileName::restoreEditBackup() {
    if (editBackup == nullptr || profile == nullptr || profile->getSettings() == nullptr) {
        return;
    }
    HParser::StructSettings* target = profile->getSettings();
    // The advanced-edited mark and each member's enabled state are set back before the values are
    // copied in. The backup stays afterwards, so a later restore puts back the same values.
    target->setAdvancedEdited(savedAdvancedEdited);
    for (HParser::StructSetting* member : target->getSettings()) {
        member->markEnabled(savedAdvancedEdited);
    }
    target->setValuesFrom(editBackup);
}

void ProfileName::on_activeProfileButton_clicked() {
    // The look does not change here; it changes only when the manager calls setActive.
    emit activeStatusChangeRequest(this, !isActive());
}

void ProfileName::on_defaultProfileButton_clicked() {
    emit defaultStatusChangeRequest(this, !isDefault());
}

void ProfileName::on_deleteProfileButton_clicked() {
    emit deleteMeSignal(this);
}

QString ProfileName::memberText(const char* name) const {
    return HParser::StructSettings::valueText(profile ? profile->getSettings() : nullptr,
                                              QLatin1String(name));
}

void ProfileName::settingValueChanged() {
    // The title is set without layOutRow, but updateDescription then lays out the whole row, title
    // included.
    QString title = memberText("title");
    if (differsFromReferenceCopy()) {
        title += QLatin1String(editedMark);
    }
    form->profileTitle->setText(title);
    updateDescription();
}

void ProfileName::updateTitle() {
    // Shows the plain title, dropping any edited mark.
    form->profileTitle->setText(memberText("title"));
    layOutRow();
}

void ProfileName::updateDescription() {
    form->profileSubtitle->setText(memberText("description"));
    layOutRow();
}

// The buttons keep the form's distance to the row's right end, so a row as wide as the list
// gives its texts all the room left of them. The title and the description end before the
// divider; a text too wide for that room is shown whole in a smaller font, never cut and never
// under the divider. Both stay inside the row's height.
void ProfileName::layOutRow() {
    // Example: a row 250 wide gives shift 66, puts the divider at 169 and leaves room 169 - 1 - 2
    // = 166; at the form's 184 the divider stays at 103 and the room is 100.
    const int shift = width() - formRowWidth;
    const struct {
        QWidget* widget;
        int formLeft;
    } right[] = {{form->line, 103},
                 {form->activeProfileButton, 115},
                 {form->defaultProfileButton, 137},
                 {form->deleteProfileButton, 160}};
    for (const auto& r : right) {
        r.widget->move(r.formLeft + shift, r.widget->y());
    }
    const int room = form->line->x() - textGap - textLeft;

    QLabel* labels[] = {form->profileTitle, form->profileSubtitle};
    int top = titleTop;
    int formHeights[] = {titleHeight, subtitleHeight};
    for (int i = 0; i < 2; ++i) {
        QLabel* label = labels[i];
        const QFont f = fittedFont(label->font(), label->text(), room);
        if (f != label->font()) {
            label->setFont(f);
        }
        // A label is never lower than its form height, and it grows when the fitted font is
        // taller.
        const int height = qMax(formHeights[i], QFontMetrics(f).height());
        if (i == 1) {
            // The description starts at 25, or right below a title that grew; a 22-pixel title
            // ends at 27.
            top = qMax(subtitleTop, top);
        }
        label->setGeometry(textLeft, top, room, height);
        top += height;
    }
    // A font taller than the form's labels moves both up as far as the row needs.
    const int overflow = form->profileSubtitle->geometry().bottom() + 1 - height();
    if (overflow > 0) {
        const int up = qMin(overflow, form->profileTitle->y());
        for (QLabel* label : labels) {
            label->move(label->x(), label->y() - up);
        }
    }
}

void ProfileName::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The buttons follow the right edge and the text room changes with width, so every resize lays
    // the row out again.
    layOutRow();
}

void ProfileName::enterEvent(QEvent* event) {
    // The delete button turns red while the pointer is anywhere over the row, and grey again when
    // it leaves.
    form->deleteProfileButton->setStyleSheet(deleteHoverStyle);
    QWidget::enterEvent(event);
}

void ProfileName::leaveEvent(QEvent* event) {
    form->deleteProfileButton->setStyleSheet(deleteRestStyle);
    QWidget::leaveEvent(event);
}
