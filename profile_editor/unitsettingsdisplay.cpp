/*
 * Builds the device-settings panel from the settings struct handed to the constructor. Each
 * numeric setting gets a slider and each boolean setting a titled check box, stacked in the
 * struct's display order inside the form's sliderTests widget. Every shown setting's valueChanged
 * is relayed through settingChangedSlot as settingChanged, so a listener hears an edit whether it
 * came from a widget or from a reset. The reset button resets each setting of the generator's
 * global settings struct, and the save button only disables the controls.
 */
#include "profile_editor/unitsettingsdisplay.h"

#include <QDoubleSpinBox>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/settingcheckboxextended.h"
#include "profile_editor/settingslider.h"
#include "ui_unitsettingsdisplay.h"

namespace {
// The tooltip file's block of the device settings.
constexpr int deviceSettingsTipType = 5;
}  // namespace

UnitSettingsDisplay::UnitSettingsDisplay(HParser::StructSettings* globalSettings,
                                         HParser::Generator* g, QWidget* parent)
    : QWidget(parent), form(new Ui_UnitSettingsDisplay()), settings(globalSettings), generator(g) {
    // setupUi must come first, since buildPanel reads form->sliderTests.
    form->setupUi(this);
    buildPanel();
}

UnitSettingsDisplay::~UnitSettingsDisplay() {
    delete form;
}

void UnitSettingsDisplay::buildPanel() {
    // A layout on sliderTests marks the panel as built, so a second call returns without adding a
    // second set of widgets and connections.
    if (form->sliderTests->layout()) {
        return;  // built already
    }
    auto* box = new QVBoxLayout();
    const QList<HParser::StructSetting*> shown =
        settings ? settings->getOrderedSettings() : QList<HParser::StructSetting*>();
    // Counts 75 pixels for every ordered setting, including string and list settings that get no
    // widget: six settings ask for 450 pixels.
    const int height = shown.size() * 75;
    setMinimumHeight(height);
    form->sliderTests->setMinimumHeight(height);
    // Without a generator the tip map is empty, and every widget gets an empty tooltip.
    const QMap<QString, QString> tips = generator
                                            ? generator->getTooltips().value(deviceSettingsTipType)
                                            : QMap<QString, QString>();

    for (HParser::StructSetting* s : shown) {
        // UniqueConnection keeps a setting from being relayed twice if it is connected again.
        connect(s, SIGNAL(valueChanged()), this, SLOT(settingChangedSlot()), Qt::UniqueConnection);
        switch (s->getKind()) {
            case HParser::StructSetting::Num: {
                // Enabled without a reset or signal, so that the advanced setting takes the
                // values the slider gives it instead of its default.
                s->markEnabled(true);
                auto* slider = new SettingSlider(s, tips.value(s->getName()));
                box->addWidget(slider);
                if (s->getName() == QLatin1String("brightness")) {
                    slider->enableBrightnessPreview();
                }
                sliders.append(slider);
                break;
            }
            case HParser::StructSetting::Bool: {
                auto* check = new SettingCheckboxExtended(s);
                if (s->getName() == QLatin1String("flip_display")) {
                    check->setPicture(QStringLiteral(":/new/images/vantorel.png"));
                }
                check->setTitleToolTip(tips.value(s->getName()));
                box->addWidget(check);
                checkBoxes.append(check);
                break;
            }
            default:
                break;  // string and list settings get no widget
        }
    }
    // One width for every spin box, that of the widest, so that the sliders line up.
    QList<QDoubleSpinBox*> spinBoxes;
    for (SettingSlider* slider : sliders) {
        // findChildren also finds spin boxes nested at any depth inside a slider.
        spinBoxes += slider->findChildren<QDoubleSpinBox*>();
    }
    int widest = 0;
    for (QDoubleSpinBox* spin : spinBoxes) {
        widest = qMax(widest, spin->width());
    }
    // Spin boxes 60, 72 and 66 pixels wide all become fixed at 72.
    for (QDoubleSpinBox* spin : spinBoxes) {
        spin->setFixedWidth(widest);
    }
    // The expanding spacer takes the spare height below the last widget.
    box->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding));
    form->sliderTests->setLayout(box);
}

void UnitSettingsDisplay::setControlsEnabled(bool enabled) {
    for (SettingSlider* slider : sliders) {
        slider->setControlsEnabled(enabled);
    }
    for (SettingCheckboxExtended* check : checkBoxes) {
        check->setCheckBoxEnabled(enabled);
    }
}

void UnitSettingsDisplay::on_resetDefaultsClicked() {
    // With no generator or no global settings nothing is reset.
    HParser::StructSettings* defaults = generator ? generator->getGlobalSettings() : nullptr;
    if (!defaults) {
        return;
    }
    for (HParser::StructSetting* s : defaults->getOrderedSettings()) {
        s->resetToDefault();
    }
}

void UnitSettingsDisplay::on_saveInProgramClicked() {
    setControlsEnabled(false);
}

void UnitSettingsDisplay::settingChangedSlot() {
    emit settingChanged();
}
