/*
 * Builds the shared set-up for the XML tests, plus helpers that read and set profile members by
 * name. The constructor copies the definition files and loads one into the generator. It then
 * builds the importer and the manager on that generator, and wires their signals to lambdas that
 * add rows, count deleteAllProfiles calls (emptying the list) and count true unit-settings reads.
 * Profiles offered by the importer or made by addProfile go through addRow, which keeps them in
 * m_profiles until clearRows deletes them.
 */
#include "tests/xml/xmlfixture.h"

#include <QDir>
#include <QFile>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"

XmlFixture::XmlFixture(const QString& definitionFile) {
    const QDir defs(TestSupport::sourcePath("resources/definitions"));
    bool copied = true;
    for (const QString& name : defs.entryList({"*.vx", "*.txt"}, QDir::Files)) {
        // The copy sits left of the && so every file is still tried after one fails, while any
        // failure leaves copied false.
        copied = QFile::copy(defs.filePath(name), m_dir.filePath(name)) && copied;
    }
    // ok() is true only if every copy worked, the directory is valid and the definition loaded.
    m_ok = copied && m_dir.isValid() && m_generator.loadVXFile(definitionFile);
    m_importer = new ImportProfiles::ImportProfilesMain(nullptr, &m_generator);
    // The manager is given the importer, so the importer must be built first.
    m_manager = new XMLGeneratorParser::XMLManager(nullptr, &m_list, m_importer, &m_generator);
    ProfileNameListWidget::setProfileList(&m_list);
    QObject::connect(
        m_importer, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
        [this](ProfileSettings* p, bool active, bool isDefault) { addRow(p, active, isDefault); });
    QObject::connect(m_manager, &XMLGeneratorParser::XMLManager::deleteAllProfiles, [this] {
        ++m_deleteAll;
        clearRows();
    });
    QObject::connect(m_manager, &XMLGeneratorParser::XMLManager::unitSettingsRead_xml,
                     [this](bool read) { m_unitSettingsRead += read ? 1 : 0; });
}

XmlFixture::~XmlFixture() {
    // Rows and their profiles go first, then the manager before the importer it was given.
    clearRows();
    delete m_manager;
    delete m_importer;
}

void XmlFixture::addRow(ProfileSettings* p, bool active, bool isDefault) {
    m_profiles.append(p);
    auto* item = new ProfileNameListWidget(p, nullptr, 0);
    item->addToList();
    item->getProfileName()->setActive(active);
    item->getProfileName()->setDefault(isDefault);
}

void XmlFixture::clearRows() {
    // Rows are cleared before their profiles are deleted, so no row is left on a freed profile.
    m_list.clear();
    qDeleteAll(m_profiles);
    m_profiles.clear();
}

ProfileSettings* XmlFixture::addProfile(const QString& chemistry, bool active, bool isDefault) {
    auto* p = new ProfileSettings();
    // A profile that fails to initialize is deleted and gets no row.
    if (!p->initialize(chemistry, &m_generator)) {
        delete p;
        return nullptr;
    }
    addRow(p, active, isDefault);
    return p;
}

ProfileName* XmlFixture::row(int i) const {
    return ProfileNameListWidget::rowWidgetAt(&m_list, i);
}

ProfileSettings* XmlFixture::profile(int i) const {
    ProfileName* r = row(i);
    return r ? r->getProfileSettings() : nullptr;
}

QStringList XmlFixture::rowSummary() const {
    QStringList out;
    for (int i = 0; i < m_list.count(); ++i) {
        const ProfileSettings* p = profile(i);
        out << memberValue(p, "title") + "|" + memberValue(p, "description") + "|" +
                   memberValue(p, "profile_id");
    }
    return out;
}

QString memberValue(const ProfileSettings* p, const QString& name) {
    HParser::StructSetting* s = p ? p->getSettings()->getSetting(name) : nullptr;
    return s ? s->getValueString() : QStringLiteral("<none>");
}

void setMemberText(HParser::StructSettings* s, const QString& name, const QString& text) {
    HParser::StructSetting* m = s->getSetting(name);
    Q_ASSERT(m);
    m->markEnabled(true);
    switch (m->getKind()) {
        case HParser::StructSetting::Num:
            m->setValue(text.toDouble());
            break;
        case HParser::StructSetting::Bool:
            // Only the exact text "true" sets true; any other text sets false.
            m->setValue(text == QLatin1String("true"));
            break;
        default:
            m->setValueQuietly(text);
            break;
    }
}
