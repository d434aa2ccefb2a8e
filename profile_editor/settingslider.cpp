/*
 * Builds a title, a spin box, a unit label and a slider for one numeric setting and keeps the
 * three in step through signals. A spin box change is written to the setting, read back and passed
 * to the slider as a position. A slider move goes to the spin box as position / multiplier, and a
 * change of the setting's own value goes to the spin box as well. enableBrightnessPreview() also
 * recolours the title by the spin box's value.
 */
#include "profile_editor/settingslider.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QSlider>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "profile_editor/editorsupport.h"

namespace {

// Reads the slider style from the application's resources; a file that cannot be opened gives an
// empty sheet, which leaves the default look.
QString sliderStyleSheet() {
    QFile f(QStringLiteral(":/style/slider.qss"));
    if (!f.open(QIODevice::ReadOnly)) {
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

}  // namespace

SettingSlider::SettingSlider(HParser::StructSetting* s, const QString& toolTip, QWidget* parent)
    : QWidget(parent), grid(new QGridLayout()), setting(s) {
    // With decimals 2, multiplier is 100: the value 0.25 sits at slider position 25, and one
    // slider step is 0.01, the same as the spin box's single step set below.
    decimals = EditorSupport::truncatedInt(setting->getDecimals());
    multiplier = std::pow(10.0, decimals);
    const double minimum = setting->getMinimum()->evaluate();
    const double maximum = setting->getMaximum()->evaluate();
    const QFont font = EditorSupport::labelFont(2);

    titleLabel =
        new QLabel(QStringLiteral("<b>") + setting->getDisplayName() + QStringLiteral(":</b>"));
    titleLabel->setFont(font);
    if (!toolTip.isEmpty()) {
        titleLabel->setToolTip(EditorSupport::fontToolTip(toolTip));
    }
    const bool isBrightness = setting->getName() == QLatin1String("brightness");
    grid->addWidget(titleLabel, 0, 0, 1, isBrightness ? 2 : 3);

    spinBox = new QDoubleSpinBox();
    // The field format of the suite: "." as the decimal point whatever the system's language.
    QLocale numbers = QLocale::c();
    numbers.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    spinBox->setLocale(numbers);
    spinBox->setDecimals(decimals);
    // The range is set before the value, so the value is clamped to the setting's limits and not
    // to the spin box's default range of 0 to 99.99.
    spinBox->setRange(minimum, maximum);
    spinBox->setValue(setting->getValueString().toDouble());
    spinBox->setSingleStep(std::pow(10.0, -decimals));
    spinBox->setStyleSheet(QStringLiteral("QDoubleSpinBox:!enabled{color:black;}"));
    spinBox->setFixedWidth(60);
    spinBox->setFixedHeight(spinBox->sizeHint().height());
    spinBox->setAlignment(Qt::AlignRight | Qt::AlignTrailing | Qt::AlignVCenter);
    // With keyboard tracking off, valueChanged(double) fires when typing ends and not on each
    // keystroke, so a half-typed number is never written to the setting.
    spinBox->setKeyboardTracking(false);
    spinBox->setFont(font);
    // Wide enough for the longest value in the enlarged font (0.087 needs more than 60).
    spinBox->setFixedWidth(qMax(60, spinBox->sizeHint().width()));
    grid->addWidget(spinBox, 1, 0);

    auto* unitLabel = new QLabel(setting->getUnit());
    unitLabel->setFixedWidth(50);
    unitLabel->setFont(font);
    grid->addWidget(unitLabel, 1, 1);

    slider = new QSlider(Qt::Horizontal);
    slider->setStyleSheet(sliderStyleSheet());
    const int lowest = positionOf(minimum);
    const int highest = positionOf(maximum);
    slider->setMinimum(lowest);
    slider->setMaximum(highest);
    // Ticks fall about a tenth of the range apart: minimum 0 and maximum 10 with decimals 2 give
    // positions 0 to 1000 and an interval of 1001 / 10 = 100. The 64-bit difference keeps a very
    // wide range from overflowing int.
    slider->setTickInterval(static_cast<int>((static_cast<qint64>(highest) - lowest + 1) / 10));
    slider->setTickPosition(QSlider::TicksAbove);
    slider->setSingleStep(1);
    slider->setValue(positionOf(setting->getValueString().toDouble()));
    grid->addWidget(slider, 1, 2);

    // The connections form a loop (spin box, setting, slider, spin box). It ends because a spin
    // box or slider emits valueChanged only when setValue() really changes its value.
    connect(spinBox, SIGNAL(valueChanged(double)), this, SLOT(spinBoxChanged(double)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(intValue(int)), slider, SLOT(setValue(int)), Qt::UniqueConnection);
    connect(setting, SIGNAL(valueChanged()), this, SLOT(settingChanged()), Qt::UniqueConnection);
    connect(slider, SIGNAL(valueChanged(int)), this, SLOT(sliderChanged(int)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(doubleValue(double)), spinBox, SLOT(setValue(double)),
            Qt::UniqueConnection);
    setLayout(grid);
}

int SettingSlider::positionOf(double value) const {
    // The product can fall just short of a whole number (0.29 × 100 gives 28.999…), and rounding
    // to the nearest integer keeps it on position 29 rather than 28.
    return EditorSupport::nearestInt(value * multiplier);
}

void SettingSlider::enableBrightnessPreview() {
    titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    connect(spinBox, SIGNAL(valueChanged(double)), this, SLOT(brightnessChanged(double)),
            Qt::UniqueConnection);
    // Applies the current value once, because the connection reacts only to later changes.
    brightnessChanged(spinBox->value());
}

void SettingSlider::setControlsEnabled(bool enabled) {
    // The slider is found through its grid cell, row 1 and column 2, where the constructor placed
    // it.
    if (QLayoutItem* item = grid->itemAtPosition(1, 2)) {
        if (QWidget* w = item->widget()) {
            w->setEnabled(enabled);
        }
    }
    spinBox->setEnabled(enabled);
}

void SettingSlider::spinBoxChanged(double) {
    // The argument is ignored. The spin box value is written, then read back from the setting,
    // which may have changed it, and the spin box shows that kept value before the slider follows.
    setting->setValue(spinBox->value());
    const double v = setting->getValueString().toDouble();
    spinBox->setValue(v);
    emit intValue(positionOf(v));
}

void SettingSlider::sliderChanged(int position) {
    // Position 25 with multiplier 100 sends 0.25 to the spin box, and spinBoxChanged() then writes
    // it to the setting.
    emit doubleValue(position / multiplier);
}

void SettingSlider::settingChanged() {
    emit doubleValue(setting->getValueString().toDouble());
}

void SettingSlider::brightnessChanged(double brightness) {
    // The brightness is cut to a whole number first: 3.7 gives 3, so the opacity is 3 * 8 + 175 =
    // 199, used as the alpha of the title's yellow text.
    const int opacity = static_cast<int>(std::trunc(brightness)) * 8 + 175;
    titleLabel->setStyleSheet(
        QStringLiteral("QLabel {color: rgba(255, 240, 0, %1);background-color:rgb(0, 0, 0);"
                       "border-radius: 10px;padding: 5px;}")
            .arg(opacity));
}
