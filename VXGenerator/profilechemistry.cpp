/*
 * Holds one struct copy: load takes a fresh clone from the generator, deletes the copy held before
 * and resets the new one to its defaults. A null generator or an unknown name returns false and
 * keeps the previous copy.
 */
#include "VXGenerator/profilechemistry.h"

#include "VXGenerator/generator.h"
#include "VXGenerator/structsettings.h"

ProfileChemistry::ProfileChemistry() = default;

ProfileChemistry::~ProfileChemistry() {
    delete settings;
}

bool ProfileChemistry::load(const QString& descriptiveName, HParser::Generator* generator) {
    HParser::StructSettings* fresh =
        generator ? generator->newChemistrySettings(descriptiveName) : nullptr;
    if (!fresh) {
        return false;
    }
    delete settings;
    settings = fresh;
    settings->resetToDefaults();
    return true;
}
