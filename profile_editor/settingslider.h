#pragma once

#include <QWidget>

class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSlider;

namespace HParser {
class StructSetting;
}

// A titled spin box, unit label and horizontal slider for one num setting. Spin box, slider
// and setting follow each other: a slider position is the value times 10^decimals, rounded to
// the nearest step, so every value the setting's decimals allow keeps its place both ways.
class SettingSlider : public QWidget {
    Q_OBJECT
public:
    SettingSlider(HParser::StructSetting* setting, const QString& toolTip,
                  QWidget* parent = nullptr);

    // Turns the title into a preview of the device's screen brightness.
    void enableBrightnessPreview();
    // Slider and spin box; the title and the unit stay as they are.
    void setControlsEnabled(bool enabled);

signals:
    void intValue(int position);
    void doubleValue(double value);

public slots:
    void spinBoxChanged(double ignored);
    void sliderChanged(int position);
    void settingChanged();
    void brightnessChanged(double brightness);

private:
    int positionOf(double value) const;

    QGridLayout* grid;
    HParser::StructSetting* setting;
    QLabel* titleLabel;
    QDoubleSpinBox* spinBox;
    int decimals;
    double multiplier;
    QSlider* slider;
};
