#include "VXGenerator/generator.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <cmath>
#include <cstdio>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/common/sharednames.h"

namespace HParser {

namespace {

// The largest image a struct can be part of.
constexpr int maxImageBytes = 2048;

struct Line {
    int number;  // 1-based, as in the file
    QString text;
};

// Non-blank lines with their line numbers; LF or CR LF endings.
QList<Line> readLines(const QByteArray& bytes) {
    const QString content = QString::fromUtf8(bytes);
    const QStringList raw = content.split(QLatin1Char('\n'));
    QList<Line> lines;
    for (int i = 0; i < raw.size(); ++i) {
        QString text = raw.at(i);
        if (text.endsWith(QLatin1Char('\r'))) {
            text.chop(1);
        }
        if (!text.trimmed().isEmpty()) {
            lines.append({i + 1, text});
        }
    }
    return lines;
}

// The model read from one file; owns its structs until they are handed to the generator.
struct Model {
    std::vector<std::unique_ptr<StructSettings>> all;
    StructSettings* globalSettings = nullptr;
    StructSettings* globalStats = nullptr;
    StructSettings* profileStats = nullptr;
    StructSettings* pageCounter = nullptr;
    StructSettings* versionInfo = nullptr;
    StructSettings* hardwareVersion = nullptr;
    StructSettings* barcodeStruct = nullptr;
    QList<StructSettings*> chemistrySettings;
    int profileStartAddress = 0;
    bool masterLoaded = false;
};

// Number of a define line: its last word, base from the prefix (0x hex, 0 octal).
bool defineNumber(const QString& line, int* value) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return false;
    }
    bool ok = false;
    *value = words.last().toInt(&ok, 0);
    return ok;
}

const char* formulaColumn(int index) {
    static const char* const names[] = {"minimum",  "maximum", "scale",
                                        "decimals", "default", "order"};
    return index >= 0 && index < 6 ? names[index] : "formula";
}

class VXParser {
public:
    VXParser(const QString& fileName) : file(fileName) {}

    // Fills the model; false with the report in error when the file is refused.
    bool parse(const QList<Line>& lines, Model* model);
    QString error;

private:
    bool refuse(int line, const QString& what) {
        error = line > 0 ? QStringLiteral("%1:%2: %3").arg(file).arg(line).arg(what)
                         : QStringLiteral("%1: %2").arg(file, what);
        return false;
    }
    bool readStruct(const QList<Line>& lines, int headerIndex, int endIndex, Model* model);
    bool checkMembers(StructSettings* s, const QHash<StructSetting*, int>& lineOf, int headerLine);
    bool checkRequiredNames(StructSettings* s, int headerLine);

    QString file;
};

