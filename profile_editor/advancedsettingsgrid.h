#pragma once

#include <QGridLayout>
#include <QList>
#include <QMap>
#include <QString>

class SettingsCheckBox;
class SettingsLineEdit;

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

// The advanced-column settings of a struct, one labelled row each in display order. Every
// field starts disabled; setAdvancedMode(true) lets the fields follow their settings.
class AdvancedSettingsGrid : public QGridLayout {
    Q_OBJECT
public:
    // The thermistor is the profile's "external_thermistor" setting (null for chemistries
    // without one); the rows do not depend on it.
    AdvancedSettingsGrid(HParser::StructSettings* settings, HParser::Generator* generator,
                         HParser::StructSetting* thermistor, QWidget* parent = nullptr);

public slots:
    // False disables every field; true changes nothing (the fields follow enableView).
    void editSettings(bool enabled);
    // Enables or disables every advanced setting shown (disabling resets it to its default).
    void setAdvancedMode(bool advanced);

private:
    HParser::Generator* generator;
    int typeNumber = 0;
    QMap<QString, QString> toolTips;
    QList<HParser::StructSetting*> settings;
    QList<SettingsLineEdit*> lineEdits;
    QList<SettingsCheckBox*> checkBoxes;
};
