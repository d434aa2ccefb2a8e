/*
 * Loads a definition file into a new model, swaps it in only when the parser accepts the whole
 * file, and answers lookups of structs by descriptive name against the model in use. parseVXFile
 * reads the lines, parses them into a local VXModel, gives the structs that the model keeps to the
 * generator as Qt children and deletes the rest, then clears the read flags and the last error.
 * Every refusal goes through refuse(), which records, prints and signals the report. The
 * strict-file choice depends on the read flags, which each parse clears and the import sets again.
 */
#include "VXGenerator/generator.h"

#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <cstdio>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/tooltipparser.h"
#include "VXGenerator/vxlines.h"
#include "VXGenerator/vxparser.h"
#include "app/common/sharednames.h"

namespace HParser {

Generator::Generator(QObject* parent) : QObject(parent) {}

Generator::~Generator() = default;

// The report is kept for getLastError(), written to standard output with a flush so it appears at
// once, and then signalled.
void Generator::refuse(const QString& report) {
    lastError = report;
    std::fprintf(stdout, "%s\n", report.toLocal8Bit().constData());
    std::fflush(stdout);
    emit vxFileRefused(report);
}

bool Generator::parseVXFile() {
    // An empty path returns false without a report, so lastError keeps whatever it held before.
    if (vxFilePath.isEmpty()) {
        return false;
    }
    const QString fileName = QFileInfo(vxFilePath).fileName();
    QFile f(vxFilePath);
    if (!f.open(QIODevice::ReadOnly)) {
        refuse(QStringLiteral("%1: the file cannot be opened").arg(vxFilePath));
        return false;
    }
    const QList<VXLine> lines = readVXLines(f.readAll());
    f.close();

    VXModel model;
    VXParser parser(fileName);
    if (!parser.parse(lines, &model)) {
        refuse(parser.error);
        return false;  // the model read so far is dropped; the previous one stays
    }

    // The whole file is good: it replaces the model. The previous structs stay alive (as
    // children of the generator) for views and copies that still refer to them.
    const QList<StructSettings*> kept =
        QList<StructSettings*>() << model.globalSettings << model.globalStats << model.profileStats
                                 << model.pageCounter << model.versionInfo << model.hardwareVersion
                                 << model.barcodeStruct << model.chemistrySettings;
    // Each struct is released from model.all; one in the kept list gets the generator as parent
    // and lives until the generator is destroyed, any other is deleted here. Because the previous
    // structs are not deleted, every successful parse adds its kept structs to the generator's
    // children.
    for (auto& owned : model.all) {
        StructSettings* s = owned.release();
        if (kept.contains(s)) {
            s->setParent(this);
        } else {
            delete s;  // replaced by a later struct of the same kind
        }
    }
    current =
        static_cast<const VXStructs&>(model);  // the structs; their ownership is settled above
    // The read flags describe values taken from a device image, which the new structs do not hold
    // yet; the import sets them again through setGlobalStatsRead and setVersionStructsRead.
    globalStatsRead = false;
    versionRead = false;
    hardwareVersionRead = false;
    lastError.clear();
    emit finished();
    return true;
}

bool Generator::loadVXFile(const QString& path) {
    setVXFilePath(path);
    return parseVXFile();
}

// A failed definition parse returns false before the tooltips are touched. A missing or unopenable
// tooltip file clears the tooltips and still returns true; a refused one keeps them, also returns
// true and leaves its report in lastError.
bool Generator::loadVXAndTooltips() {
    if (!parseVXFile()) {
        return false;
    }
    if (tooltipsFilePath.isEmpty() || !QFile::exists(tooltipsFilePath)) {
        tooltips.clear();
        return true;
    }
    QFile f(tooltipsFilePath);
    if (!f.open(QIODevice::ReadOnly)) {
        tooltips.clear();
        return true;
    }
    QMap<int, QMap<QString, QString>> map;
    QString error;
    if (parseTooltips(QFileInfo(tooltipsFilePath).fileName(), readVXLines(f.readAll()), &map,
                      &error)) {
        tooltips = map;
    } else {
        refuse(error);  // the tooltips stay as they were
    }
    return true;
}

// The map is returned without being stored in tooltips. A refusal gives the same empty map as an
// empty path or an unopenable file; only a refusal emits vxFileRefused.
QMap<int, QMap<QString, QString>> Generator::parseTooltipsFile() {
    QMap<int, QMap<QString, QString>> map;
    if (tooltipsFilePath.isEmpty()) {
        return map;
    }
    QFile f(tooltipsFilePath);
    if (!f.open(QIODevice::ReadOnly)) {
        return map;
    }
    QString error;
    if (!parseTooltips(QFileInfo(tooltipsFilePath).fileName(), readVXLines(f.readAll()), &map,
                       &error)) {
        refuse(error);
        return QMap<int, QMap<QString, QString>>();
    }
    return map;
}

// The version struct wins: a "version" text of exactly "1" chooses vx48VFSv1File whatever the
// hardware says. Otherwise the hardware "version" text is read as a base-10 integer: 1 or 4 give
// vx48VFSv2File, 2 gives vx24VRev7File, 5 gives vx72VRev7File. Text that is not a number reads as
// 0 and falls to the default case.
QString Generator::strictFileFor(const StructSettings* version, const StructSettings* hardware) {
    const StructSetting* v = version ? version->getSetting(QStringLiteral("version")) : nullptr;
    if (v && v->getValueString() == QLatin1String("1")) {
        return SharedNames::vx48VFSv1File;
    }
    const StructSetting* hw = hardware ? hardware->getSetting(QStringLiteral("version")) : nullptr;
    if (!hw) {
        return QString();
    }
    bool ok = false;
    switch (hw->getValueString().toInt(&ok, 10)) {
        case 1:
        case 4:
            return SharedNames::vx48VFSv2File;
        case 2:
            return SharedNames::vx24VRev7File;
        case 5:
            return SharedNames::vx72VRev7File;
        default:
            return QString();
    }
}

QString Generator::strictVXFileName() {
    return strictFileFor(current.versionInfo, current.hardwareVersion);
}

QString Generator::strictVXFileNameOfImage() {
    // A profile area cut short keeps its first structs only; the hardware version comes
    // after the profiles. The master file's defaults must not stand in for what is missing.
    return strictFileFor(versionRead ? current.versionInfo : nullptr,
                         hardwareVersionRead ? current.hardwareVersion : nullptr);
}

// The path is replaced even when the chosen name is empty or the file is refused; in those cases
// the previous model stays, and the signal still depends on that model's masterLoaded flag.
void Generator::chooseNewVXFile() {
    setVXFilePath(strictVXFileNameOfImage());
    parseVXFile();
    if (!current.masterLoaded) {
        emit strictVXFileLoaded();
    }
}

void Generator::loadMasterVXFile() {
    setVXFilePath(SharedNames::masterVXFile);
    parseVXFile();
    // Emitted whether or not the parse succeeded; a refusal shows only through vxFileRefused and
    // getLastError().
    emit masterVXFileLoaded();
}

// The fixed structs are searched in this order, skipping null ones, and then the chemistry list;
// the first match wins, so a fixed struct hides a chemistry struct of the same name.
StructSettings* Generator::findStructSettings(const QString& descriptiveName) const {
    for (StructSettings* s :
         {current.globalSettings, current.globalStats, current.profileStats, current.versionInfo,
          current.pageCounter, current.hardwareVersion, current.barcodeStruct}) {
        if (s && s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return structSetting(descriptiveName);
}

// Only the three device-information structs are searched; the name of any other struct gives null.
StructSettings* Generator::findDeviceInfoStruct(const QString& descriptiveName) const {
    for (StructSettings* s :
         {current.versionInfo, current.hardwareVersion, current.barcodeStruct}) {
        if (s && s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return nullptr;
}

StructSettings* Generator::structSetting(const QString& descriptiveName) const {
    // The list is walked in order, so of duplicate names the first is returned; each entry must be
    // non-null.
    for (StructSettings* s : current.chemistrySettings) {
        if (s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return nullptr;
}

StructSettings* Generator::newChemistrySettings(const QString& descriptiveName) const {
    // Searches like findStructSettings, so fixed structs can be cloned as well as chemistry ones;
    // ProfileChemistry and ProfileSettings delete the clones they take.
    StructSettings* s = findStructSettings(descriptiveName);
    return s ? s->cloneDefinition() : nullptr;
}

// For example a "bulk_I" maximum that evaluates to 8.7 truncates to 8 and gives 48. A missing
// struct or member, a not-a-number maximum, or any other value gives 0.
int Generator::getHardwareVoltage() const {
    StructSettings* lithium = structSetting(QStringLiteral("Lithium"));
    StructSetting* bulk = lithium ? lithium->getSetting(QStringLiteral("bulk_I")) : nullptr;
    if (!bulk) {
        return 0;
    }
    // Compared as a truncated double: no conversion to int is needed.
    const double maximum = std::trunc(bulk->getMaximum()->evaluate());
    if (maximum == 5.0) {
        return 72;
    }
    if (maximum == 8.0) {
        return 48;
    }
    if (maximum == 15.0) {
        return 24;
    }
    return 0;
}

}  // namespace HParser
