#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "HEXGeneratorParser/readfromhex.h"
#include "ImportProfiles/importprofilesmain.h"
#include "ImportProfiles/parsedfselement.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/tempworkdir.h"

// Shared set-up of the image tests: a temporary working directory holding the shipped
// definition files, a generator with "master.vx" loaded and an importer on it.
class CodecFixture {
public:
    CodecFixture();
    ~CodecFixture();

    bool ok() const { return m_ok; }
    TestSupport::TempWorkDir& dir() { return m_dir; }
    HParser::Generator& generator() { return m_generator; }
    ImportProfiles::ImportProfilesMain& importer() { return *m_importer; }

    // The import of a device image as the HEX manager runs it: read, parse, sort, and, while
    // the master definitions are loaded, the same again with the hardware-specific file.
    // Returns -1 on success, otherwise the error code (0 when the file cannot be read).
    int importImage(const QString& hexPath);
    // importProfiles over the kept elements; the profiles offered to the list, in order.
    QList<ProfileSettings*> takeProfiles(QList<int> usedIds = {});
    // Writes the profiles and the device structs as the HEX export does.
    bool writeImage(const QString& fileName, const QList<ProfileSettings*>& profiles);

    static QString fixturePath(const QString& name);

private:
    int onePass(const QString& hexPath);

    TestSupport::TempWorkDir m_dir;
    HParser::Generator m_generator;
    ImportProfiles::ImportProfilesMain* m_importer = nullptr;
    bool m_ok = false;
};

// Sets a member as an import would (enabled, then the value by kind).
void setMember(HParser::StructSettings* s, const QString& name, const QString& text);
