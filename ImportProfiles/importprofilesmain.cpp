/*
 * Sorts parsed elements from a device image into the generator's model and builds profiles from
 * them. importFSElements takes ownership of the elements and matches each one by descriptive name.
 * A single struct is applied to the generator's struct of that name. Chemistry and
 * profile-statistics elements are kept in two lists with one entry per profile_id.
 * buildProfileList turns such lists into new ProfileSettings. Statistics elements become a pool;
 * each chemistry element becomes a limit-checked profile that takes the statistics of the same
 * profile_id and a free number if its own is taken. importableProfiles drops profiles scheduled
 * for deletion, offerProfiles emits the rest, and sendProfilesToUploader rebuilds from the kept
 * lists.
 */
#include "ImportProfiles/importprofilesmain.h"

#include <QStringList>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"

namespace ImportProfiles {

namespace {
// A profile numbered 255, like one whose number is already used, is renumbered to the lowest free
// number below 255.
constexpr int noProfileNumber = 255;

QString descriptiveNameOf(const HParser::StructSettings* s) {
    return s ? s->getDescriptiveName() : QString();
}
}  // namespace

ImportProfilesMain::ImportProfilesMain(QWidget* parentWidget, HParser::Generator* generator,
                                       QObject* parent)
    : QObject(parent), parentWidget(parentWidget), generator(generator) {}

ImportProfilesMain::~ImportProfilesMain() {
    clearElements();
}

void ImportProfilesMain::clearElements() {
    profileElements.clear();
    statsElements.clear();
    // The two element lists point into ownedElements, so they are emptied first. The member list
    // is then cleared before deleting, so it never holds deleted pointers.
    const QList<ParsedFSElement*> owned = ownedElements;
    ownedElements.clear();
    qDeleteAll(owned);
}

int ImportProfilesMain::applyElementToStruct(ParsedFSElement* element,
                                             HParser::StructSettings* target) {
    if (target != nullptr) {
        // The reset happens even for a null element, so the target is at its defaults when -1 is
        // returned.
        target->resetToDefaults();
    }
    if (element == nullptr) {
        return -1;
    }
    // Values outside the limits are cut to them.
    element->applyTo(target, ParsedFSElement::MissingText::KeepValue);
    return 0;
}

void ImportProfilesMain::collect(QList<ParsedFSElement*>& list, QMap<int, int>& positions,
                                 ParsedFSElement* element) {
    // profile_id is read in base 10, so a missing or non-numeric id counts as 0. Example: elements
    // with ids 3, 5, 3 give positions {3→0, 5→1}; the third element replaces the first in slot 0,
    // giving [third, second].
    const int number = element->getValues().value("profile_id").toInt(nullptr, 10);
    auto it = positions.constFind(number);
    if (it != positions.constEnd()) {
        list[it.value()] = element;
    } else {
        positions.insert(number, list.size());
        list.append(element);
    }
}

void ImportProfilesMain::importFSElements(QList<ParsedFSElement*> elements) {
    for (ParsedFSElement* e : elements) {
        // An element is taken only once, so a duplicate in the list cannot be deleted twice by
        // clearElements.
        if (e != nullptr && !ownedElements.contains(e)) {
            ownedElements.append(e);
        }
    }
    // An absent struct yields an empty name; the isEmpty tests below keep it from matching an
    // element whose name is empty.
    const QString hardwareVersionName = descriptiveNameOf(generator->getHardwareVersion());
    const QString barcodeName = descriptiveNameOf(generator->getBarcode());
    QMap<int, int> chemistryPositions;
    QMap<int, int> statsPositions;
    bool pageCounterSeen = false;
    bool versionSeen = false;
    bool hardwareVersionSeen = false;

    for (ParsedFSElement* element : elements) {
        if (element == nullptr) {
            continue;
        }
        const QString name = element->getValues().value("name");
        // The first matching branch takes the element, so a name shared by two single structs is
        // applied only to the earlier one in this chain.
        if (name == descriptiveNameOf(generator->getGlobalSettings())) {
            applyElementToStruct(element, generator->getGlobalSettings());
        } else if (name == descriptiveNameOf(generator->getProfileStats())) {
            collect(statsElements, statsPositions, element);
        } else if (name == descriptiveNameOf(generator->getGlobalStats())) {
            const int result = applyElementToStruct(element, generator->getGlobalStats());
            // The read flag is what makes WriteToHEX::write put the global statistics back into
            // the image.
            generator->setGlobalStatsRead(result >= 0);
        } else if (name == descriptiveNameOf(generator->getVersionInfo())) {
            applyElementToStruct(element, generator->getVersionInfo());
            versionSeen = true;
        } else if (name == descriptiveNameOf(generator->getPageCounter())) {
            // The page counter is required: failing to apply it throws 3 at once.
            if (applyElementToStruct(element, generator->getPageCounter()) < 0) {
                throw 3;
            }
            pageCounterSeen = true;
        } else if (!hardwareVersionName.isEmpty() && name == hardwareVersionName) {
            applyElementToStruct(element, generator->getHardwareVersion());
            hardwareVersionSeen = true;
        } else if (!barcodeName.isEmpty() && name == barcodeName) {
            applyElementToStruct(element, generator->getBarcode());
        } else {
            // A chemistry element: the definitions decide by name which structs are
            // chemistries; an element that names none of them is ignored.
            for (const HParser::StructSettings* chemistry : generator->getChemistrySettings()) {
                if (chemistry->getDescriptiveName() == name) {
                    collect(profileElements, chemistryPositions, element);
                    break;
                }
            }
        }
    }
    // The hardware-specific definitions are chosen from these structs only when the image
    // held them.
    generator->setVersionStructsRead(versionSeen, hardwareVersionSeen);
    // Thrown only after the walk, so every other struct is already applied and the version flags
    // are set when it fires.
    if (!pageCounterSeen) {
        throw 3;
    }
}

bool ImportProfilesMain::advancedAtDefaults(const HParser::StructSettings* s) {
    if (s == nullptr) {
        return true;
    }
    // Basic members are skipped; only advanced ones decide.
    for (HParser::StructSetting* m : s->getOrderedSettings()) {
        if (m->isBasic()) {
            continue;
        }
        switch (m->getKind()) {
            case HParser::StructSetting::Bool:
                if (m->getBoolValue() != m->getDefaultBool()) {
                    return false;
                }
                break;
            case HParser::StructSetting::Num: {
                const double def = m->getDefaultValue() ? m->getDefaultValue()->evaluate() : 0.0;
                // The default is clamped and rounded the way a stored value is, so a default
                // outside the limits compares as its clamped value. A member without a default
                // formula counts as 0, and NaN on either side counts as not at its default.
                const double expected = m->roundToDecimals(m->clampToLimits(def));
                const double v = m->getValue();
                if (std::isnan(v) || std::isnan(expected) || v != expected) {
                    return false;
                }
                break;
            }
            case HParser::StructSetting::String:
            case HParser::StructSetting::List:
                if (m->getValueString() != m->getDefaultText()) {
                    return false;
                }
                break;
            default:
                break;
        }
    }
    return true;
}

QList<ProfileSettings*> ImportProfilesMain::buildProfileList(
    QList<ParsedFSElement*> profileElements, QList<ParsedFSElement*> statsElements,
    QList<int> usedIds) {
    // Statistics pool.
    QList<ProfileChemistry*> pool;
    // usedIds arrives by value, so the numbers handed out below are tracked only within this call.
    for (ParsedFSElement* element : statsElements) {
        if (element == nullptr) {
            continue;
        }
        ProfileChemistry* holder = new ProfileChemistry();
        // A statistics element whose name does not load a struct is dropped.
        if (!holder->load(element->getValues().value("name"), generator)) {
            delete holder;
            continue;
        }
        for (HParser::StructSetting* member : holder->getSettings()->getSettings()) {
            if (member->getKey() == "calculated") {
                // Calculated members are not read from the element; they return to their defaults.
                member->resetToDefault();
            } else {
                ParsedFSElement::applyValueText(member, element->valueForKey(member->getKey()));
            }
        }
        pool.append(holder);
    }

    QList<ProfileSettings*> result;
    QStringList refused;
    for (ParsedFSElement* element : profileElements) {
        if (element == nullptr) {
            continue;
        }
        // Only a chemistry struct makes a profile. An element that names one of the single
        // structs (version, device settings, statistics, ...) is skipped like one that names
        // no struct at all: as a row it would be written into the profile area as a second
        // struct of that kind.
        ProfileSettings* profile = new ProfileSettings();
        if (!profile->initialize(element->getValues().value("name"), generator) ||
            profile->getSettings()->getStructType() != QLatin1String("chemistry")) {
            delete profile;
            continue;
        }
        profile->setModifiable(element->isModifiable());
        HParser::StructSettings* s = profile->getSettings();

        // False when a value lies outside the current limits. Such a profile is deleted and named
        // by its title and description in the box below.
        const bool inLimits = element->applyTo(s, ParsedFSElement::MissingText::EmptyTitles);
        if (!inLimits) {
            refused.append(HParser::StructSettings::valueText(s, "title") + " - " +
                           HParser::StructSettings::valueText(s, "description"));
            delete profile;
            continue;
        }
        s->setAdvancedEdited(!advancedAtDefaults(s));

        const QString ownId = HParser::StructSettings::valueText(s, "profile_id");
        // takeAt removes the statistics from the pool, so each holder goes to at most one profile;
        // when two share an id, the first in the pool wins.
        for (int i = 0; i < pool.size(); ++i) {
            if (HParser::StructSettings::valueText(pool.at(i)->getSettings(), "profile_id") ==
                ownId) {
                profile->setProfileStats(pool.takeAt(i));
                break;
            }
        }

        const int number = ownId.toInt(nullptr, 10);
        // Example: usedIds {0, 1, 3} and own id 1 give candidate 2, which is added, so the next
        // conflicting profile gets 4. When every number from 0 to 254 is used, the profile keeps
        // its id.
        if (usedIds.contains(number) || number == noProfileNumber) {
            for (int candidate = 0; candidate < noProfileNumber; ++candidate) {
                if (!usedIds.contains(candidate)) {
                    profile->setProfileId(candidate);
                    usedIds.append(candidate);
                    break;
                }
            }
        }
        result.append(profile);
    }

    // All refused profiles are named in one box, along with the generator's hardware voltage.
    if (!refused.isEmpty()) {
        MessageBoxes::showProfilesNotImportable(
            parentWidget, QString::number(generator->getHardwareVoltage()), refused);
    }
    // Statistics that matched no profile are deleted here.
    qDeleteAll(pool);
    return result;
}

QList<ProfileSettings*> ImportProfilesMain::importableProfiles(
    QList<ParsedFSElement*> profileElements, QList<ParsedFSElement*> statsElements,
    QList<int> usedIds) {
    QList<ProfileSettings*> importable;
    for (ProfileSettings* profile : buildProfileList(profileElements, statsElements, usedIds)) {
        // Profiles scheduled for deletion are deleted at once and never offered.
        if (HParser::StructSettings::valueText(profile->getSettings(), "scheduled_for_deletion") ==
            "true") {
            delete profile;
        } else {
            importable.append(profile);
        }
    }
    return importable;
}

void ImportProfilesMain::offerProfiles(const QList<ProfileSettings*>& profiles) {
    for (ProfileSettings* profile : profiles) {
        const HParser::StructSettings* s = profile->getSettings();
        emit profileReadyForImport(
            profile, HParser::StructSettings::valueText(s, "active") == "true",
            HParser::StructSettings::valueText(s, "defaultprofile") == "true");
    }
}

void ImportProfilesMain::importProfiles(QList<ParsedFSElement*> profileElements,
                                        QList<ParsedFSElement*> statsElements, QList<int> usedIds) {
    offerProfiles(importableProfiles(profileElements, statsElements, usedIds));
}

void ImportProfilesMain::sendProfilesToUploader() {
    // Passing an empty usedIds list means only profiles numbered 255 are renumbered. Each call
    // builds new profiles from the kept elements, and the receiver owns them.
    emit profilesLastImported(buildProfileList(profileElements, statsElements, QList<int>()));
}

}  // namespace ImportProfiles
