#include "profile_editor/namesettingsgrid.h"

#include <QLabel>
#include <QSpacerItem>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingslineedit.h"

NameSettingsGrid::NameSettingsGrid(HParser::StructSettings* structSettings, HParser::Generator* g,
                                   QWidget* parent)
    : QGridLayout(parent), generator(g), settings(structSettings->getOrderedSettings()) {
    const int rows = qMin(2, settings.size());
    for (int r = 0; r < rows; ++r) {
        HParser::StructSetting* s = settings.at(r);
        addItem(new QSpacerItem(65, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 0);

        auto* field = new SettingsLineEdit(true);
        field->setSetting(s);
        field->setFixedWidth(150);
        field->setFixedHeight(34);
        field->setFont(EditorSupport::labelFontAt(18));
        addWidget(field, r, 1);
        lineEdits.append(field);

        addItem(new QSpacerItem(30, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), r, 2);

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
