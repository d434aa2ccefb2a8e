/*
 * Builds the editor of an existing profile: basic, advanced and statistics grids made from the
 * profile's struct and its statistics, with the heading resized around its centre. The button's
 * checked state and the struct's advanced-edited flag follow each other through
 * advancedEditedChanged and editAdvancedSlot. Editing starts disabled through enableEditingSignal.
 * enableEditingSlot switches editing and sends the advanced mode again.
 */
#include "profile_editor/profileedit.h"

#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/basicsettingsgrid.h"
#include "profile_editor/editorsupport.h"
#include "profile_editor/statssettingsgrid.h"
#include "ui_profileedit.h"

ProfileEdit::ProfileEdit(HParser::Generator* g, ProfileSettings* p, QWidget* parent)
    : QWidget(parent), form(new Ui_ProfileEdit()), generator(g), profile(p) {
    form->setupUi(this);
    // The statistics heading keeps its centre but grows when its font needs more room than
    // the form gives it.
    const QRect heading = form->label->geometry();
    // For example, a 100x20 heading at (50,10) whose size hint is 130x20 becomes 130x20 at
    // (35,10), keeping its centre at (99,19).
    const QSize needed = form->label->sizeHint().expandedTo(heading.size());
    form->label->setGeometry(
        QRect(QPoint(0, 0), needed)
            .translated(heading.center() - QRect(QPoint(0, 0), needed).center()));
    HParser::StructSettings* settings = profile->getSettings();

    // This stays empty when the profile has no statistics or the statistics have no struct, which
    // gives an empty statistics grid.
    QList<HParser::StructSetting*> statistics;
    if (ProfileChemistry* stats = profile->getProfileStats()) {
        if (stats->getSettings()) {
            statistics = stats->getSettings()->getOrderedSettings();
        }
    }
    HParser::StructSetting* thermistor =
        settings->getSetting(QStringLiteral("external_thermistor"));

    basicGrid = new BasicSettingsGrid(settings, generator);
    form->profileSettings->setLayout(basicGrid);
    advancedGrid = new AdvancedSettingsGrid(settings, generator, thermistor);
    form->profileSettingsAdvanced->setLayout(advancedGrid);
    statsGrid = new StatsSettingsGrid(statistics, generator);
    form->profileStats->setLayout(statsGrid);
    // In a font that needs more room than the form gives, the editor grows instead of
    // squeezing its rows.
    EditorSupport::growSectionsToFit(
        this, {form->profileSettings, form->profileSettingsAdvanced, form->profileStats});

    advancedMode = settings->isAdvancedEdited();
    form->editAdvanced->setChecked(advancedMode);

    // A change to the flag made elsewhere checks the button. setChecked does not emit clicked, so
    // this does not loop back into editAdvancedSlot.
    connect(settings, SIGNAL(advancedEditedChanged(bool)), form->editAdvanced,
            SLOT(setChecked(bool)), Qt::UniqueConnection);
    connect(form->editAdvanced, SIGNAL(clicked()), this, SLOT(editAdvancedSlot()),
            Qt::UniqueConnection);
    connect(this, SIGNAL(enableEditingSignal(bool)), advancedGrid, SLOT(editSettings(bool)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(editAdvancedSignal(bool)), advancedGrid, SLOT(setAdvancedMode(bool)),
            Qt::UniqueConnection);
    connect(this, SIGNAL(enableEditingSignal(bool)), basicGrid, SLOT(editSettings(bool)),
            Qt::UniqueConnection);

    // These are emitted only after the connections above, so both grids start read-only and the
    // advanced grid starts in the struct's saved mode.
    emit enableEditingSignal(false);
    emit editAdvancedSignal(advancedMode);
}

ProfileEdit::~ProfileEdit() {
    delete form;
}

void ProfileEdit::editAdvancedSlot() {
    advancedMode = form->editAdvanced->isChecked();
    HParser::StructSettings* settings = profile->getSettings();
    // The flag is written only when the button differs from it, so sending the mode again from
    // enableEditingSlot leaves an unchanged flag alone.
    if (advancedMode != settings->isAdvancedEdited()) {
        settings->setAdvancedEdited(advancedMode);
    }
    emit editAdvancedSignal(advancedMode);
}

void ProfileEdit::enableEditingSlot(bool enabled) {
    form->editAdvanced->setEnabled(enabled);
    // Sends the button's current mode again, so the advanced grid matches it when editing is
    // switched.
    editAdvancedSlot();
    emit enableEditingSignal(enabled);
}
