// Feeds arbitrary bytes as a definition file to the generator's load path, then works the
// model the way the rest of the suite does: copies, set-up, limits and value changes.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

namespace {

const QString inputPath = QStringLiteral("vx_fuzz_input.vx");

void workStruct(HParser::StructSettings* s) {
    std::unique_ptr<HParser::StructSettings> c(s->copy());
    c->equals(s);
    c->getSettingsInDependencyOrder();
    c->applyLimitsFrom(s);
    for (HParser::StructSetting* m : c->getSettings()) {
        m->setEnabled(true);
        switch (m->getKind()) {
            case HParser::StructSetting::Num:
                m->setValue(m->getMaximum()->evaluate() + 1.0);
                m->setValue(m->getMinimum()->evaluate() - 1.0);
                m->setValue(std::numeric_limits<double>::infinity());
                m->setValue(-std::numeric_limits<double>::max());
                break;
            case HParser::StructSetting::Bool:
                m->setValue(!m->getBoolValue());
                break;
            default:
                m->setValue(m->getValueString() + QStringLiteral("xyz"));
                break;
        }
        m->getValueString();
        m->setEnabled(false);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The parser's diagnostics go to standard output; keep the fuzzer's log readable.
    if (!std::freopen("/dev/null", "w", stdout)) {
        return 0;
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        QFile f(inputPath);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    HParser::Generator g;
    if (!g.loadVXFile(inputPath)) {
        return 0;
    }
    g.strictVXFileName();
    g.getHardwareVoltage();
    for (HParser::StructSettings* s :
         {g.getGlobalSettings(), g.getGlobalStats(), g.getProfileStats(), g.getPageCounter(),
          g.getVersionInfo(), g.getHardwareVersion(), g.getBarcode()}) {
        if (s) {
            workStruct(s);
        }
    }
    for (HParser::StructSettings* s : g.getChemistrySettings()) {
        workStruct(s);
        ProfileSettings p;
        if (p.initialize(s->getDescriptiveName(), &g)) {
            auto* stats = new ProfileChemistry();
            if (stats->load(g.getProfileStats()->getDescriptiveName(), &g)) {
                p.setProfileStats(stats);
            } else {
                delete stats;
            }
            p.setProfileId(300);
            p.markAsNew();
            p.setModifiable(false);
        }
    }
    return 0;
}
