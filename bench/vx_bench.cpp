// Loading the shipped master definitions with their tooltips, and the set-up of every struct.
#include <benchmark/benchmark.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "VXGenerator/generator.h"
#include "VXGenerator/structsettings.h"
#include "app/common/sharednames.h"

namespace {

// Resolves a shipped definitions file under the source tree, such as master.vx.
QString definitionPath(const QString& name) {
    return QDir(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/definitions")).filePath(name);
}

// Only the master file's presence is checked; a missing tooltips file surfaces as a load error
// instead.
bool haveShippedFiles(benchmark::State& state) {
    if (!QFileInfo::exists(definitionPath(SharedNames::masterVXFile))) {
        state.SkipWithError("resources/definitions/master.vx is not there yet");
        return false;
    }
    return true;
}

void BM_LoadMasterWithTooltips(benchmark::State& state) {
    if (!haveShippedFiles(state)) {
        return;
    }
    for (auto _ : state) {
        // A new generator per iteration, so construction, the full parse and destruction are all
        // timed.
        HParser::Generator g;
        g.setVXFilePath(definitionPath(SharedNames::masterVXFile));
        g.setTooltipsFilePath(definitionPath(SharedNames::tooltipsFile));
        if (!g.loadVXAndTooltips()) {
            state.SkipWithError(qPrintable(g.getLastError()));
            return;
        }
        // Keeps the load's result observable so the work is not optimised away.
        benchmark::DoNotOptimize(g.getChemistrySettings().size());
    }
}
BENCHMARK(BM_LoadMasterWithTooltips)->Unit(benchmark::kMicrosecond);

void BM_ResetToDefaultsOfEveryStruct(benchmark::State& state) {
    if (!haveShippedFiles(state)) {
        return;
    }
    // Loaded once outside the timed loop; only the resets are measured.
    HParser::Generator g;
    if (!g.loadVXFile(definitionPath(SharedNames::masterVXFile))) {
        state.SkipWithError(qPrintable(g.getLastError()));
        return;
    }
    QList<HParser::StructSettings*> all = g.getChemistrySettings();
    // The seven single structs join the chemistry structs; null ones are left out.
    for (HParser::StructSettings* s :
         {g.getGlobalSettings(), g.getGlobalStats(), g.getProfileStats(), g.getPageCounter(),
          g.getVersionInfo(), g.getHardwareVersion(), g.getBarcode()}) {
        if (s) {
            all.append(s);
        }
    }
    for (auto _ : state) {
        for (HParser::StructSettings* s : all) {
            s->resetToDefaults();
        }
    }
    // Counts one item per struct reset: with 10 chemistry structs plus 7 others over 1000
    // iterations, 17000 items, giving a per-struct rate.
    state.SetItemsProcessed(state.iterations() * all.size());
}
BENCHMARK(BM_ResetToDefaultsOfEveryStruct)->Unit(benchmark::kMicrosecond);

}  // namespace

// Supplies main; this binary creates no QCoreApplication.
BENCHMARK_MAIN();
