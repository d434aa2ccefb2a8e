#pragma once

#include <QList>
#include <QListWidget>
#include <QString>
#include <QStringList>

#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "tests/support/tempworkdir.h"
#include "xml_profiles/xmlmanager.h"

class ProfileName;

// Set-up of the XML tests: a temporary working directory with the shipped definition files,
// a generator with one of them loaded, an importer, a profile list widget and an XML manager
// on them. A small stand-in for the list manager adds each offered profile as a row (with
// its active and default marks) and empties the list on deleteAllProfiles(); it owns the
// profiles of its rows.
class XmlFixture {
public:
    explicit XmlFixture(const QString& definitionFile = QStringLiteral("master.vx"));
    ~XmlFixture();
    XmlFixture(const XmlFixture&) = delete;
    XmlFixture& operator=(const XmlFixture&) = delete;

    bool ok() const { return m_ok; }
    TestSupport::TempWorkDir& dir() { return m_dir; }
    HParser::Generator& generator() { return m_generator; }
    ImportProfiles::ImportProfilesMain& importer() { return *m_importer; }
    XMLGeneratorParser::XMLManager& manager() { return *m_manager; }
    QListWidget& list() { return m_list; }

    // A new profile of that chemistry at its defaults, added as a row with the marks.
    ProfileSettings* addProfile(const QString& chemistry, bool active = true,
                                bool isDefault = false);
    ProfileName* row(int i) const;
    ProfileSettings* profile(int i) const;
    int deleteAllCount() const { return m_deleteAll; }
    int unitSettingsReadCount() const { return m_unitSettingsRead; }
    // Removes every row (and its profile) without the manager.
    void clearRows();
    // One line per row: title, description and profile number ("A|Custom|3").
    QStringList rowSummary() const;

private:
    void addRow(ProfileSettings* p, bool active, bool isDefault);

    TestSupport::TempWorkDir m_dir;
    HParser::Generator m_generator;
    ImportProfiles::ImportProfilesMain* m_importer = nullptr;
    XMLGeneratorParser::XMLManager* m_manager = nullptr;
    QListWidget m_list;
    QList<ProfileSettings*> m_profiles;
    int m_deleteAll = 0;
    int m_unitSettingsRead = 0;
    bool m_ok = false;
};

// The value text of a member, found by name.
QString memberValue(const ProfileSettings* p, const QString& name);
// Sets a member from a value text through the member's normal setter.
void setMemberText(HParser::StructSettings* s, const QString& name, const QString& text);
