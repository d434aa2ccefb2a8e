/*
 * Shows the generator's global statistics in a dialog whose fields are read-only. The constructor
 * fills the form's unitstats area with an advanced settings grid, widens every bound field to its
 * whole value, and wires OK to close the dialog. The form object is owned here and deleted in the
 * destructor.
 */
#include "profile_editor/displayunitstats.h"

#include <QLineEdit>

#include "VXGenerator/generator.h"
#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/settingslineedit.h"
#include "ui_displayunitstats.h"

DisplayUnitStats::DisplayUnitStats(HParser::Generator* g, QWidget* parent)
    : QDialog(parent), form(new Ui_DisplayUnitStats()), generator(g) {
    form->setupUi(this);
    form->unitstats->setStyleSheet(QStringLiteral("background-color: white;"));
    // Without a generator or global statistics the area stays empty, and the loop below then finds
    // no fields to widen.
    if (generator && generator->getGlobalStats()) {
        form->unitstats->setLayout(
            new AdvancedSettingsGrid(generator->getGlobalStats(), generator, nullptr));
    }
    // The fields are read-only here: each shows its whole value, however many digits.
    for (SettingsLineEdit* field : form->unitstats->findChildren<SettingsLineEdit*>()) {
        EditorSupport::showWholeText(field, 70);
    }
    connect(form->ok, SIGNAL(clicked()), this, SLOT(on_OKButtonClicked()), Qt::UniqueConnection);
}

DisplayUnitStats::~DisplayUnitStats() {
    delete form;
}

void DisplayUnitStats::on_OKButtonClicked() {
    close();
}
