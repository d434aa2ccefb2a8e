#pragma once

#include <QLineEdit>

namespace HParser {
class StructSetting;
}

// A one-line field bound to one num, string or list setting. It shows the setting's value
// (num values padded to the setting's decimals), writes accepted text back through the
// setting's setters and follows the setting's valueChanged() and enableView(bool).
//
// Numbers are typed and read with "." as the decimal point whatever the system's language (a
// typed "," is taken as the point). A number field whose text cannot be taken (emptied, or a
// lone sign) is refilled from the setting when editing ends.
class SettingsLineEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit SettingsLineEdit(bool styled, QWidget* parent = nullptr);

    // Binds the setting and shows its value. Binding again refreshes the view without a
    // second connection; binding another setting lets go of the first.
    void setSetting(HParser::StructSetting* setting);
    HParser::StructSetting* getSetting() const { return setting; }

    // The setting's value text padded to its decimals (num settings); with cut, the text
    // also loses decimal places beyond them.
    static QString paddedValueText(HParser::StructSetting* setting, bool cut);

public slots:
    void on_editingFinished();
    void updateView();
    void on_enableView(bool enabled);

private:
    HParser::StructSetting* setting = nullptr;
};
