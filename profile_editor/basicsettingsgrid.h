#pragma once

#include <QGridLayout>
#include <QList>
#include <QMap>
#include <QString>

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

// The basic-column settings of a struct other than "title" and "description", one labelled
// row each in display order, with the tool tips of the struct's type.
class BasicSettingsGrid : public QGridLayout {
    Q_OBJECT
public:
    BasicSettingsGrid(HParser::StructSettings* settings, HParser::Generator* generator,
                      QWidget* parent = nullptr);

public slots:
    void editSettings(bool enabled);

private:
    HParser::Generator* generator;
    int typeNumber = 0;
    QMap<QString, QString> toolTips;
    QList<HParser::StructSetting*> settings;
    QList<QWidget*> widgets;
};