bool VXParser::parse(const QList<Line>& lines, Model* model) {
    static const QRegularExpression startAddress(
        QStringLiteral("^\\s*\\#\\s*define\\s*PROFILESTARTADDRESS\\s*"));
    static const QRegularExpression typeCount(
        QStringLiteral("^\\s*\\#\\bdefine\\b\\s*\\bNUMPROFILETYPES\\b\\s*"));
    static const QRegularExpression masterMark(
        QStringLiteral("^\\s*\\#define\\s*MASTERVXFILE\\s*"));
    static const QRegularExpression header(QStringLiteral(
        "^\\s*struct\\s*\\w+\\s*\\{\\s*\\/\\/\\s*Settings\\s*\\:\\s*\\\"[\\w\\s]*\\\"\\s*\\,\\s*"
        "(global_settings|chemistry|profile_stats|global_stats|version|page_counter|hw_version|"
        "barcode)\\s*$"));
    static const QRegularExpression structEnd(QStringLiteral("^\\s*\\}\\s*$"));

    bool haveAddress = false;
    bool haveCount = false;
    int chemistryCount = 3;
    for (const Line& l : lines) {
        if (!haveAddress && startAddress.match(l.text).hasMatch()) {
            haveAddress = true;
            if (!defineNumber(l.text, &model->profileStartAddress)) {
                return refuse(l.number,
                              QStringLiteral("the profile start address is not a number"));
            }
            if (model->profileStartAddress < 0) {
                return refuse(l.number, QStringLiteral("the profile start address is negative"));
            }
        }
        if (!haveCount && typeCount.match(l.text).hasMatch()) {
            haveCount = true;
            if (!defineNumber(l.text, &chemistryCount)) {
                return refuse(l.number, QStringLiteral("the profile type count is not a number"));
            }
        }
        if (masterMark.match(l.text).hasMatch()) {
            model->masterLoaded = true;
        }
    }
    if (!haveAddress) {
        return refuse(0, QStringLiteral("no profile start address (#define PROFILESTARTADDRESS)"));
    }

    // Structs: a header, its member lines, and the first struct-end line after it.
    for (int i = 0; i < lines.size(); ++i) {
        if (!header.match(lines.at(i).text).hasMatch()) {
            continue;
        }
        int end = -1;
        for (int j = i + 1; j < lines.size(); ++j) {
            if (structEnd.match(lines.at(j).text).hasMatch()) {
                end = j;
                break;
            }
            if (header.match(lines.at(j).text).hasMatch()) {
                return refuse(lines.at(j).number,
                              QStringLiteral("a struct begins inside the struct opened at line %1")
                                  .arg(lines.at(i).number));
            }
        }
        if (end < 0) {
            return refuse(lines.at(i).number,
                          QStringLiteral("the struct has no closing line \"}\""));
        }
        if (!readStruct(lines, i, end, model)) {
            return false;
        }
        i = end;
    }

    const int lastLine = lines.isEmpty() ? 0 : lines.last().number;
    const QString missing = QStringLiteral("the file has no struct of kind \"%1\"");
    if (model->masterLoaded && !model->hardwareVersion) {
        return refuse(lastLine, missing.arg(QStringLiteral("hw_version")));
    }
    if (model->masterLoaded && !model->barcodeStruct) {
        return refuse(lastLine, missing.arg(QStringLiteral("barcode")));
    }
    const struct {
        StructSettings* s;
        const char* kind;
    } required[] = {{model->versionInfo, "version"},
                    {model->pageCounter, "page_counter"},
                    {model->globalStats, "global_stats"},
                    {model->globalSettings, "global_settings"},
                    {model->profileStats, "profile_stats"}};
    for (const auto& r : required) {
        if (!r.s) {
            return refuse(lastLine, missing.arg(QLatin1String(r.kind)));
        }
    }
    if (model->chemistrySettings.size() != chemistryCount) {
        return refuse(lastLine, QStringLiteral("the file has %1 chemistry structs, the profile "
                                               "type count asks for %2")
                                    .arg(model->chemistrySettings.size())
                                    .arg(chemistryCount));
    }
    return true;
}

bool VXParser::readStruct(const QList<Line>& lines, int headerIndex, int endIndex, Model* model) {
    static const QRegularExpression quotedName(QStringLiteral("\"[\\w\\s]*\""));
    const Line& head = lines.at(headerIndex);
    auto s = std::make_unique<StructSettings>();
    const QString quoted = quotedName.match(head.text).captured(0);
    s->setDescriptiveName(quoted.mid(1, quoted.size() - 2));
    s->setStructType(head.text.mid(head.text.lastIndexOf(QLatin1Char(',')) + 1).simplified());

    QList<StructSetting*> members;
    QHash<StructSetting*, int> lineOf;
    for (int j = headerIndex + 1; j < endIndex; ++j) {
        auto* m = new StructSetting(lines.at(j).text, s.get());
        members.append(m);
        lineOf.insert(m, lines.at(j).number);
        if (!m->isWellFormed()) {
            return refuse(lines.at(j).number, m->getParseError());
        }
    }
    if (members.isEmpty()) {
        return refuse(
            head.number,
            QStringLiteral("the struct \"%1\" has no members").arg(s->getDescriptiveName()));
    }
    s->setSettings(members);
    s->setOrderedSettings(StructSettings::buildDisplayOrder(members));
    if (!checkMembers(s.get(), lineOf, head.number) || !checkRequiredNames(s.get(), head.number)) {
        return false;
    }

    StructSetting::clearRecheckLimitHit();
    s->resetToDefaults();
    if (StructSetting::recheckLimitHit()) {
        StructSetting::clearRecheckLimitHit();
        return refuse(head.number,
                      QStringLiteral("the formulas of struct \"%1\" depend on each other without "
                                     "settling")
                          .arg(s->getDescriptiveName()));
    }

    StructSettings* raw = s.get();
    model->all.push_back(std::move(s));
    const QString kind = raw->getStructType();
    StructSettings** single = nullptr;
    if (kind == QLatin1String("global_settings")) {
        single = &model->globalSettings;
    } else if (kind == QLatin1String("global_stats")) {
        single = &model->globalStats;
    } else if (kind == QLatin1String("profile_stats")) {
        single = &model->profileStats;
    } else if (kind == QLatin1String("page_counter")) {
        single = &model->pageCounter;
    } else if (kind == QLatin1String("version")) {
        single = &model->versionInfo;
    } else if (kind == QLatin1String("hw_version")) {
        single = &model->hardwareVersion;
    } else if (kind == QLatin1String("barcode")) {
        single = &model->barcodeStruct;
    }
    if (single) {
        *single = raw;  // a second struct of a single kind replaces the first
    } else {
        model->chemistrySettings.append(raw);
    }
    return true;
}

