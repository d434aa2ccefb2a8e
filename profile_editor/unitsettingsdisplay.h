#pragma once

#include <QList>
#include <QWidget>

class SettingCheckboxExtended;
class SettingSlider;
class Ui_UnitSettingsDisplay;

namespace HParser {
class Generator;
class StructSettings;
}  // namespace HParser

// The device-settings panel: the device's global settings as a column of sliders and titled
// check boxes in display order, with the brightness preview and the turning charger picture.
// Edits go straight into the shown struct.
class UnitSettingsDisplay : public QWidget {
    Q_OBJECT
public:
    UnitSettingsDisplay(HParser::StructSettings* globalSettings, HParser::Generator* generator,
                        QWidget* parent = nullptr);
    ~UnitSettingsDisplay() override;

    // Creates the setting widgets; the constructor calls it once.
    void buildPanel();
    // Every slider and spin box, and every titled check box.
    void setControlsEnabled(bool enabled);

signals:
    // One of the shown settings changed its value.
    void settingChanged();

public slots:
    void on_resetDefaultsClicked();
    void on_saveInProgramClicked();
    void settingChangedSlot();

private:
    Ui_UnitSettingsDisplay* form;
    HParser::StructSettings* settings;
    HParser::Generator* generator;
    QList<SettingSlider*> sliders;
    QList<SettingCheckboxExtended*> checkBoxes;
};
