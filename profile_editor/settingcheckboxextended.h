#pragma once

#include <QPixmap>
#include <QWidget>

class QGridLayout;
class QLabel;
class SettingsCheckBox;

namespace HParser {
class StructSetting;
}

// A titled check box for one bool setting, optionally with a picture that turns upside down
// with the value.
class SettingCheckboxExtended : public QWidget {
    Q_OBJECT
public:
    SettingCheckboxExtended(HParser::StructSetting* setting, QWidget* parent = nullptr);

    // The title's tool tip, "<FONT>" + text + "</FONT>" (also for an empty text).
    void setTitleToolTip(const QString& text);
    // Adds the picture at path, 33 pixels high, turned by 180 degrees while the value is true.
    void setPicture(const QString& path);
    void setCheckBoxEnabled(bool enabled);

signals:
    void settingChanged();

public slots:
    void screenFlipped();

private:
    QGridLayout* grid;
    SettingsCheckBox* checkBox;
    QLabel* titleLabel;
    HParser::StructSetting* setting;
    QLabel* pictureLabel = nullptr;
    QPixmap normalPicture;
    QPixmap flippedPicture;
};
