/*
 * Turns the numbered lines of one definition file into a VXModel, stopping at the first refusal,
 * which refuse records in error. A first pass reads the profile start address and the profile type
 * count (each from its first define only) and notes any master mark. A second pass finds each
 * struct header and its closing line, and hands that span to readStruct. readStruct builds the
 * struct, checks it, applies defaults and files it by kind. Last, parse demands the single-kind
 * structs and as many chemistry structs as the type count asks for.
 */
#include "VXGenerator/vxparser.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <optional>

#include "VXGenerator/recheckcascade.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/vxchecks.h"

namespace HParser {

namespace {

// Number of a define line: its last word, base from the prefix (0x hex, 0 octal).
bool defineNumber(const QString& line, int* value) {
    // Runs of whitespace split the line and empty pieces are skipped, so leading blanks do not
    // make an empty first word; "#define PROFILESTARTADDRESS 0x40" gives last word "0x40", read as
    // 64.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = line.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        return false;
    }
    bool ok = false;
    *value = words.last().toInt(&ok, 0);
    return ok;
}

}  // namespace

bool VXParser::parse(const QList<VXLine>& lines, VXModel* model) {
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

    // Only the first define of the address and of the type count is read; later ones are ignored,
    // while the master mark is noticed on any line.
    bool haveAddress = false;
    bool haveCount = false;
    // The type count used when the file has no NUMPROFILETYPES define.
    int chemistryCount = 3;
    for (const VXLine& l : lines) {
        if (!haveAddress && startAddress.match(l.text).hasMatch()) {
            haveAddress = true;
            // A define with no value, such as "#define PROFILESTARTADDRESS", has the name as its
            // last word, which is not a number, so the file is refused here.
            if (!defineNumber(l.text, &model->profileStartAddress)) {
                return refuse(l.number,
                              QStringLiteral("the profile start address is not a number"));
            }
            if (model->profileStartAddress < 0) {
                return refuse(l.number, QStringLiteral("the profile start address is negative"));
            }
        }
        // The count is not range-checked here; a negative count can never equal a list size, so
        // the chemistry comparison at the end refuses it.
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
    // A line of 0 makes refuse report the file name alone.
    if (!haveAddress) {
        return refuse(0, QStringLiteral("no profile start address (#define PROFILESTARTADDRESS)"));
    }

    // Structs: a header, its member lines, and the first struct-end line after it.
    for (int i = 0; i < lines.size(); ++i) {
        // A header is a line like struct X { // Settings : "name", kind, where kind is one of
        // eight words and ends the line; other lines outside a struct are skipped.
        if (!header.match(lines.at(i).text).hasMatch()) {
            continue;
        }
        int end = -1;
        // A header met before the closing line is refused, so structs cannot nest.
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
        // readStruct has already set error through refuse when it fails.
        if (!readStruct(lines, i, end, model)) {
            return false;
        }
        // The loop's ++i then resumes on the line after the closing brace.
        i = end;
    }

    // Faults about missing structs point at the file's last non-blank line.
    const int lastLine = lines.isEmpty() ? 0 : lines.last().number;
    const QString missing = QStringLiteral("the file has no struct of kind \"%1\"");
    // The hw_version and barcode structs are only required once a master mark was seen.
    if (model->masterLoaded && !model->hardwareVersion) {
        return refuse(lastLine, missing.arg(QStringLiteral("hw_version")));
    }
    if (model->masterLoaded && !model->barcodeStruct) {
        return refuse(lastLine, missing.arg(QStringLiteral("barcode")));
    }
    // Checked in this order, so the first missing kind in the table is the one reported.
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
    // Every struct whose kind is not one of the seven single kinds is a chemistry struct; with a
    // type count of 4 and three such structs the report reads "has 3 chemistry structs, the
    // profile type count asks for 4".
    if (model->chemistrySettings.size() != chemistryCount) {
        return refuse(lastLine, QStringLiteral("the file has %1 chemistry structs, the profile "
                                               "type count asks for %2")
                                    .arg(model->chemistrySettings.size())
                                    .arg(chemistryCount));
    }
    return true;
}

bool VXParser::readStruct(const QList<VXLine>& lines, int headerIndex, int endIndex,
                          VXModel* model) {
    // The header pattern already required a quoted [\w\s]* name, so this match always finds it.
    static const QRegularExpression quotedName(QStringLiteral("\"[\\w\\s]*\""));
    const VXLine& head = lines.at(headerIndex);
    auto s = std::make_unique<StructSettings>();
    const QString quoted = quotedName.match(head.text).captured(0);
    // mid drops the two quote marks: "\"Li Ion\"" becomes "Li Ion".
    s->setDescriptiveName(quoted.mid(1, quoted.size() - 2));
    // The quoted name cannot hold a comma, so the last comma is the one before the kind word;
    // simplified trims the blanks around it.
    s->setStructType(head.text.mid(head.text.lastIndexOf(QLatin1Char(',')) + 1).simplified());

    QList<StructSetting*> members;
    QHash<StructSetting*, int> lineOf;
    // Each line strictly between header and closing line is one member, remembered with its file
    // line for the checks' reports.
    for (int j = headerIndex + 1; j < endIndex; ++j) {
        auto* m = new StructSetting(lines.at(j).text, s.get());
        members.append(m);
        lineOf.insert(m, lines.at(j).number);
        // The struct is refused at its first malformed member, reported with that member's line
        // and its own parse error.
        if (!m->isWellFormed()) {
            return refuse(lines.at(j).number, m->getParseError());
        }
    }
    // A header directly followed by its closing line.
    if (members.isEmpty()) {
        return refuse(
            head.number,
            QStringLiteral("the struct \"%1\" has no members").arg(s->getDescriptiveName()));
    }
    // The members and their display order are set before the checks, which read them through the
    // struct.
    s->setSettings(members);
    s->setOrderedSettings(StructSettings::buildDisplayOrder(members));
    // The checks run in this order and the first refusal wins.
    if (std::optional<VXRefusal> r = checkStructMembers(s.get(), lineOf, head.number)) {
        return refuse(r->line, r->what);
    }
    if (std::optional<VXRefusal> r = checkRequiredMembers(s.get(), head.number)) {
        return refuse(r->line, r->what);
    }
    if (std::optional<VXRefusal> r = checkDistinctKeys(s.get(), lineOf)) {
        return refuse(r->line, r->what);
    }

    // Defaults are applied first, since the formula cascade is run on those values; hitting its
    // limit means the values never settled.
    s->resetToDefaults();
    if (RecheckCascade::of(s.get())->limitHit()) {
        return refuse(head.number,
                      QStringLiteral("the formulas of struct \"%1\" depend on each other without "
                                     "settling")
                          .arg(s->getDescriptiveName()));
    }

    // The raw pointer is taken before the move, after which s is empty and model->all owns the
    // struct.
    StructSettings* raw = s.get();
    model->all.push_back(std::move(s));
    const QString kind = raw->getStructType();
    // Points at the model's slot for a single-kind struct; the header pattern leaves "chemistry"
    // as the only kind with no slot, so it goes to the list.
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

}  // namespace HParser
