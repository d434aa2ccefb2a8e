// Encoding and decoding a full-capacity profile image: 17 profiles with their statistics and
// every device struct (the 48 V second-generation image of the image tests).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "HEXGeneratorParser/readfromhex.h"
#include "HEXGeneratorParser/writetohex.h"
#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsettings.h"

namespace {

// Path baked in by the build; every fixture and definition file below is found relative to it.
const QString source = QStringLiteral(VANTOREL_SOURCE_DIR);
const QString image = source + "/tests/image/fixtures/full_fsv2.hex";

// Built once through model() and shared by both benchmarks, so the loading below is never timed.
struct Model {
    QTemporaryDir dir;
    HParser::Generator generator;
    ImportProfiles::ImportProfilesMain importer{nullptr, &generator};
    QList<ProfileSettings*> profiles;
    QList<HParser::StructSettings*> chemistry;
    QList<HParser::StructSettings*> stats;
    bool ok = false;

    Model() {
        const QDir defs(source + "/resources/definitions");
        for (const QString& name : defs.entryList({"*.vx"}, QDir::Files)) {
            QFile::copy(defs.filePath(name), dir.filePath(name));
        }
        // Changes the process-wide current directory, so the generator's relative "master.vx" and
        // the encoder's "bench.hex" both resolve inside the temporary directory.
        QDir::setCurrent(dir.path());
        if (!generator.loadVXFile("master.vx")) {
            return;
        }
        // Profiles reach the list only through this connection; ok below counts them.
        QObject::connect(&importer, &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                         [this](ProfileSettings* p, bool, bool) { profiles.append(p); });
        // The image is read twice: once with the master definitions, then again after
        // chooseNewVXFile, with clearElements dropping the first pass's elements so only the
        // second pass's are imported.
        for (int pass = 0; pass < 2; ++pass) {
            HEXGeneratorParser::ReadFromHEX reader;
            // The start address is asked for on each pass, after chooseNewVXFile has run.
            if (!reader.readHEXFile(image, generator.getProfileStartAddress())) {
                return;
            }
            importer.clearElements();
            importer.importFSElements(reader.parseFSElements(&generator));
            if (pass == 0) {
                generator.chooseNewVXFile();
            }
        }
        importer.importProfiles(importer.getProfileElements(), importer.getStatsElements(), {});
        // chemistry[i] and stats[i] come from the same profile i, keeping the two lists parallel
        // for the writer.
        for (ProfileSettings* p : profiles) {
            chemistry.append(p->getSettings());
            stats.append(p->getProfileStats()->getSettings());
        }
        // Any other count, or an early return above, leaves ok false and both benchmarks skip.
        ok = profiles.size() == 17;
    }
    ~Model() { qDeleteAll(profiles); }
};

// Function-local static: built on the first benchmark's call, after main has created the
// QCoreApplication.
Model& model() {
    static Model m;
    return m;
}

void BM_EncodeFullImage(benchmark::State& state) {
    Model& m = model();
    if (!m.ok) {
        state.SkipWithError("the image could not be loaded");
        return;
    }
    // A fresh writer each iteration encodes the whole image from the prepared settings into
    // "bench.hex".
    for (auto _ : state) {
        HEXGeneratorParser::WriteToHEX writer;
        benchmark::DoNotOptimize(writer.write("bench.hex", m.chemistry, m.stats, &m.generator));
    }
}
BENCHMARK(BM_EncodeFullImage)->Unit(benchmark::kMicrosecond);

void BM_DecodeFullImage(benchmark::State& state) {
    Model& m = model();
    if (!m.ok) {
        state.SkipWithError("the image could not be loaded");
        return;
    }
    for (auto _ : state) {
        HEXGeneratorParser::ReadFromHEX reader;
        // The timed work includes reading the file from disk, not only parsing.
        reader.readHEXFile(image, m.generator.getProfileStartAddress());
        const QList<ImportProfiles::ParsedFSElement*> elements =
            reader.parseFSElements(&m.generator);
        benchmark::DoNotOptimize(elements.size());
        // Freed inside the loop, so the freeing is timed and memory does not grow across
        // iterations.
        qDeleteAll(elements);
    }
}
BENCHMARK(BM_DecodeFullImage)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Created before any benchmark runs, so the Qt objects in Model exist alongside an application
    // instance.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
