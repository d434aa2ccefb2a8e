#pragma once

#include <QString>

namespace HParser {
class Generator;
class StructSettings;
}  // namespace HParser

// Holder of one prepared (set-up) copy of a struct, taken from the generator by its
// descriptive name; used for parsed structs and for the statistics linked to a profile.
class ProfileChemistry {
public:
    ProfileChemistry();
    ~ProfileChemistry();
    ProfileChemistry(const ProfileChemistry&) = delete;
    ProfileChemistry& operator=(const ProfileChemistry&) = delete;

    // settings = a fresh, set-up copy of the struct with that name; false when there is none.
    bool load(const QString& descriptiveName, HParser::Generator* generator);
    HParser::StructSettings* getSettings() const { return settings; }

private:
    HParser::StructSettings* settings = nullptr;
};
