// The whole road of a device image: HEX text -> parsed elements -> device structs and
// profiles (both passes, as a device read runs them), then the image written again, which
// must read back without an error. Runs in a temporary working directory holding the
// shipped definition files.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "HEXGeneratorParser/readfromhex.h"
#include "HEXGeneratorParser/writetohex.h"
#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsettings.h"

namespace {

QApplication* app = nullptr;
QTemporaryDir* workDir = nullptr;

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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    app = new QApplication(*argc, *argv);
    // A memory-backed folder when there is one: every written image is synced to disk.
    const QString shm = QStringLiteral("/dev/shm");
    workDir = QFileInfo(shm).isWritable() ? new QTemporaryDir(shm + "/vantorel-image-XXXXXX")
                                          : new QTemporaryDir();
    const QDir defs(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() +
                    "/../resources/definitions");
    for (const QString& name : defs.entryList({"*.vx", "*.txt"}, QDir::Files)) {
        QFile::copy(defs.filePath(name), workDir->filePath(name));
    }
    std::atexit([] { delete workDir; });
    if (!QFile::exists(workDir->filePath("master.vx"))) {
        std::abort();
    }
    // Any box (refused profiles) is closed at once.
    auto* closer = new QTimer(app);
    QObject::connect(closer, &QTimer::timeout, [] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
        }
    });
    closer->start(0);
    return 0;
}

namespace {
// Runs one input inside the temporary directory and leaves the fuzzer's own directory
// current again afterwards (it keeps its corpus there).
int runOne(const uint8_t* data, size_t size);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString previous = QDir::currentPath();
    QDir::setCurrent(workDir->path());
    const int rc = runOne(data, size);
    QDir::setCurrent(previous);
    return rc;
}

namespace {
int runOne(const uint8_t* data, size_t size) {
    HParser::Generator generator;
    if (!generator.loadVXFile("master.vx")) {
        std::abort();
    }
    ImportProfiles::ImportProfilesMain importer(nullptr, &generator);
    QList<ProfileSettings*> profiles;
    QObject::connect(&importer, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                     [&profiles](ProfileSettings* p, bool, bool) { profiles.append(p); });

    HEXGeneratorParser::ReadFromHEX reader;
    const QByteArray text(reinterpret_cast<const char*>(data), int(size));
    if (!reader.readHEXData(text, generator.getProfileStartAddress())) {
        return 0;
    }
    if (importPass(reader, generator, importer) >= 0) {
        return 0;
    }
    generator.chooseNewVXFile();
    if (!generator.isMasterLoaded() && importPass(reader, generator, importer) >= 0) {
        return 0;
    }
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
        HEXGeneratorParser::ReadFromHEX again;
        if (!again.readHEXFile("out.hex", generator.getProfileStartAddress())) {
            std::abort();
        }
        try {
            qDeleteAll(again.parseFSElements(&generator));
        } catch (int) {
            std::abort();  // an image the suite wrote must read again
        }
    }
    qDeleteAll(profiles);
    return 0;
}
}  // namespace
