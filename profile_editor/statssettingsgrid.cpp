#include "profile_editor/statssettingsgrid.h"

#include <QApplication>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingslineedit.h"

namespace {

// Hours are shown with fewer decimals as they grow: from 100 h two digits less room each
// time, so 1234.5 h keeps one decimal and 12345.6 h none. Below 100 h, and between -1 and 1,
// the definition's decimals stay.
void applyHoursRule(HParser::StructSetting* s, const QList<HParser::StructSetting*>& all) {
    if (s->getUnit() != QLatin1String("h")) {
        return;
    }
    const double whole = std::trunc(s->getValueString().toDouble());
    if (!std::isfinite(whole) || std::fabs(whole) < 1.0) {
        return;
    }
    const int digits = static_cast<int>(std::floor(std::log10(std::fabs(whole)))) + 1;
    if (digits > 4) {
        s->getDecimals()->setFormula(QStringLiteral("0"), all);
    } else if (digits == 3 || digits == 4) {
        s->getDecimals()->setFormula(QString::number(5 - digits), all);
    }
}

}  // namespace

StatsSettingsGrid::StatsSettingsGrid(const QList<HParser::StructSetting*>& stats,
                                     HParser::Generator* g, QWidget* parent)
    : QGridLayout(parent), generator(g), statistics(stats) {
    if (statistics.isEmpty()) {
        addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 0);
        auto* none = new QLabel(QStringLiteral("No stats yet for this profile!"));
        none->setFont(EditorSupport::labelFont(2));
        addWidget(none, 0, 1);
        addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 0, 2);
        return;
    }

    const QFont font = EditorSupport::labelFont(1);
    // The editor gives the statistics 135 pixels: a heading and four rows fit when the rows
    // are as high as their text rather than 50 pixels each.
    auto* totals = new QLabel(QStringLiteral("<b>Lifetime Totals</b>"));
    totals->setFont(font);
    const int rowHeight = qMax(20, totals->fontMetrics().height() + 6);
    const QStyle* style = QApplication::style();
    setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), 2,
                       style->pixelMetric(QStyle::PM_LayoutRightMargin), 2);
    setVerticalSpacing(2);
    addWidget(totals, 0, 2, 1, 2, Qt::AlignCenter);
    auto* averages = new QLabel(QStringLiteral("<b>Averages</b>"));
    averages->setFont(font);
    addWidget(averages, 0, 5, 1, 2, Qt::AlignCenter);

    int t = 1;
    int a = 0;
    for (HParser::StructSetting* s : statistics) {
        applyHoursRule(s, statistics);
        int v = 2;
        if (s->getKey() != QLatin1String("calculated")) {
            if (a == 0) {
                auto* name = new QLabel(QStringLiteral("<b>") + s->getDisplayName() +
                                        QStringLiteral(":</b>"));
                name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                name->setFixedHeight(rowHeight);
                name->setFont(font);
                addWidget(name, t, 0, Qt::AlignVCenter);
            }
        } else {
            ++a;
            t = a;
            v = 5;
        }

        auto* field = new SettingsLineEdit(true);
        field->setSetting(s);
        field->setFont(font);
        EditorSupport::fitFieldHeight(field, 20);
        field->setEnabled(false);
        // Read-only: the whole value is shown, however many digits it has.
        EditorSupport::showWholeText(field, 40);
        addWidget(field, t, v, Qt::AlignCenter);

        auto* unit =
            new QLabel(QStringLiteral("<FONT>") + s->getUnit() + QStringLiteral("</FONT>"));
        unit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        unit->setFixedHeight(rowHeight);
        unit->setFont(font);
        addWidget(unit, t, v + 1, Qt::AlignVCenter);

        setRowMinimumHeight(t, rowHeight);
        ++t;
    }
    // The closing spacers go below the last row: in a row of their own they cannot stretch
    // the last total away from the others.
    const int closing = qMax(t, rowCount());
    addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding), closing, 2);
    for (int column : {1, 4, 7}) {
        addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Maximum), closing,
                column);
    }
}
