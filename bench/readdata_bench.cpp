// Read Data's own work on a full-capacity device image, the uploader left out: the HEX
// manager's import of the 48 V second-generation image of the image tests (17 profiles with
// statistics) through both passes, the hardware-specific definitions loaded in between, and
// the profile list filled with one row per profile. Compare with BM_DecodeFullImage of
// bench_image, one read and parse of the same image.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QTemporaryDir>

#include "HEXGeneratorParser/manager/hexmanager.h"
#include "ImportProfiles/importprofilesmain.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "app/common/sharednames.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"

namespace {

const QString source = QStringLiteral(VANTOREL_SOURCE_DIR);
const QString image = source + "/tests/image/fixtures/full_fsv2.hex";

// What the event loop does after an import: the posted layout and polish requests, then the
// deferred deletion of the row widgets taken out of the list.
void settleEvents() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The profile list's part of an import: a row per imported profile with its marks and
// reference copy; "delete all" takes the rows out (their widgets go with the next deferred
// deletions) and frees the profiles.
class RowList : public QObject {
    Q_OBJECT
public:
    explicit RowList(bool withRows) : withRows(withRows) {
        ProfileNameListWidget::setProfileList(&list);
    }
    ~RowList() override {
        deleteAll();
        settleEvents();
        ProfileNameListWidget::setProfileList(nullptr);
    }

    void addRow(ProfileSettings* p, bool active, bool isDefault) {
        auto* item = new ProfileNameListWidget(p);
        item->addToList();
        ProfileName* row = item->getProfileName();
        row->setActive(active);
        row->takeReferenceCopy();
        if (isDefault && defaultRow == nullptr) {
            row->setDefault(true);
            defaultRow = row;
        }
    }

    QListWidget list;
    QList<ProfileSettings*> profiles;
    ProfileName* defaultRow = nullptr;

public slots:
    void onProfileReadyForImport(ProfileSettings* p, bool active, bool isDefault) {
        profiles.append(p);
        if (withRows) {
            addRow(p, active, isDefault);
        }
    }
    void deleteAll() {
        while (list.count() > 0) {
            delete list.takeItem(0);
        }
        defaultRow = nullptr;
        qDeleteAll(profiles);
        profiles.clear();
    }

private:
    bool withRows;
};

struct Suite {
    QTemporaryDir dir;
    HParser::Generator generator;
    ImportProfiles::ImportProfilesMain importer{nullptr, &generator};
    RowList rows;
    HEXGeneratorParser::HEXManager manager{nullptr, &rows.list, &generator, &importer};
    bool ok = false;

    explicit Suite(bool withRows) : rows(withRows) {
        const QDir defs(source + "/resources/definitions");
        for (const QString& name : defs.entryList({"*.vx"}, QDir::Files)) {
            QFile::copy(defs.filePath(name), dir.filePath(name));
        }
        QFile::copy(image, dir.filePath(SharedNames::fsToReadFile));
        QDir::setCurrent(dir.path());
        QObject::connect(&manager, SIGNAL(deleteAllProfiles()), &rows, SLOT(deleteAll()));
        QObject::connect(&importer, SIGNAL(profileReadyForImport(ProfileSettings*, bool, bool)),
                         &rows, SLOT(onProfileReadyForImport(ProfileSettings*, bool, bool)));
        QObject::connect(&manager, SIGNAL(sortedFSElements()), &generator, SLOT(chooseNewVXFile()));
        QObject::connect(&generator, SIGNAL(strictVXFileLoaded()), &manager,
                         SLOT(importFSElements()));
        ok = generator.loadVXFile(SharedNames::masterVXFile);
    }

    // One Read Data import from the master definitions, as after connecting.
    // With a state, the master reload is left out of the timing.
    bool importOnce(benchmark::State* state) {
        if (state != nullptr) {
            state->PauseTiming();
        }
        generator.loadMasterVXFile();  // what the disconnect before the next read does
        if (state != nullptr) {
            state->ResumeTiming();
        }
        try {
            manager.importFSElements();
        } catch (int) {
            return false;
        }
        settleEvents();
        return rows.profiles.size() == 17;
    }
};

void runImport(benchmark::State& state, bool withRows) {
    Suite s(withRows);
    if (!s.ok) {
        state.SkipWithError("the definitions could not be loaded");
        return;
    }
    for (auto _ : state) {
        if (!s.importOnce(&state)) {
            state.SkipWithError("the image could not be imported");
            return;
        }
    }
}

// Both passes and the hardware-specific definitions; the profiles are only collected.
void BM_ReadDataTwoPasses(benchmark::State& state) {
    runImport(state, false);
}
BENCHMARK(BM_ReadDataTwoPasses)->Unit(benchmark::kMicrosecond);

// The same with the list filled: Read Data's whole work after the uploader.
void BM_ReadDataTwoPassesAndRows(benchmark::State& state) {
    runImport(state, true);
}
BENCHMARK(BM_ReadDataTwoPassesAndRows)->Unit(benchmark::kMicrosecond);

// The list work alone: 17 rows made, shown in the list and taken out again.
void BM_FillListRows(benchmark::State& state) {
    Suite s(true);
    if (!s.ok || !s.importOnce(nullptr)) {
        state.SkipWithError("the image could not be imported");
        return;
    }
    const QList<ProfileSettings*> profiles = s.rows.profiles;
    s.rows.profiles.clear();  // kept for the whole run, freed below
    while (s.rows.list.count() > 0) {
        delete s.rows.list.takeItem(0);
    }
    settleEvents();
    for (auto _ : state) {
        for (int i = 0; i < profiles.size(); ++i) {
            s.rows.addRow(profiles.at(i), i % 2 == 0, i == 3);
        }
        while (s.rows.list.count() > 0) {
            delete s.rows.list.takeItem(0);
        }
        s.rows.defaultRow = nullptr;
        settleEvents();
    }
    qDeleteAll(profiles);
}
BENCHMARK(BM_FillListRows)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}

#include "readdata_bench.moc"
