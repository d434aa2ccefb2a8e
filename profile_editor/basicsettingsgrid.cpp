/*
 * Builds one grid row per basic setting of a struct, except title and description: a check box or
 * a large right-aligned line edit with its unit, then the name in column 4. Tooltips come from the
 * generator by the struct's type number, keyed by setting name. All editors are kept in widgets so
 * editSettings can turn them on or off together.
 */
#include "profile_editor/basicsettingsgrid.h"

#include <QApplication>
#include <QLabel>
#include <QSpacerItem>
#include <QStyle>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslineedit.h"

BasicSettingsGrid::BasicSettingsGrid(HParser::StructSettings* structSettings, HParser::Generator* g,
                                     QWidget* parent)
    : QGridLayout(parent), generator(g) {
    // Title and description are left out even when they are marked basic.
    for (HParser::StructSetting* s : structSettings->getOrderedSettings()) {
        if (s->getName() != QLatin1String("title") &&
            s->getName() != QLatin1String("description") && s->isBasic()) {
            settings.append(s);
        }
    }
    typeNumber = EditorSupport::structTypeNumber(structSettings);
    toolTips = EditorSupport::toolTipsOfType(generator, typeNumber);

    const QFont nameFont = EditorSupport::labelFontAt(15);
    const QFont fieldFont = EditorSupport::labelFontAt(18);
    // The 18-point numbers need more than 26 pixels in some fonts; the field grows to fit
    // them, and the rows keep close together so that three still fit the editor's area.
    const QStyle* style = QApplication::style();
    setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), 2,
                       style->pixelMetric(QStyle::PM_LayoutRightMargin), 2);
    // This row-0 spacer and the one after the last row both expand vertically and share the spare
    // height between them.
    addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding), 0, 0);
    int r = 1;
    for (HParser::StructSetting* s : settings) {
        const QString tip = toolTips.value(s->getName());
        // The indent gives way before a long name is cut.
        addItem(new QSpacerItem(65, 0, QSizePolicy::Preferred, QSizePolicy::Minimum), r, 0);

        auto* name = new QLabel(s->getDisplayName());
        name->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        name->setFont(nameFont);
        if (!tip.isEmpty()) {
            name->setToolTip(EditorSupport::fontToolTip(tip));
        }
        name->adjustSize();

        // A check box takes the unit column, so names line up in column 4 for both kinds. Numbers
        // use column 1 for the field, column 2 for the unit and column 3 for a 20-pixel gap.
        if (s->getKind() == HParser::StructSetting::Bool) {
            auto* box = new SettingsCheckBox();
            box->setSetting(s);
            addWidget(box, r, 2, Qt::AlignCenter);
            addWidget(name, r, 4, Qt::AlignLeft);
            widgets.append(box);
        } else {
            auto* field = new SettingsLineEdit(true);
            field->setSetting(s);
            field->setFixedWidth(85);
            field->setMaxLength(6);
            field->setFont(fieldFont);
            // The unit label below uses the height returned here, at least 30 pixels, so it lines
            // up with the grown field.
            const int fieldHeight = EditorSupport::fitFieldHeight(field, 26);
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            addWidget(field, r, 1);

            auto* unit = new QLabel(s->getUnit());
            unit->setFont(fieldFont);
            unit->setFixedHeight(qMax(30, fieldHeight));
            // The width is at least 70 pixels, or wider when the unit's text needs more room.
            unit->setFixedWidth(qMax(70, unit->minimumSizeHint().width()));
            if (!tip.isEmpty()) {
                unit->setToolTip(EditorSupport::fontToolTip(tip));
            }
            addWidget(unit, r, 2);
            addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 3);
            addWidget(name, r, 4, Qt::AlignVCenter);
            widgets.append(field);
        }
        setRowMinimumHeight(r, 25);
        ++r;
    }
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), r, 4);
}

// Unlike the advanced grid, both values apply here, enabling or disabling every check box and line
// edit.
void BasicSettingsGrid::editSettings(bool enabled) {
    for (QWidget* w : widgets) {
        w->setEnabled(enabled);
    }
}
