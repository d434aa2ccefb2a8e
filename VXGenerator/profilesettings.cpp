/*
 * Wraps one profile's chemistry struct copy and its statistics holder, both deleted here. Until
 * initialize succeeds, settings and modifiableSetting are null and every setter that needs them
 * does nothing. setProfileId writes the id into whichever of the profile struct and the statistics
 * struct exist.
 */
#include "VXGenerator/profilesettings.h"

#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

ProfileSettings::ProfileSettings() = default;

ProfileSettings::~ProfileSettings() {
    delete statsHolder;
    delete settings;
}

bool ProfileSettings::initialize(const QString& name, HParser::Generator* generator) {
    // The name is stored even when no struct is found; a failure keeps the previous copy and its
    // modifiable pointer.
    chemistryName = name;
    HParser::StructSettings* fresh = generator ? generator->newChemistrySettings(name) : nullptr;
    if (!fresh) {
        return false;
    }
    delete settings;
    settings = fresh;
    settings->resetToDefaults();
    // modifiableSetting points into settings, so it must be taken again after each replacement; a
    // struct without that member leaves it null and isModifiable() false.
    modifiableSetting = settings->getSetting(QStringLiteral("modifiable"));
    if (modifiableSetting) {
        modifiableSetting->setValueQuietly(true);
    }
    return true;
}

void ProfileSettings::setProfileId(int id) {
    if (settings) {
        if (HParser::StructSetting* s = settings->getSetting(QStringLiteral("profile_id"))) {
            s->setValue(static_cast<double>(id));
        }
    }
    if (statsHolder && statsHolder->getSettings()) {
        if (HParser::StructSetting* s =
                statsHolder->getSettings()->getSetting(QStringLiteral("profile_id"))) {
            s->setValue(static_cast<double>(id));
        }
    }
}

// Both values go through setValue, which can emit valueChanged, while the modifiable flag is
// always written without a signal.
void ProfileSettings::markAsNew() {
    setProfileId(255);
    setScheduledForDeletion(false);
}

void ProfileSettings::setScheduledForDeletion(bool scheduled) {
    if (settings) {
        if (HParser::StructSetting* s =
                settings->getSetting(QStringLiteral("scheduled_for_deletion"))) {
            s->setValue(scheduled);
        }
    }
}

bool ProfileSettings::isModifiable() const {
    return modifiableSetting && modifiableSetting->getBoolValue();
}

void ProfileSettings::setModifiable(bool modifiable) {
    if (modifiableSetting) {
        modifiableSetting->setValueQuietly(modifiable);
    }
}

// Passing the holder already held does nothing, so it is not deleted under the caller; passing
// null deletes the current holder and unlinks it.
void ProfileSettings::setProfileStats(ProfileChemistry* stats) {
    if (stats != statsHolder) {
        delete statsHolder;
        statsHolder = stats;
    }
}
