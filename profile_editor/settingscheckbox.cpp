/*
 * Binds a QCheckBox to one bool setting in both directions. A click writes the checked state with
 * setValue(), and the setting's valueChanged() makes the box read the value text again, set its
 * check from it and emit settingChangedSig().
 */
#include "profile_editor/settingscheckbox.h"

#include "VXGenerator/structsetting.h"

SettingsCheckBox::SettingsCheckBox(QWidget* parent) : QCheckBox(parent) {
    // clicked() fires only on user input and not on setChecked(), so a refresh from the setting
    // writes nothing back.
    connect(this, SIGNAL(clicked()), this, SLOT(on_clicked()));
    setObjectName(QStringLiteral("SettingsCheckBox"));
}

void SettingsCheckBox::setSetting(HParser::StructSetting* s) {
    if (!s) {
        return;
    }
    if (setting && setting != s) {
        disconnect(setting, nullptr, this, nullptr);
    }
    setting = s;
    setChecked(setting->getValueString() == QLatin1String("true"));
    connect(setting, SIGNAL(enableView(bool)), this, SLOT(on_enableView(bool)),
            Qt::UniqueConnection);
    connect(setting, SIGNAL(valueChanged()), this, SLOT(settingChanged()), Qt::UniqueConnection);
}

void SettingsCheckBox::on_clicked() {
    if (setting) {
        setting->setValue(isChecked());
    }
}

void SettingsCheckBox::on_enableView(bool enabled) {
    setEnabled(enabled);
}

void SettingsCheckBox::settingChanged() {
    if (!setting) {
        return;
    }
    setChecked(setting->getValueString() == QLatin1String("true"));
    emit settingChangedSig();
}