// Formulas that build and name only members of the struct; bit runs that end on a byte
// boundary; an image size the profile area can hold.
bool VXParser::checkMembers(StructSettings* s, const QHash<StructSetting*, int>& lineOf,
                            int headerLine) {
    const QList<StructSetting*> members = s->getSettings();
    for (StructSetting* m : members) {
        const QList<Formula*> formulas = m->getFormulas();
        for (int k = 0; k < formulas.size(); ++k) {
            Formula* f = formulas.at(k);
            f->bind(members);
            if (!f->getRoot()) {
                return refuse(lineOf.value(m), QStringLiteral("the %1 formula \"%2\" of \"%3\" "
                                                              "is not a valid expression")
                                                   .arg(QLatin1String(formulaColumn(k)),
                                                        f->getFormulaText(), m->getName()));
            }
            const QStringList unbound = f->getUnboundNames();
            if (!unbound.isEmpty()) {
                return refuse(lineOf.value(m),
                              QStringLiteral("the %1 formula \"%2\" of \"%3\" names \"%4\", "
                                             "which struct \"%5\" has no member of")
                                  .arg(QLatin1String(formulaColumn(k)), f->getFormulaText(),
                                       m->getName(), unbound.first(), s->getDescriptiveName()));
            }
        }
    }

    // Bit-sized members are packed from bit 0 upward; a byte-sized member, and the end of the
    // struct, must find the run ending on a byte boundary. Members keyed "calculated" are not
    // in the image.
    qint64 runBits = 0;
    qint64 allBits = 0;
    qint64 bytes = 0;
    StructSetting* lastBitMember = nullptr;
    for (StructSetting* m : members) {
        const bool calculated = m->getKey() == QLatin1String("calculated");
        if (m->getSize() != QLatin1String("auto")) {
            const int bits = m->getSize().toInt();
            allBits += bits;
            if (!calculated) {
                runBits += bits;
                lastBitMember = m;
            }
            continue;
        }
        if (m->getIsArray()) {
            bytes += m->getArrayLength();
        } else {
            static const QMap<QString, int> widths = {
                {"char", 1},      {"signed char", 1},       {"unsigned char", 1},
                {"short", 2},     {"signed short", 2},      {"unsigned short", 2},
                {"int", 2},       {"signed int", 2},        {"unsigned int", 2},
                {"long", 4},      {"signed long", 4},       {"unsigned long", 4},
                {"long long", 8}, {"unsigned long long", 8}};
            bytes += widths.value(m->getCType(), 0);
        }
        if (!calculated && runBits % 8 != 0) {
            return refuse(lineOf.value(m),
                          QStringLiteral("the bit-sized members before \"%1\" hold %2 bits, "
                                         "which do not end on a byte boundary")
                              .arg(m->getName())
                              .arg(runBits));
        }
        if (!calculated) {
            runBits = 0;
        }
    }
    if (runBits % 8 != 0) {
        return refuse(lineOf.value(lastBitMember),
                      QStringLiteral("the bit-sized members at the end of the struct hold %1 "
                                     "bits, which do not end on a byte boundary")
                          .arg(runBits));
    }
    if (allBits % 8 != 0) {
        return refuse(headerLine, QStringLiteral("the bit-sized members of the struct hold %1 "
                                                 "bits in all, not a whole number of bytes")
                                      .arg(allBits));
    }
    const qint64 total = allBits / 8 + bytes;
    const qint64 flashSize = (total + 2) / 3 * 4;
    if (flashSize == 0) {
        return refuse(
            headerLine,
            QStringLiteral("the struct \"%1\" has a size of 0 bytes").arg(s->getDescriptiveName()));
    }
    if (flashSize > maxImageBytes) {
        return refuse(headerLine, QStringLiteral("the struct \"%1\" needs %2 bytes, more than the "
                                                 "%3 bytes of the profile area")
                                      .arg(s->getDescriptiveName())
                                      .arg(flashSize)
                                      .arg(maxImageBytes));
    }
    return true;
}

