/*
 * Builds the wizard's profile editor from the profile's struct. It puts the name, basic and
 * advanced grids into the form's three sections. It wires the Override Defaults button through
 * editAdvancedSlot to the advanced grid's editSettings and setAdvancedMode slots. The form object
 * is owned here and deleted in the destructor.
 */
#include "profile_editor/newprofileedit.h"

#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/basicsettingsgrid.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/namesettingsgrid.h"
#include "ui_newprofileedit.h"

NewProfileEdit::NewProfileEdit(HParser::Generator* g, ProfileSettings* p, QWidget* parent)
    : QWidget(parent), form(new Ui_NewProfileEdit()), generator(g), profile(p) {
    form->setupUi(this);
    // Enter in a field must not press the button.
    form->editAdvanced->setDefault(false);
    form->editAdvanced->setAutoDefault(false);

    HParser::StructSettings* settings = profile->getSettings();
    // This is looked up by name and handed to the advanced grid. It is null when the struct has no
    // such member.
    HParser::StructSetting* thermistor =
        settings->getSetting(QStringLiteral("external_thermistor"));

    form->profileName->setLayout(new NameSettingsGrid(settings, generator));
    form->profileSettings->setLayout(new BasicSettingsGrid(settings, generator));
    auto* advancedGrid = new AdvancedSettingsGrid(settings, generator, thermistor);
    // All three layouts are set before the growth below runs, because it reads each section's
    // layout and skips any section without one.
    form->profileSettingsAdvanced->setLayout(advancedGrid);
    // In a font that needs more room than the form gives, the editor grows instead of
    // squeezing its rows.
    EditorSupport::growSectionsToFit(
        this, {form->profileName, form->profileSettings, form->profileSettingsAdvanced});

    connect(form->editAdvanced, SIGNAL(clicked(bool)), this, SLOT(editAdvancedSlot(bool)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(editAdvancedSignal(bool)), advancedGrid, SLOT(editSettings(bool)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(editAdvancedSignal(bool)), advancedGrid, SLOT(setAdvancedMode(bool)),
            Qt::UniqueConnection);
}

NewProfileEdit::~NewProfileEdit() {
    delete form;
}

void NewProfileEdit::editAdvancedSlot(bool advanced) {
    // The button's state is written into the struct's advanced-edited flag before the grid is
    // switched, so the profile records the choice even if no grid is connected.
    advancedMode = advanced;
    profile->getSettings()->setAdvancedEdited(advancedMode);
    emit editAdvancedSignal(advancedMode);
}
