#pragma once

#include <QGridLayout>
#include <QList>

namespace HParser {
class Generator;
class StructSetting;
}  // namespace HParser

// A profile's charging statistics, lifetime totals beside averages, read-only; or the
// message "No stats yet for this profile!" for an empty list.
class StatsSettingsGrid : public QGridLayout {
    Q_OBJECT
public:
    StatsSettingsGrid(const QList<HParser::StructSetting*>& statistics,
                      HParser::Generator* generator, QWidget* parent = nullptr);

private:
    HParser::Generator* generator;
    QList<HParser::StructSetting*> statistics;
};
