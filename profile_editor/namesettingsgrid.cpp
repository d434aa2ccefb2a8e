/*
 * Lays out at most the first two display-ordered settings of a struct. Each row holds a spacer, an
 * 18-point bound field, a spacer, a 15-point label and a stretch. editSettings enables or disables
 * all the fields together.
 */
#include "profile_editor/namesettingsgrid.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QSpacerItem>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingslineedit.h"

NameSettingsGrid::NameSettingsGrid(HParser::StructSettings* structSettings, HParser::Generator* g,
                                   QWidget* parent)
    : QGridLayout(parent), generator(g), settings(structSettings->getOrderedSettings()) {
    // A struct with fewer than two settings gets that many rows. An empty struct leaves the grid
    // with only its margins.
    const int rows = qMin(2, settings.size());
    // Close to the area's edges: two 18-point fields fit the editor's name area.
    const QStyle* style = QApplication::style();
    setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), 2,
                       style->pixelMetric(QStyle::PM_LayoutRightMargin), 2);
    for (int r = 0; r < rows; ++r) {
        HParser::StructSetting* s = settings.at(r);
        // Column 0 indents the field by 65 pixels, and column 4 stretches so that the row stays
        // left-aligned.
        addItem(new QSpacerItem(65, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 0);

        auto* field = new SettingsLineEdit(true);
        field->setSetting(s);
        field->setFixedWidth(150);
        field->setFont(EditorSupport::labelFontAt(18));
        // The field keeps 34 pixels unless its 18-point font needs more.
        EditorSupport::fitFieldHeight(field, 34);
        addWidget(field, r, 1);
        lineEdits.append(field);

        addItem(new QSpacerItem(30, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 2);

        // Labels are not kept in a list, so editSettings changes only the fields.
        auto* label = new QLabel(s->getDisplayName());
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setFont(EditorSupport::labelFontAt(15));
        addWidget(label, r, 3, Qt::AlignVCenter);

        addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), r, 4);
    }
}

void NameSettingsGrid::editSettings(bool enabled) {
    for (SettingsLineEdit* field : lineEdits) {
        field->setEnabled(enabled);
    }
}