// Members the rest of the suite looks up by name.
bool VXParser::checkRequiredNames(StructSettings* s, int headerLine) {
    QStringList names = {QStringLiteral("type")};
    const QString kind = s->getStructType();
    const QString descriptive = s->getDescriptiveName();
    if (kind == QLatin1String("chemistry")) {
        names << QStringLiteral("profile_id") << QStringLiteral("active")
              << QStringLiteral("defaultprofile") << QStringLiteral("modifiable")
              << QStringLiteral("scheduled_for_deletion") << QStringLiteral("title")
              << QStringLiteral("description") << QStringLiteral("bulk_I");
        if (descriptive == QLatin1String("Lead") || descriptive == QLatin1String("Lithium")) {
            names << QStringLiteral("full_V");
        } else if (descriptive == QLatin1String("Nickel")) {
            names << QStringLiteral("nominal_full_V") << QStringLiteral("max_V")
                  << QStringLiteral("external_thermistor");
        }
    } else if (kind == QLatin1String("profile_stats")) {
        names << QStringLiteral("profile_id");
    } else if (kind == QLatin1String("version") || kind == QLatin1String("hw_version")) {
        names << QStringLiteral("version");
    }
    for (const QString& n : names) {
        if (!s->getSetting(n)) {
            return refuse(
                headerLine,
                QStringLiteral("the struct \"%1\" has no member \"%2\"").arg(descriptive, n));
        }
    }
    return true;
}

// Tooltips by struct type number and member name.
bool parseTooltips(const QString& fileName, const QList<Line>& lines,
                   QMap<int, QMap<QString, QString>>* result, QString* error) {
    static const QRegularExpression sectionLine(QStringLiteral("Type \\d"));
    static const QRegularExpression digits(QStringLiteral("\\d+"));
    static const QRegularExpression memberName(QStringLiteral("\\w*[^\\t\\s]"));
    static const QRegularExpression quotedText(QStringLiteral("\".*\""));
    int section = 0;
    QMap<QString, QString> current;
    for (const Line& l : lines) {
        if (sectionLine.match(l.text).hasMatch()) {
            bool ok = false;
            const int number = digits.match(l.text).captured(0).toInt(&ok, 10);
            if (!ok) {
                *error = QStringLiteral("%1:%2: the section number is too large")
                             .arg(fileName)
                             .arg(l.number);
                return false;
            }
            // Lines before the first section, and a section 0 followed by another, are
            // dropped; a section used twice keeps the later one.
            if (section != 0) {
                result->insert(section, current);
            }
            section = number;
            current.clear();
            continue;
        }
        const QString name = memberName.match(l.text).captured(0);
        const QRegularExpressionMatch text = quotedText.match(l.text);
        if (name.isEmpty() || name.startsWith(QLatin1Char('"'))) {
            *error = QStringLiteral("%1:%2: the tooltip line does not begin with a member name")
                         .arg(fileName)
                         .arg(l.number);
            return false;
        }
        if (!text.hasMatch()) {
            *error = QStringLiteral("%1:%2: the tooltip of \"%3\" has no text in double quotes")
                         .arg(fileName)
                         .arg(l.number)
                         .arg(name);
            return false;
        }
        QString tip = text.captured(0);
        tip.remove(QLatin1Char('"'));
        current.insert(name, tip);
    }
    result->insert(section, current);
    return true;
}

}  // namespace

