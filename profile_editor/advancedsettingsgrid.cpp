/*
 * Builds one grid row per advanced (non-basic) setting of a struct: an indent, a bold name, then
 * either a check box or a short line edit followed by its unit. Tooltips come from the generator
 * by the struct's type number and are keyed by setting name. The widgets are kept in two lists so
 * editSettings can disable them all. setAdvancedMode changes the settings themselves rather than
 * the widgets.
 */
#include "profile_editor/advancedsettingsgrid.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QSpacerItem>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslineedit.h"

AdvancedSettingsGrid::AdvancedSettingsGrid(HParser::StructSettings* structSettings,
                                           HParser::Generator* g, HParser::StructSetting*,
                                           QWidget* parent)
    : QGridLayout(parent), generator(g) {
    // Display order is taken from getOrderedSettings; only settings that are not basic become
    // rows.
    for (HParser::StructSetting* s : structSettings->getOrderedSettings()) {
        if (!s->isBasic()) {
            settings.append(s);
        }
    }
    typeNumber = EditorSupport::structTypeNumber(structSettings);
    toolTips = EditorSupport::toolTipsOfType(generator, typeNumber);
    setColumnMinimumWidth(1, 150);
    // Rows close together, as high as their fields: eight of them fit the editor's area.
    const QStyle* style = QApplication::style();
    // The side margins follow the style, while top and bottom are cut to 2 pixels so the rows sit
    // tight.
    setContentsMargins(style->pixelMetric(QStyle::PM_LayoutLeftMargin), 2,
                       style->pixelMetric(QStyle::PM_LayoutRightMargin), 2);
    setVerticalSpacing(1);

    const QFont font = EditorSupport::labelFont(2);
    int r = 0;
    for (HParser::StructSetting* s : settings) {
        const QString tip = toolTips.value(s->getName());
        // Column 0 holds a 20-pixel indent; column 2 keeps a 10-pixel gap between the name and the
        // field.
        addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 0);

        auto* name =
            new QLabel(QStringLiteral("<b>") + s->getDisplayName() + QStringLiteral(":</b>"));
        name->setFont(font);
        if (!tip.isEmpty()) {
            name->setToolTip(EditorSupport::fontToolTip(tip));
        }
        name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        addWidget(name, r, 1, Qt::AlignVCenter);
        addItem(new QSpacerItem(10, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 2);

        // Bool settings get a check box in column 3 and no unit. Every other kind gets a 70-pixel
        // line edit of at most 7 characters, with its unit in column 4.
        if (s->getKind() == HParser::StructSetting::Bool) {
            auto* box = new SettingsCheckBox();
            box->setSetting(s);
            addWidget(box, r, 3);
            checkBoxes.append(box);
        } else {
            auto* field = new SettingsLineEdit(true);
            field->setSetting(s);
            field->setFixedWidth(70);
            field->setMaxLength(7);
            field->setFont(font);
            EditorSupport::fitFieldHeight(field, 20);
            addWidget(field, r, 3);
            lineEdits.append(field);

            auto* unit = new QLabel(s->getUnit());
            unit->setFont(font);
            if (!tip.isEmpty()) {
                unit->setToolTip(EditorSupport::fontToolTip(tip));
            }
            addWidget(unit, r, 4);
        }
        setRowMinimumHeight(r, 25);
        ++r;
    }
    // The two expanding spacers after the last row take the spare width and height, so the rows
    // stay at the top left.
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum), r, 4);
    addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), r + 1, 4);
    // Every field starts disabled, whatever state its setting is in.
    editSettings(false);
}

void AdvancedSettingsGrid::editSettings(bool enabled) {
    if (enabled) {
        return;  // the fields follow their settings' enableView(bool)
    }
    for (SettingsLineEdit* field : lineEdits) {
        field->setEnabled(false);
    }
    for (SettingsCheckBox* box : checkBoxes) {
        box->setEnabled(false);
    }
}

// Acts on the settings, not on the widgets; the fields change through their settings.
void AdvancedSettingsGrid::setAdvancedMode(bool advanced) {
    for (HParser::StructSetting* s : settings) {
        s->setEnabled(advanced);
    }
}
