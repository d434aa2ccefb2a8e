// The whole road of a device image: HEX text -> parsed elements -> device structs and
// profiles (both passes, as a device read runs them), then the image written again, which
// must read back without an error, and the profiles exported as an XML file, which must read
// back too unless the writer refused a text that an XML file cannot hold. Runs in a temporary
// working directory holding the shipped definition files.
//
// Every definition file is read once per process into a model of its own; between inputs
// each model is put back to its defaults, which is what reading the file again would give.
// Boxes (refused profiles) are answered through the message-box seam at once, so no event
// loop runs.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMessageBox>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "HEXGeneratorParser/readfromhex.h"
#include "HEXGeneratorParser/writetohex.h"
#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "xml_profiles/escapemap.h"
#include "xml_profiles/readfromxml.h"
#include "xml_profiles/writetoxml.h"

#ifndef VANTOREL_SOURCE_DIR
#error "VANTOREL_SOURCE_DIR must be defined by the build"
#endif

namespace {

QApplication* app = nullptr;
QTemporaryDir* workDir = nullptr;
// The master model under the empty name, each hardware-specific model under its file name.
QMap<QString, HParser::Generator*>* models = nullptr;

// Puts every member of the model back to its default, as a fresh read of its file would.
// The formulas stay bound to their struct since the file was read, so only the values are
// set again, in file order.
void resetModel(HParser::Generator& g) {
    QList<HParser::StructSettings*> all = g.getChemistrySettings();
    all << g.getGlobalSettings() << g.getGlobalStats() << g.getProfileStats() << g.getPageCounter()
        << g.getVersionInfo() << g.getHardwareVersion() << g.getBarcode();
    for (HParser::StructSettings* s : all) {
        if (!s) {
            continue;
        }
        for (HParser::StructSetting* member : s->getSettings()) {
            member->resetToDefault();
        }
    }
    g.setGlobalStatsRead(false);
}

// Parses the image and sorts it; -1 on success, else the error code.
int importPass(HEXGeneratorParser::ReadFromHEX& reader, HParser::Generator& generator,
               ImportProfiles::ImportProfilesMain& importer) {
    try {
        const QList<ImportProfiles::ParsedFSElement*> elements = reader.parseFSElements(&generator);
        importer.clearElements();
        importer.importFSElements(elements);
    } catch (int code) {
        return code;
    }
    return -1;
}

HParser::Generator* loadModel(const QString& fileName) {
    auto* g = new HParser::Generator;
    if (!g->loadVXFile(fileName)) {
        std::abort();
    }
    return g;
}

int runOne(const uint8_t* data, size_t size);

// The profiles and device settings as an XML export. A file the writer produces must read
// again with every profile; a refused one must name a field that really holds a text the file
// cannot hold.
void checkXmlExport(const QList<ProfileSettings*>& profiles, HParser::Generator& generator) {
    QList<ProfileNameListWidget*> items;
    QList<ProfileName*> rows;
    for (ProfileSettings* p : profiles) {
        auto* item = new ProfileNameListWidget(p, nullptr, 0);
        items.append(item);
        rows.append(item->getProfileName());
    }
    XMLGeneratorParser::WriteToXML writer;
    QString text;
    if (writer.toText(&text, rows, generator.getGlobalSettings())) {
        XMLGeneratorParser::ReadFromXML again;
        if (!again.readBytes(text.toUtf8()) || again.getProfileElements().size() != rows.size() ||
            writer.getUnwritableText()) {
            std::abort();
        }
    } else {
        const std::optional<XMLGeneratorParser::WriteToXML::UnwritableText> where =
            writer.getUnwritableText();
        if (!where || where->row >= profiles.size()) {
            std::abort();  // every key of the shipped definitions gives an element name
        }
        const HParser::StructSettings* s =
            where->row < 0 ? generator.getGlobalSettings() : profiles.at(where->row)->getSettings();
        bool named = false;
        for (const HParser::StructSetting* m : s->getOrderedSettings()) {
            const QString value = m->getValueString();
            named = named ||
                    (m->getDisplayName() == where->field && !XMLGeneratorParser::isXMLText(value) &&
                     value.contains(QChar(ushort(where->character))));
        }
        if (!named) {
            std::abort();
        }
    }
    qDeleteAll(items);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // A memory-backed folder when there is one: every written image is synced to disk.
    const QString shm = QStringLiteral("/dev/shm");
    workDir = QFileInfo(shm).isWritable() ? new QTemporaryDir(shm + "/vantorel-image-XXXXXX")
                                          : new QTemporaryDir();
    const QDir defs(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/definitions"));
    for (const QString& name : defs.entryList({"*.vx", "*.txt"}, QDir::Files)) {
        QFile::copy(defs.filePath(name), workDir->filePath(name));
    }
    std::atexit([] { delete workDir; });

    const QString previous = QDir::currentPath();
    QDir::setCurrent(workDir->path());
    models = new QMap<QString, HParser::Generator*>;
    models->insert(QString(), loadModel(SharedNames::masterVXFile));
    for (const QString& name : {SharedNames::vx48VFSv1File, SharedNames::vx48VFSv2File,
                                SharedNames::vx24VRev7File, SharedNames::vx72VRev7File}) {
        models->insert(name, loadModel(name));
    }
    QDir::setCurrent(previous);

    // Every box is closed at once, as its Escape key would.
    MessageBoxes::setBoxRunner([](QMessageBox&) { return int(QMessageBox::Cancel); });
    return 0;
}

// Runs one input inside the temporary directory and leaves the fuzzer's own directory
// current again afterwards (it keeps its corpus there).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workDir->path());
    const int rc = runOne(data, size);
    QDir::setCurrent(previous);
    return rc;
}

namespace {

int runOne(const uint8_t* data, size_t size) {
    HParser::Generator& master = *models->value(QString());
    resetModel(master);

    // The readers keep their flash image from one input to the next.
    static HEXGeneratorParser::ReadFromHEX reader;
    static HEXGeneratorParser::ReadFromHEX again;
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    if (!reader.readHEXData(text, master.getProfileStartAddress())) {
        return 0;
    }
    QList<ProfileSettings*> profiles;
    const auto collect = [&profiles](ProfileSettings* p, bool, bool) { profiles.append(p); };
    ImportProfiles::ImportProfilesMain masterImporter(nullptr, &master);
    QObject::connect(&masterImporter, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                     collect);
    if (importPass(reader, master, masterImporter) >= 0) {
        return 0;
    }
    // The hardware-specific model the parsed version values choose parses the image again;
    // when they choose none the master definitions stay and the first pass stands.
    HParser::Generator* chosen = &master;
    ImportProfiles::ImportProfilesMain* chosenImporter = &masterImporter;
    std::unique_ptr<ImportProfiles::ImportProfilesMain> strictImporter;
    const QString strictName = master.strictVXFileNameOfImage();
    if (!strictName.isEmpty()) {
        chosen = models->value(strictName);
        resetModel(*chosen);
        strictImporter = std::make_unique<ImportProfiles::ImportProfilesMain>(nullptr, chosen);
        chosenImporter = strictImporter.get();
        QObject::connect(chosenImporter, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                         collect);
        if (importPass(reader, *chosen, *chosenImporter) >= 0) {
            return 0;
        }
    }
    HParser::Generator& generator = *chosen;
    ImportProfiles::ImportProfilesMain& importer = *chosenImporter;
    importer.importProfiles(importer.getProfileElements(), importer.getStatsElements(), {});

    QList<HParser::StructSettings*> chemistry;
    QList<HParser::StructSettings*> stats;
    for (ProfileSettings* p : profiles) {
        chemistry.append(p->getSettings());
        if (p->getProfileStats()) {
            stats.append(p->getProfileStats()->getSettings());
        }
    }
    HEXGeneratorParser::WriteToHEX writer;
    if (writer.write("out.hex", chemistry, stats, &generator)) {
        if (!again.readHEXFile("out.hex", generator.getProfileStartAddress())) {
            std::abort();
        }
        try {
            qDeleteAll(again.parseFSElements(&generator));
        } catch (int) {
            std::abort();  // an image the suite wrote must read again
        }
    }
    checkXmlExport(profiles, generator);
    qDeleteAll(profiles);
    return 0;
}

}  // namespace
