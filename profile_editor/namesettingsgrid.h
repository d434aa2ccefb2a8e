#pragma once

#include <QGridLayout>
#include <QList>

class SettingsLineEdit;

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

// The first two display-ordered settings of a profile (its name and description) as large
// text fields, one row each.
class NameSettingsGrid : public QGridLayout {
    Q_OBJECT
public:
    NameSettingsGrid(HParser::StructSettings* settings, HParser::Generator* generator,
                     QWidget* parent = nullptr);

public slots:
    void editSettings(bool enabled);

private:
    HParser::Generator* generator;
    QList<HParser::StructSetting*> settings;
    QList<SettingsLineEdit*> lineEdits;
};
