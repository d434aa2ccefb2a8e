/*
 * Test fixture for HEX image round trips, built on one generator shared by every call. The
 * constructor copies the definition files into a temporary directory and loads "master.vx".
 * importImage then parses a HEX file into elements held by the importer, takeProfiles turns those
 * elements into profiles, and writeImage passes the profiles' settings back to the HEX writer.
 */
#include "tests/image/codecfixture.h"

#include <QDir>
#include <QFile>

#include "HEXGeneratorParser/writetohex.h"

CodecFixture::CodecFixture() {
    const QDir defs(TestSupport::sourcePath("resources/definitions"));
    bool copied = true;
    for (const QString& name : defs.entryList({"*.vx", "*.txt"}, QDir::Files)) {
        // The copy is evaluated before the &&, so every file is still copied after one fails, and
        // copied only records whether all of them succeeded.
        copied = QFile::copy(defs.filePath(name), m_dir.filePath(name)) && copied;
    }
    m_ok = copied && m_dir.isValid() && m_generator.loadVXFile("master.vx");
    m_importer = new ImportProfiles::ImportProfilesMain(nullptr, &m_generator);
}

CodecFixture::~CodecFixture() {
    delete m_importer;
}

QString CodecFixture::fixturePath(const QString& name) {
    return TestSupport::sourcePath("tests/image/fixtures/" + name);
}

int CodecFixture::onePass(const QString& hexPath) {
    HEXGeneratorParser::ReadFromHEX reader;
    // An unreadable file yields 0, while parse and import failures arrive as a thrown int code.
    if (!reader.readHEXFile(hexPath, m_generator.getProfileStartAddress())) {
        return 0;
    }
    try {
        const QList<ImportProfiles::ParsedFSElement*> elements =
            reader.parseFSElements(&m_generator);
        m_importer->clearElements();
        m_importer->importFSElements(elements);
    } catch (int code) {
        return code;
    }
    return -1;
}

int CodecFixture::importImage(const QString& hexPath) {
    const int first = onePass(hexPath);
    // Stop after a failed first pass, or when the first pass already left non-master definitions
    // loaded.
    if (first >= 0 || !m_generator.isMasterLoaded()) {
        return first;
    }
    m_generator.chooseNewVXFile();
    // If the master is still loaded after choosing a new file, the second pass is skipped and
    // success is reported.
    if (m_generator.isMasterLoaded()) {
        return -1;
    }
    return onePass(hexPath);
}

QList<ProfileSettings*> CodecFixture::takeProfiles(QList<int> usedIds) {
    QList<ProfileSettings*> profiles;
    const auto c =
        QObject::connect(m_importer, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                         [&profiles](ProfileSettings* p, bool, bool) { profiles.append(p); });
    m_importer->importProfiles(m_importer->getProfileElements(), m_importer->getStatsElements(),
                               usedIds);
    // The lambda holds a reference to the local list, so it must be disconnected before that list
    // goes out of scope.
    QObject::disconnect(c);
    return profiles;
}

bool CodecFixture::writeImage(const QString& fileName, const QList<ProfileSettings*>& profiles) {
    QList<HParser::StructSettings*> chemistry;
    QList<HParser::StructSettings*> stats;
    for (ProfileSettings* p : profiles) {
        chemistry.append(p->getSettings());
        // Profiles without stats add nothing here, so stats can be shorter than chemistry and the
        // two lists need not line up by index.
        if (p->getProfileStats() != nullptr) {
            stats.append(p->getProfileStats()->getSettings());
        }
    }
    HEXGeneratorParser::WriteToHEX writer;
    return writer.write(fileName, chemistry, stats, &m_generator);
}

void setMember(HParser::StructSettings* s, const QString& name, const QString& text) {
    HParser::StructSetting* m = s->getSetting(name);
    if (m == nullptr) {
        qFatal("no member %s", qPrintable(name));
    }
    m->setEnabled(true);
    ImportProfiles::ParsedFSElement::applyValueText(m, text);
}
