#pragma once

#include <QCheckBox>

namespace HParser {
class StructSetting;
}

// A check box bound to one bool setting: a user's click writes the checked state into the
// setting, and the box follows the setting's valueChanged() and enableView(bool).
class SettingsCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit SettingsCheckBox(QWidget* parent = nullptr);

    // Binds the setting and shows its value. Binding again refreshes the view without a
    // second connection; binding another setting lets go of the first.
    void setSetting(HParser::StructSetting* setting);
    HParser::StructSetting* getSetting() const { return setting; }

signals:
    // The box has been refreshed from its setting.
    void settingChangedSig();

public slots:
    void on_clicked();
    void on_enableView(bool enabled);
    void settingChanged();

private:
    HParser::StructSetting* setting = nullptr;
};
