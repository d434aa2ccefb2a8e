#pragma once

#include <QString>

class ProfileChemistry;

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

// One charging profile: its own copy of a chemistry struct, the chemistry's name, direct
// access to its "modifiable" flag and the link to its statistics. Owns the struct copy and
// the statistics holder.
class ProfileSettings {
public:
    ProfileSettings();
    ~ProfileSettings();
    ProfileSettings(const ProfileSettings&) = delete;
    ProfileSettings& operator=(const ProfileSettings&) = delete;

    // Takes a set-up copy of the chemistry struct of that name with "modifiable" true (set
    // without a signal); false when the loaded definitions have no such struct.
    bool initialize(const QString& chemistryName, HParser::Generator* generator);
    // "profile_id" of the profile and of its linked statistics.
    void setProfileId(int id);
    // Number 255 (none yet) and not scheduled for deletion.
    void markAsNew();
    void setScheduledForDeletion(bool scheduled);
    bool isModifiable() const;
    void setModifiable(bool modifiable);
    // Takes ownership of the holder (a previous one is deleted).
    void setProfileStats(ProfileChemistry* stats);
    ProfileChemistry* getProfileStats() const { return statsHolder; }

    HParser::StructSettings* getSettings() const { return settings; }
    QString getChemistryName() const { return chemistryName; }
    HParser::StructSetting* getModifiableSetting() const { return modifiableSetting; }

private:
    HParser::StructSettings* settings = nullptr;
    QString chemistryName;
    HParser::StructSetting* modifiableSetting = nullptr;
    ProfileChemistry* statsHolder = nullptr;
};
