/*
 * Lays out in a grid a bold title ending in "?", a SettingsCheckBox bound to the setting and, on
 * request, a picture, and passes the check box's refresh signal on as settingChanged().
 * setPicture() keeps an upright and a turned copy of the image. screenFlipped() swaps between them
 * whenever the setting's value changes and shows the turned one while the value text is "true".
 */
#include "profile_editor/settingcheckboxextended.h"

#include <QBitmap>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTransform>

#include "VXGenerator/structsetting.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingscheckbox.h"

SettingCheckboxExtended::SettingCheckboxExtended(HParser::StructSetting* s, QWidget* parent)
    : QWidget(parent), grid(new QGridLayout()), setting(s) {
    const QFont font = EditorSupport::labelFont(2);

    titleLabel =
        new QLabel(QStringLiteral("<b>") + setting->getDisplayName() + QStringLiteral("?</b>"));
    titleLabel->setFont(font);
    grid->addWidget(titleLabel, 0, 0, 1, 4);

    checkBox = new SettingsCheckBox();
    checkBox->setSetting(setting);
    // settingChanged() is raised after the box has followed a change of the setting's value, not
    // on the click itself.
    connect(checkBox, SIGNAL(settingChangedSig()), this, SIGNAL(settingChanged()),
            Qt::UniqueConnection);
    grid->addWidget(checkBox, 1, 0);

    // The expanding spacer in column 3 takes the spare width, which keeps the box and the picture
    // at the left.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum), 1, 3);
    setLayout(grid);
}

void SettingCheckboxExtended::setTitleToolTip(const QString& text) {
    titleLabel->setToolTip(EditorSupport::fontToolTip(text));
}

void SettingCheckboxExtended::setPicture(const QString& path) {
    if (pictureLabel) {
        return;  // one picture per widget
    }
    // Both pixmaps are scaled to the label's fixed 33-pixel height once, here, and the mask keeps
    // the image's transparent parts from covering what lies behind the label.
    normalPicture = QPixmap(path).scaledToHeight(33, Qt::FastTransformation);
    pictureLabel = new QLabel();
    pictureLabel->setFixedHeight(33);
    pictureLabel->setScaledContents(true);
    pictureLabel->setPixmap(normalPicture);
    pictureLabel->setMask(normalPicture.mask());
    flippedPicture = normalPicture.transformed(QTransform().rotate(180), Qt::FastTransformation);
    // The first image follows the box's current state, since no valueChanged() arrives until the
    // value next changes.
    if (checkBox->isChecked()) {
        pictureLabel->setPixmap(flippedPicture);
        pictureLabel->setMask(flippedPicture.mask());
    }
    grid->addWidget(pictureLabel, 1, 2);
    // A fixed 15-pixel gap in column 1 separates the box from the picture.
    grid->addItem(new QSpacerItem(15, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), 1, 1);
    // Connected to the setting itself, so the picture also follows changes that do not come from
    // this box.
    connect(setting, SIGNAL(valueChanged()), this, SLOT(screenFlipped()), Qt::UniqueConnection);
}

void SettingCheckboxExtended::setCheckBoxEnabled(bool enabled) {
    checkBox->setEnabled(enabled);
}

void SettingCheckboxExtended::screenFlipped() {
    if (!pictureLabel) {
        return;
    }
    const QPixmap& shown =
        setting->getValueString() == QLatin1String("true") ? flippedPicture : normalPicture;
    pictureLabel->setPixmap(shown);
    pictureLabel->setMask(shown.mask());
}
