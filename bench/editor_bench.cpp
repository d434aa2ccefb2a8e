// Opening a profile in the editor and the device settings in their panel: building the grids
// of one profile of each chemistry and of the device settings from the shipped master
// definitions, on the offscreen platform. The goal is one frame (16 ms) for a profile.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QPixmap>
#include <QString>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/unitsettingsdisplay.h"

namespace {

QString definitionPath(const QString& name) {
    return QDir(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/definitions")).filePath(name);
}

HParser::Generator* masterModel() {
    static HParser::Generator* g = [] {
        auto* model = new HParser::Generator();
        model->setVXFilePath(definitionPath(QStringLiteral("master.vx")));
        model->setTooltipsFilePath(definitionPath(QStringLiteral("setting_tooltips.txt")));
        if (!model->loadVXAndTooltips()) {
            delete model;
            return static_cast<HParser::Generator*>(nullptr);
        }
        return model;
    }();
    return g;
}

// A profile as a device read leaves it: members enabled, statistics linked.
std::unique_ptr<ProfileSettings> deviceProfile(HParser::Generator* g, const QString& chemistry) {
    auto p = std::make_unique<ProfileSettings>();
    if (!p->initialize(chemistry, g)) {
        return nullptr;
    }
    for (HParser::StructSetting* s : p->getSettings()->getSettings()) {
        s->markEnabled(true);
    }
    auto* stats = new ProfileChemistry();
    stats->load(QStringLiteral("Profile stats"), g);
    stats->getSettings()->getSetting(QStringLiteral("Wh"))->setValue(123456.0);
    stats->getSettings()->getSetting(QStringLiteral("charge_time"))->setValue(1234.5);
    stats->getSettings()->getSetting(QStringLiteral("charge_count"))->setValue(640.0);
    p->setProfileStats(stats);
    return p;
}

const char* chemistryOf(int index) {
    static const char* const names[] = {"Lithium", "Nickel", "Lead"};
    return names[index];
}

// The editor of one profile, built as the settings pane builds it: construction, then
// editing switched off, then the layouts settled.
void BM_OpenProfile(benchmark::State& state) {
    HParser::Generator* g = masterModel();
    if (!g) {
        state.SkipWithError("master.vx could not be loaded");
        return;
    }
    auto profile = deviceProfile(g, QString::fromLatin1(chemistryOf(state.range(0))));
    for (auto _ : state) {
        ProfileEdit editor(g, profile.get());
        editor.enableEditingSlot(false);
        editor.ensurePolished();
        for (QWidget* w : editor.findChildren<QWidget*>()) {
            if (w->layout()) {
                w->layout()->activate();
            }
        }
        benchmark::DoNotOptimize(editor.sizeHint());
    }
    state.SetLabel(chemistryOf(state.range(0)));
}
BENCHMARK(BM_OpenProfile)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same, up to the first picture of the editor.
void BM_OpenProfileAndPaint(benchmark::State& state) {
    HParser::Generator* g = masterModel();
    if (!g) {
        state.SkipWithError("master.vx could not be loaded");
        return;
    }
    auto profile = deviceProfile(g, QString::fromLatin1(chemistryOf(state.range(0))));
    for (auto _ : state) {
        ProfileEdit editor(g, profile.get());
        editor.enableEditingSlot(true);
        const QPixmap shot = editor.grab();
        benchmark::DoNotOptimize(shot.cacheKey());
    }
    state.SetLabel(chemistryOf(state.range(0)));
}
BENCHMARK(BM_OpenProfileAndPaint)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_OpenDeviceSettings(benchmark::State& state) {
    HParser::Generator* g = masterModel();
    if (!g) {
        state.SkipWithError("master.vx could not be loaded");
        return;
    }
    const bool paint = state.range(0) != 0;
    for (auto _ : state) {
        UnitSettingsDisplay panel(g->getGlobalSettings(), g);
        if (paint) {
            const QPixmap shot = panel.grab();
            benchmark::DoNotOptimize(shot.cacheKey());
        } else {
            panel.ensurePolished();
            benchmark::DoNotOptimize(panel.sizeHint());
        }
    }
    state.SetLabel(paint ? "with first picture" : "build");
}
BENCHMARK(BM_OpenDeviceSettings)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(vantorel_images);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