Generator::Generator(QObject* parent) : QObject(parent) {}

Generator::~Generator() = default;

void Generator::refuse(const QString& report) {
    lastError = report;
    std::fprintf(stdout, "%s\n", report.toLocal8Bit().constData());
    std::fflush(stdout);
    emit vxFileRefused(report);
}

bool Generator::parseVXFile() {
    if (vxFilePath.isEmpty()) {
        return false;
    }
    const QString fileName = QFileInfo(vxFilePath).fileName();
    QFile f(vxFilePath);
    if (!f.open(QIODevice::ReadOnly)) {
        refuse(QStringLiteral("%1: the file cannot be opened").arg(vxFilePath));
        return false;
    }
    const QList<Line> lines = readLines(f.readAll());
    f.close();

    Model model;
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
    for (auto& owned : model.all) {
        StructSettings* s = owned.release();
        if (kept.contains(s)) {
            s->setParent(this);
        } else {
            delete s;  // replaced by a later struct of the same kind
        }
    }
    globalSettings = model.globalSettings;
    globalStats = model.globalStats;
    profileStats = model.profileStats;
    pageCounter = model.pageCounter;
    versionInfo = model.versionInfo;
    hardwareVersion = model.hardwareVersion;
    barcodeStruct = model.barcodeStruct;
    chemistrySettings = model.chemistrySettings;
    globalStatsRead = false;
    profileStartAddress = model.profileStartAddress;
    masterLoaded = model.masterLoaded;
    lastError.clear();
    emit finished();
    return true;
}

bool Generator::loadVXFile(const QString& path) {
    setVXFilePath(path);
    return parseVXFile();
}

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
    if (parseTooltips(QFileInfo(tooltipsFilePath).fileName(), readLines(f.readAll()), &map,
                      &error)) {
        tooltips = map;
    } else {
        refuse(error);  // the tooltips stay as they were
    }
    return true;
}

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
    if (!parseTooltips(QFileInfo(tooltipsFilePath).fileName(), readLines(f.readAll()), &map,
                       &error)) {
        refuse(error);
        return QMap<int, QMap<QString, QString>>();
    }
    return map;
}

QString Generator::strictVXFileName() {
    StructSetting* version =
        versionInfo ? versionInfo->getSetting(QStringLiteral("version")) : nullptr;
    if (version && version->getValueString() == QLatin1String("1")) {
        return SharedNames::vx48VFSv1File;
    }
    StructSetting* hw =
        hardwareVersion ? hardwareVersion->getSetting(QStringLiteral("version")) : nullptr;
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

void Generator::chooseNewVXFile() {
    setVXFilePath(strictVXFileName());
    parseVXFile();
    if (!masterLoaded) {
        emit strictVXFileLoaded();
    }
}

void Generator::loadMasterVXFile() {
    setVXFilePath(SharedNames::masterVXFile);
    parseVXFile();
    emit masterVXFileLoaded();
}

StructSettings* Generator::findStructSettings(const QString& descriptiveName) const {
    for (StructSettings* s : {globalSettings, globalStats, profileStats, versionInfo, pageCounter,
                              hardwareVersion, barcodeStruct}) {
        if (s && s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return structSetting(descriptiveName);
}

StructSettings* Generator::findDeviceInfoStruct(const QString& descriptiveName) const {
    for (StructSettings* s : {versionInfo, hardwareVersion, barcodeStruct}) {
        if (s && s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return nullptr;
}

StructSettings* Generator::structSetting(const QString& descriptiveName) const {
    for (StructSettings* s : chemistrySettings) {
        if (s->getDescriptiveName() == descriptiveName) {
            return s;
        }
    }
    return nullptr;
}

StructSettings* Generator::newChemistrySettings(const QString& descriptiveName) const {
    StructSettings* s = findStructSettings(descriptiveName);
    return s ? s->cloneDefinition() : nullptr;
}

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
