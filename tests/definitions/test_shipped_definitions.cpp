// Loads every shipped definition file through the settings model and checks the facts the
// rest of the suite relies on: the structs and their type numbers, the member names, every
// default inside its limits, the image sizes and profile capacity, the displayed rows, the
// per-variant limits and the tooltips.
#include <QMap>
#include <QSet>
#include <QSignalSpy>
#include <QStringList>
#include <QtTest>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using HParser::Formula;
using HParser::Generator;
using HParser::StructSetting;
using HParser::StructSettings;

namespace {

// The master first, then the four hardware variants. The per-file tests run one row per entry, and
// the strict-file test copies all five into its working directory.
const char* const kDefinitionFiles[] = {"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx",
                                        "72V_rev7.vx"};

QString definitionPath(const QString& file) {
    return TestSupport::sourcePath("resources/definitions/" + file);
}

// Bytes of a C type on the charger; 0 for a type the image cannot hold.
int cTypeBytes(const QString& type) {
    // Here "int" is 2 bytes, as on the charger. A type missing from this map, such as "float",
    // yields 0, which defaultsInsideLimits rejects and flashSize turns into -1.
    static const QMap<QString, int> sizes = {
        {"char", 1},      {"signed char", 1},       {"unsigned char", 1},
        {"short", 2},     {"signed short", 2},      {"unsigned short", 2},
        {"int", 2},       {"signed int", 2},        {"unsigned int", 2},
        {"long", 4},      {"signed long", 4},       {"unsigned long", 4},
        {"long long", 8}, {"unsigned long long", 8}};
    return sizes.value(type, 0);
}

// Image bytes a struct takes: bit members as bits, the others by C type or array length,
// rounded up to whole 3-byte words of 4 image bytes. -1 when a bit run does not end on a
// byte boundary before a byte-sized member or the end, or a C type is unknown.
int flashSize(const StructSettings* s) {
    int bits = 0;
    int bytes = 0;
    int pendingBits = 0;
    // A member with a number as its size is a bit field. Its bits are summed, and pendingBits
    // tracks the position within the current byte; for example, sizes 1, 1 and 6 give 8 bits and
    // pendingBits 0. A member with size "auto" is byte-sized and may only follow a completed byte.
    for (const StructSetting* m : s->getSettings()) {
        if (m->getSize() != QLatin1String("auto")) {
            bool ok = false;
            const int n = m->getSize().toInt(&ok);
            if (!ok || n <= 0) {
                return -1;
            }
            bits += n;
            pendingBits = (pendingBits + n) % 8;
            continue;
        }
        if (pendingBits != 0) {
            return -1;
        }
        const int n = m->getIsArray() ? m->getArrayLength() : cTypeBytes(m->getCType());
        if (n <= 0) {
            return -1;
        }
        bytes += n;
    }
    if (pendingBits != 0 || bits % 8 != 0) {
        return -1;
    }
    // The byte total is rounded up to whole 3-byte words and then counted as 4 image bytes per
    // word. For example, 23 bytes give (23 + 2) / 3 = 8 words, which is 32 image bytes; 24 bytes
    // also give 32, and 25 give 36.
    const int total = bits / 8 + bytes;
    return (total + 2) / 3 * 4;
}

// Loads one shipped file from the source tree at construction. ok records whether parseVXFile or,
// with tooltips, loadVXAndTooltips succeeded, and generator.getLastError() carries the reason when
// it did not.
struct Loaded {
    Generator generator;
    bool ok = false;
    explicit Loaded(const QString& file, bool withTooltips = false) {
        generator.setVXFilePath(definitionPath(file));
        if (withTooltips) {
            generator.setTooltipsFilePath(definitionPath("setting_tooltips.txt"));
            ok = generator.loadVXAndTooltips();
        } else {
            ok = generator.parseVXFile();
        }
    }
};

// The order is fixed: the five structs every file has, then hardware version and barcode when the
// file defines them, then the chemistries. eachFile expects 10 entries with the device structs and
// 8 without them.
QList<StructSettings*> allStructs(const Generator& g) {
    QList<StructSettings*> out = {g.getGlobalSettings(), g.getGlobalStats(), g.getProfileStats(),
                                  g.getPageCounter(), g.getVersionInfo()};
    if (g.getHardwareVersion()) {
        out << g.getHardwareVersion();
    }
    if (g.getBarcode()) {
        out << g.getBarcode();
    }
    out << g.getChemistrySettings();
    return out;
}

// A missing formula gives NaN, which fails any comparison with a number, so a missing limit shows
// up as a mismatch instead of a null dereference.
double eval(Formula* f) {
    return f ? f->evaluate() : std::nan("");
}

// Display names of the displayed members of a struct, split as the editors split them.
QStringList displayed(const StructSettings* s, bool basic) {
    QStringList out;
    // Title and description are left out because they form the name grid, not rows. basic selects
    // either the basic or the advanced list, kept in display order.
    for (const StructSetting* m : s->getOrderedSettings()) {
        if (m->isBasic() == basic && m->getName() != QLatin1String("title") &&
            m->getName() != QLatin1String("description")) {
            out << m->getDisplayName();
        }
    }
    return out;
}

// Takes every ordered member without filtering, for structs such as global settings where each
// ordered member is a row.
QStringList displayedAll(const StructSettings* s) {
    QStringList out;
    for (const StructSetting* m : s->getOrderedSettings()) {
        out << m->getDisplayName();
    }
    return out;
}

}  // namespace

class ShippedDefinitionsTest : public QObject {
    Q_OBJECT
private slots:
    void eachFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("master");
        QTest::addColumn<bool>("deviceStructs");
        QTest::addColumn<int>("voltage");
        QTest::addColumn<double>("bulkIMax");
        QTest::addColumn<double>("nominalMax");
        QTest::addColumn<double>("voltageMax");
        // The master carries the 48 V limits and the device structs, so its row matches 48V_FSv2
        // except for the master flag; 48V_FSv1 has no device structs.
        QTest::newRow("master") << "master.vx" << true << true << 48 << 8.0 << 48.0 << 63.0;
        QTest::newRow("48V_FSv1") << "48V_FSv1.vx" << false << false << 48 << 8.0 << 48.0 << 63.0;
        QTest::newRow("48V_FSv2") << "48V_FSv2.vx" << false << true << 48 << 8.0 << 48.0 << 63.0;
        QTest::newRow("24V_rev7") << "24V_rev7.vx" << false << true << 24 << 15.0 << 24.0 << 34.0;
        QTest::newRow("72V_rev7") << "72V_rev7.vx" << false << true << 72 << 5.0 << 72.0 << 103.0;
    }

    // The file loads without a report, with the structs, type numbers and defines it must
    // have, and with the limits of its hardware variant.
    void eachFile() {
        QFETCH(QString, file);
        QFETCH(bool, master);
        QFETCH(bool, deviceStructs);
        QFETCH(int, voltage);
        QFETCH(double, bulkIMax);
        QFETCH(double, nominalMax);
        QFETCH(double, voltageMax);

        // Both l.ok and an empty getLastError() are required, so a load that succeeds but still
        // reports something fails here.
        Loaded l(file);
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        QVERIFY2(l.generator.getLastError().isEmpty(), qPrintable(l.generator.getLastError()));
        const Generator& g = l.generator;
        QCOMPARE(g.isMasterLoaded(), master);
        // Every shipped file must give the same profile start address, whether it is the master or
        // a variant.
        QCOMPARE(g.getProfileStartAddress(), 0x9C00);
        QCOMPARE(g.getHardwareVersion() != nullptr, deviceStructs);
        QCOMPARE(g.getBarcode() != nullptr, deviceStructs);
        QCOMPARE(g.getHardwareVoltage(), voltage);

        // Descriptive names, kinds and type numbers.
        QMap<QString, QPair<QString, int>> want = {{"Global settings", {"global_settings", 5}},
                                                   {"Global stats", {"global_stats", 6}},
                                                   {"Profile stats", {"profile_stats", 7}},
                                                   {"Page counter", {"page_counter", 3}},
                                                   {"Version", {"version", 4}},
                                                   {"Hardware Version", {"hw_version", 16}},
                                                   {"Barcode", {"barcode", 17}},
                                                   {"Nickel", {"chemistry", 9}},
                                                   {"Lead", {"chemistry", 10}},
                                                   {"Lithium", {"chemistry", 8}}};
        // Every pointer is checked for null before the loops below dereference it.
        const QList<StructSettings*> structs = allStructs(g);
        for (const StructSettings* s : structs) {
            QVERIFY(s);
        }
        QCOMPARE(structs.size(), deviceStructs ? 10 : 8);
        QStringList chemistries;
        for (const StructSettings* c : g.getChemistrySettings()) {
            chemistries << c->getDescriptiveName();
        }
        QCOMPARE(chemistries, QStringList({"Nickel", "Lead", "Lithium"}));

        for (const StructSettings* s : structs) {
            const QString name = s->getDescriptiveName();
            QVERIFY2(want.contains(name), qPrintable(name));
            QCOMPARE(s->getStructType(), want[name].first);
            const int type = want[name].second;
            const QList<StructSetting*> members = s->getSettings();
            QVERIFY(members.size() >= 3);
            // First member "type": limits and default are the type number, not displayed.
            StructSetting* t = members.first();
            QCOMPARE(t->getName(), QStringLiteral("type"));
            QCOMPARE(t->getKey(), QStringLiteral("type"));
            QCOMPARE(t->getCType(), QStringLiteral("unsigned char"));
            QCOMPARE(t->getDefaultValue()->getFormulaText().trimmed(), QString::number(type));
            QCOMPARE(eval(t->getMinimum()), double(type));
            QCOMPARE(eval(t->getMaximum()), double(type));
            QCOMPARE(t->getOrder()->getFormulaText().trimmed(), QStringLiteral("-1"));
            QCOMPARE(t->getValueString(), QString::number(type));
            // Last member: the checksum byte.
            StructSetting* c = members.last();
            QCOMPARE(c->getName(), QStringLiteral("checksum"));
            QCOMPARE(c->getKey(), QStringLiteral("checksum"));
            QCOMPARE(c->getCType(), QStringLiteral("unsigned char"));
            QCOMPARE(c->getSize(), QStringLiteral("auto"));
        }

        // Per-variant maxima of the limited chemistry members.
        auto maxOf = [&](const QString& chem, const QString& member) {
            StructSettings* s = g.structSetting(chem);
            StructSetting* m = s ? s->getSetting(member) : nullptr;
            return m ? eval(m->getMaximum()) : std::nan("");
        };
        // bulk_I shares one maximum across all three chemistries. Nickel's max_V and the full_V of
        // Lead and Lithium all share the voltage maximum.
        for (const char* chem : {"Nickel", "Lead", "Lithium"}) {
            QCOMPARE(maxOf(chem, "bulk_I"), bulkIMax);
        }
        QCOMPARE(maxOf("Nickel", "nominal_full_V"), nominalMax);
        QCOMPARE(maxOf("Nickel", "max_V"), voltageMax);
        QCOMPARE(maxOf("Lead", "full_V"), voltageMax);
        QCOMPARE(maxOf("Lithium", "full_V"), voltageMax);
    }

    // Every formula builds against its own struct, every default (rounded to its decimals)
    // lies inside its evaluated limits and is the value the set-up put in place, and keys
    // and display names are unique within a struct.
    void defaultsInsideLimits_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : kDefinitionFiles) {
            QTest::newRow(f) << QString::fromLatin1(f);
        }
    }

    // For every member of every struct, names and display names must be unique, and so must keys,
    // except that any number of members may carry the key "calculated". The C type must have a
    // known size. Strings must be arrays longer than one, and bools must be one bit or a one-byte
    // type, with value equal to default. Everything else must be a non-array number, checked
    // below.
    void defaultsInsideLimits() {
        QFETCH(QString, file);
        Loaded l(file);
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        for (StructSettings* s : allStructs(l.generator)) {
            QSet<QString> keys;
            QSet<QString> names;
            QSet<QString> displayNames;
            for (StructSetting* m : s->getSettings()) {
                const QString where = s->getDescriptiveName() + "." + m->getName();
                QVERIFY2(m->isWellFormed(), qPrintable(where + ": " + m->getParseError()));
                QVERIFY2(!names.contains(m->getName()), qPrintable(where + ": name repeated"));
                names << m->getName();
                QVERIFY2(!displayNames.contains(m->getDisplayName()),
                         qPrintable(where + ": display name repeated"));
                displayNames << m->getDisplayName();
                if (m->getKey() != QLatin1String("calculated")) {
                    QVERIFY2(!keys.contains(m->getKey()), qPrintable(where + ": key repeated"));
                    keys << m->getKey();
                }
                QVERIFY2(cTypeBytes(m->getCType()) > 0, qPrintable(where + ": C type"));
                if (m->getKind() == StructSetting::String) {
                    QVERIFY2(m->getIsArray() && m->getArrayLength() > 1, qPrintable(where));
                    continue;
                }
                if (m->getKind() == StructSetting::Bool) {
                    QVERIFY2(m->getSize() == QLatin1String("1") || cTypeBytes(m->getCType()) == 1,
                             qPrintable(where + ": a byte bool needs a one-byte C type"));
                    QCOMPARE(m->getBoolValue(), m->getDefaultBool());
                    continue;
                }
                QCOMPARE(int(m->getKind()), int(StructSetting::Num));
                QVERIFY2(!m->getIsArray(), qPrintable(where + ": num arrays are not sized alike"));
                if (m->getSize() != QLatin1String("auto")) {
                    QVERIFY2(m->getCType().startsWith(QLatin1String("unsigned")),
                             qPrintable(where + ": bit members are read without sign"));
                }
                // Every formula must have parsed into a tree and must refer only to names it can
                // resolve.
                for (Formula* f : m->getFormulas()) {
                    QVERIFY2(f->getRoot() != nullptr,
                             qPrintable(where + ": formula " + f->getFormulaText()));
                    QVERIFY2(f->getUnboundNames().isEmpty(),
                             qPrintable(where + ": unknown name in " + f->getFormulaText()));
                }
                // Scale: a plain positive decimal, as the image codec reads it.
                bool scaleOk = false;
                const double scale = m->getScale()->getFormulaText().trimmed().toDouble(&scaleOk);
                QVERIFY2(scaleOk && scale > 0, qPrintable(where + ": scale"));
                const double lo = eval(m->getMinimum());
                const double hi = eval(m->getMaximum());
                // The default is rounded to the member's decimals before the range check, and a
                // 1e-9 margin absorbs floating-point error at both ends.
                const double def = m->roundToDecimals(eval(m->getDefaultValue()));
                QVERIFY2(lo <= hi, qPrintable(where + ": minimum above maximum"));
                QVERIFY2(lo - 1e-9 <= def && def <= hi + 1e-9,
                         qPrintable(QStringLiteral("%1: default %2 outside %3..%4")
                                        .arg(where)
                                        .arg(def)
                                        .arg(lo)
                                        .arg(hi)));
                QVERIFY2(qAbs(m->getValue() - def) < 1e-9,
                         qPrintable(where + ": set-up value " + m->getValueString()));
                // The limits fit the C type once scaled.
                const double rawMax = std::floor(hi / scale + 0.5);
                const int bits = m->getSize() == QLatin1String("auto")
                                     ? 8 * cTypeBytes(m->getCType())
                                     : m->getSize().toInt();
                const bool isSigned = !m->getCType().startsWith(QLatin1String("unsigned"));
                // A signed member loses one bit to the sign. For example, 16 signed bits give a
                // maximum of 32767, and the minimum may go down to -32768.
                const double typeMax = std::pow(2.0, isSigned ? bits - 1 : bits) - 1;
                QVERIFY2(rawMax <= typeMax, qPrintable(where + ": maximum does not fit"));
                const double rawMin = std::floor(lo / scale + 0.5);
                QVERIFY2(rawMin >= (isSigned ? -typeMax - 1 : 0),
                         qPrintable(where + ": minimum does not fit"));
            }
        }
    }

    // Image sizes of every struct and the number of profiles the image holds.
    void flashSizesAndCapacity_data() { defaultsInsideLimits_data(); }

    // Every shipped file must give these sizes. The room left for profiles is 2048 − 32 − 40 − 4 −
    // 4 = 1968 without device structs, and 4 + 12 less, 1952, with them. A profile takes its
    // statistics plus the largest chemistry, 44 + 68 = 112. Both 1968 / 112 and 1952 / 112 round
    // down to 17.
    void flashSizesAndCapacity() {
        QFETCH(QString, file);
        Loaded l(file);
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        const QMap<QString, int> want = {
            {"Global settings", 32}, {"Global stats", 40}, {"Profile stats", 44},
            {"Page counter", 4},     {"Version", 4},       {"Hardware Version", 4},
            {"Barcode", 12},         {"Nickel", 68},       {"Lead", 56},
            {"Lithium", 60}};
        // want.value returns 0 for an unknown descriptive name, and flashSize never returns 0, so
        // an unexpected struct fails here.
        for (const StructSettings* s : allStructs(l.generator)) {
            QCOMPARE(flashSize(s), want.value(s->getDescriptiveName()));
        }
        const Generator& g = l.generator;
        int room = 2048 - flashSize(g.getGlobalSettings()) - flashSize(g.getGlobalStats()) -
                   flashSize(g.getVersionInfo()) - flashSize(g.getPageCounter());
        if (g.getHardwareVersion()) {
            room -= flashSize(g.getHardwareVersion());
        }
        if (g.getBarcode()) {
            room -= flashSize(g.getBarcode());
        }
        QCOMPARE(room, g.getHardwareVersion() ? 1952 : 1968);
        int largest = 0;
        for (const StructSettings* c : g.getChemistrySettings()) {
            largest = qMax(largest, flashSize(c));
        }
        const int perProfile = flashSize(g.getProfileStats()) + largest;
        QCOMPARE(perProfile, 112);
        QCOMPARE(room / perProfile, 17);
    }

    // The rows the editors, the device-settings panel and the statistics views show.
    void displayedRows() {
        // Only the master is checked here; the variant test checks that the variants differ from
        // it only in their maxima.
        Loaded l("master.vx");
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        const Generator& g = l.generator;

        // structSetting looks a struct up by its descriptive name and may return null, hence the
        // check below.
        StructSettings* lithium = g.structSetting("Lithium");
        StructSettings* nickel = g.structSetting("Nickel");
        StructSettings* lead = g.structSetting("Lead");
        QVERIFY(lithium && nickel && lead);
        QCOMPARE(displayed(lithium, true), QStringList({"Full Voltage", "Bulk Current"}));
        QCOMPARE(displayed(lithium, false),
                 QStringList({"Min Starting Voltage", "Start Current", "Bulk Start Voltage",
                              "Charge Complete Current"}));
        QCOMPARE(displayed(nickel, true),
                 QStringList({"Nominal Voltage", "Bulk Current", "Thermistor Reqd?"}));
        QCOMPARE(displayed(nickel, false),
                 QStringList({"Slow Start Current", "Bulk Start Voltage", "-Delta V Termination",
                              "Max Temp Termination", "dT/dt Termination", "Top-up Current",
                              "Top-up Time", "Max Voltage"}));
        QCOMPARE(displayed(lead, true), QStringList({"Full Voltage", "Bulk Current"}));
        QCOMPARE(displayed(lead, false),
                 QStringList({"Start Current", "Float Voltage", "Charge Complete Current"}));
        // title and description must stay the first two ordered members, which is why displayed()
        // and the tooltip test skip them by name.
        for (StructSettings* c : g.getChemistrySettings()) {
            // The name grid takes the first two displayed members.
            const QList<StructSetting*> ordered = c->getOrderedSettings();
            QVERIFY(ordered.size() >= 2);
            QCOMPARE(ordered.at(0)->getName(), QStringLiteral("title"));
            QCOMPARE(ordered.at(0)->getKey(), QStringLiteral("title"));
            QCOMPARE(ordered.at(0)->getArrayLength(), 12);
            QCOMPARE(ordered.at(0)->getDefaultText(), c->getDescriptiveName());
            QCOMPARE(ordered.at(1)->getName(), QStringLiteral("description"));
            QCOMPARE(ordered.at(1)->getKey(), QStringLiteral("subtitle"));
            QCOMPARE(ordered.at(1)->getArrayLength(), 14);
            QCOMPARE(ordered.at(1)->getDefaultText(), QStringLiteral("Custom"));
            // Marks and numbers the profile list, the import and the files rely on.
            for (const char* member :
                 {"active", "defaultprofile", "modifiable", "scheduled_for_deletion"}) {
                // Each of the four flags must be a one-bit bool keyed by its own name.
                StructSetting* m = c->getSetting(member);
                QVERIFY2(m && m->getKind() == StructSetting::Bool, member);
                QCOMPARE(m->getKey(), QString::fromLatin1(member));
                QCOMPARE(m->getSize(), QStringLiteral("1"));
            }
            // profile_id must be a basic member with a maximum of 255 in every chemistry.
            StructSetting* id = c->getSetting("profile_id");
            QVERIFY(id && id->isBasic());
            QCOMPARE(id->getKey(), QStringLiteral("profile_id"));
            QCOMPARE(eval(id->getMaximum()), 255.0);
        }
        StructSetting* thermistor = nickel->getSetting("external_thermistor");
        QVERIFY(thermistor && thermistor->getKind() == StructSetting::Bool);
        QCOMPARE(thermistor->getCType(), QStringLiteral("unsigned char"));
        QVERIFY(nickel->getSetting("max_T") && nickel->getSetting("dTdt"));

        // Device settings panel: six rows, with the master defaults and ranges.
        StructSettings* gs = g.getGlobalSettings();
        QCOMPARE(displayedAll(gs),
                 QStringList({"Brightness", "Rotate Display", "Screensaver Delay", "Longpress Time",
                              "Cable Resistance", "Current Tare Period"}));
        QCOMPARE(gs->getOrderedSettings().at(0)->getName(), QStringLiteral("brightness"));
        QCOMPARE(gs->getOrderedSettings().at(1)->getName(), QStringLiteral("flip_display"));
        struct Row {
            const char* name;
            double lo, hi, def;
            int decimals;
        };
        // Each row gives the minimum, maximum, set-up value and decimals from the master. "Rotate
        // Display" (flip_display) is a bool and has no numeric row; it is checked below to be
        // false.
        const Row rows[] = {{"brightness", 0, 9, 5, 0},
                            {"screensaver_delay_m", 0, 240, 2, 0},
                            {"longpress_time_cs", 0.04, 2, 0.8, 2},
                            {"cable_resistance_mohm", 0, 0.999, 0.087, 3},
                            {"current_tare_period_m", 0, 255, 30, 0}};
        for (const Row& r : rows) {
            StructSetting* m = gs->getSetting(r.name);
            QVERIFY2(m, r.name);
            QCOMPARE(eval(m->getMinimum()), r.lo);
            QCOMPARE(eval(m->getMaximum()), r.hi);
            QCOMPARE(m->getValue(), r.def);
            QCOMPARE(eval(m->getDecimals()), double(r.decimals));
        }
        QCOMPARE(gs->getSetting("flip_display")->getBoolValue(), false);
        QCOMPARE(gs->getSetting("screensaver_delay_m")->getKey(),
                 QStringLiteral("screensaver_delay"));

        // Lifetime statistics (read-only advanced grid) and a profile's statistics.
        QCOMPARE(displayed(g.getGlobalStats(), false),
                 QStringList({"Total Charging Time", "Power On Time", "Charge Cycles",
                              "Total Amp Hours", "Total Watt Hours"}));
        // The ordered statistics are four stored totals followed by three "calculated" averages.
        // The third ordered row is shown in hours with two decimals.
        const QList<StructSetting*> stats = g.getProfileStats()->getOrderedSettings();
        QStringList statKeys;
        for (const StructSetting* m : stats) {
            statKeys << (m->getKey() == QLatin1String("calculated") ? "avg" : "total");
        }
        QCOMPARE(statKeys, QStringList({"total", "total", "total", "total", "avg", "avg", "avg"}));
        QCOMPARE(stats.at(2)->getUnit(), QStringLiteral("h"));
        QCOMPARE(eval(stats.at(2)->getDecimals()), 2.0);
        // Stored statistics are basic (filled without enabling them); the averages are
        // advanced, so that they follow their formulas.
        for (const StructSetting* m : g.getProfileStats()->getSettings()) {
            QVERIFY2(m->isBasic() == (m->getKey() != QLatin1String("calculated")),
                     qPrintable(m->getName()));
        }
        QVERIFY(g.getProfileStats()->getSetting("profile_id"));
        QCOMPARE(g.getVersionInfo()->getSetting("version")->getCType(),
                 QStringLiteral("unsigned char"));
        QCOMPARE(g.getHardwareVersion()->getSetting("version")->getCType(),
                 QStringLiteral("unsigned char"));
        StructSetting* barcode = g.getBarcode()->getSetting("barcode");
        QVERIFY(barcode);
        QCOMPARE(barcode->getArrayLength(), 5);
        QCOMPARE(barcode->getKey(), QStringLiteral("not displayed"));
        QCOMPARE(barcode->getDefaultText(), QStringLiteral("00000"));
    }

    // The advanced Lithium settings follow the basic ones: with the full voltage at 42 and
    // the other settings at their defaults, the profile holds the values of the reference
    // element in resources/definitions/README.md.
    void lithiumAdvancedFollowBasics() {
        // Setting full_V on the Lithium profile recomputes its advanced members. The expected
        // values are half and 0.7 times full_V: 42 gives 21 and 29.4, and back at 29.4 they give
        // 14.7 and 20.58. bulk_I stays at 4 and the flags stay at their defaults.
        Loaded l("master.vx");
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        ProfileSettings profile;
        QVERIFY(profile.initialize("Lithium", &l.generator));
        StructSettings* s = profile.getSettings();
        QVERIFY(s->getSetting("full_V")->setValue(42.0));
        const QList<QPair<QString, QString>> want = {
            {"profile_id", "0"},       {"chemistry", "0"},
            {"active", "true"},        {"defaultprofile", "false"},
            {"modifiable", "true"},    {"scheduled_for_deletion", "false"},
            {"extraneous1", "0"},      {"title", "Lithium"},
            {"description", "Custom"}, {"min_start_V", "21"},
            {"start_I", "0.2"},        {"bulk_start_V", "29.4"},
            {"bulk_I", "4"},           {"full_V", "42"},
            {"complete_I", "0.15"}};
        for (const auto& w : want) {
            StructSetting* m = s->getSetting(w.first);
            QVERIFY2(m, qPrintable(w.first));
            QCOMPARE(m->getValueString(), w.second);
        }
        // Back to the default full voltage, the derived values follow.
        QVERIFY(s->getSetting("full_V")->setValue(29.4));
        QCOMPARE(s->getSetting("min_start_V")->getValueString(), QStringLiteral("14.7"));
        QCOMPARE(s->getSetting("bulk_start_V")->getValueString(), QStringLiteral("20.58"));
    }

    // After a device read, the version and hardware-version values pick the strict file
    // from the working directory, whose limits then tell the voltage class; a disconnect
    // goes back to the master.
    void strictFileFromDeviceVersions_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("hardwareVersion");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("voltage");
        QTest::newRow("first 48 V generation") << 1 << 2 << "48V_FSv1.vx" << 48;
        QTest::newRow("48 V, hardware 1") << 2 << 1 << "48V_FSv2.vx" << 48;
        QTest::newRow("48 V, hardware 4") << 0 << 4 << "48V_FSv2.vx" << 48;
        QTest::newRow("24 V") << 2 << 2 << "24V_rev7.vx" << 24;
        QTest::newRow("72 V") << 2 << 5 << "72V_rev7.vx" << 72;
    }

    // The five definition files are copied into a temporary working directory, and loadVXFile and
    // chooseNewVXFile are given bare file names. Setting both version values and marking both
    // structs as read lets strictVXFileName pick the row's file. chooseNewVXFile then emits
    // strictVXFileLoaded once, and loadMasterVXFile goes back to the master at 48 V.
    void strictFileFromDeviceVersions() {
        QFETCH(int, version);
        QFETCH(int, hardwareVersion);
        QFETCH(QString, file);
        QFETCH(int, voltage);
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.isValid());
        for (const char* f : kDefinitionFiles) {
            QVERIFY(dir.writeFile(f, TestSupport::readAll(definitionPath(f))));
        }
        Generator g;
        QVERIFY2(g.loadVXFile("master.vx"), qPrintable(g.getLastError()));
        QVERIFY(g.getVersionInfo()->getSetting("version")->setValue(double(version)));
        QVERIFY(g.getHardwareVersion()->getSetting("version")->setValue(double(hardwareVersion)));
        g.setVersionStructsRead(true, true);  // as a device image's import does
        QCOMPARE(g.strictVXFileName(), file);
        QSignalSpy strict(&g, SIGNAL(strictVXFileLoaded()));
        g.chooseNewVXFile();
        QCOMPARE(strict.count(), 1);
        QVERIFY2(g.getLastError().isEmpty(), qPrintable(g.getLastError()));
        QVERIFY(!g.isMasterLoaded());
        QCOMPARE(g.getHardwareVoltage(), voltage);
        // Only 48V_FSv1 lacks the hardware-version struct, so only after loading it is
        // getHardwareVersion() null.
        QCOMPARE(g.getHardwareVersion() == nullptr, file == QLatin1String("48V_FSv1.vx"));
        QSignalSpy master(&g, SIGNAL(masterVXFileLoaded()));
        g.loadMasterVXFile();
        QCOMPARE(master.count(), 1);
        QVERIFY(g.isMasterLoaded());
        QCOMPARE(g.getHardwareVoltage(), 48);
    }

    // A profile's statistics: the averages are 0 while nothing was charged and follow the
    // totals they are made from.
    void statisticsAverages() {
        // Each average is its total divided by charge_count: 1234 / 8 = 154.25, shown as 154.3;
        // 25.6 / 8 = 3.2; 7.5 / 8 = 0.9375, shown as 0.94.
        Loaded l("master.vx");
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        ProfileChemistry stats;
        QVERIFY(stats.load("Profile stats", &l.generator));
        StructSettings* s = stats.getSettings();
        QCOMPARE(s->getSetting("avg_Wh")->getValueString(), QStringLiteral("0"));
        QCOMPARE(s->getSetting("avg_Ah")->getValueString(), QStringLiteral("0"));
        QCOMPARE(s->getSetting("avg_charge_time")->getValueString(), QStringLiteral("0"));
        QVERIFY(s->getSetting("Wh")->setValue(1234.0));
        QVERIFY(s->getSetting("Ah")->setValue(25.6));
        QVERIFY(s->getSetting("charge_time")->setValue(7.5));
        QVERIFY(s->getSetting("charge_count")->setValue(8.0));
        QCOMPARE(s->getSetting("avg_Wh")->getValueString(), QStringLiteral("154.3"));
        QCOMPARE(s->getSetting("avg_Ah")->getValueString(), QStringLiteral("3.2"));
        QCOMPARE(s->getSetting("avg_charge_time")->getValueString(), QStringLiteral("0.94"));
    }

    // Tooltip sections 5, 9, 10 and 8; every tooltip names a member of its struct, every
    // displayed setting of the edited structs has one, and no text breaks the rich-text
    // labels it is shown in.
    void tooltips() {
        Loaded l("master.vx", true);
        QVERIFY2(l.ok, qPrintable(l.generator.getLastError()));
        QVERIFY2(l.generator.getLastError().isEmpty(), qPrintable(l.generator.getLastError()));
        const QMap<int, QMap<QString, QString>> tips = l.generator.getTooltips();
        // Tooltip sections are keyed by struct type number, the same numbers eachFile checks: 5
        // for global settings, 8 for Lithium, 9 for Nickel and 10 for Lead.
        QCOMPARE(tips.keys(), QList<int>({5, 8, 9, 10}));
        QMap<int, StructSettings*> byType = {{5, l.generator.getGlobalSettings()},
                                             {8, l.generator.structSetting("Lithium")},
                                             {9, l.generator.structSetting("Nickel")},
                                             {10, l.generator.structSetting("Lead")}};
        for (auto it = tips.begin(); it != tips.end(); ++it) {
            StructSettings* s = byType.value(it.key());
            QVERIFY(s);
            for (auto t = it.value().begin(); t != it.value().end(); ++t) {
                QVERIFY2(s->getSetting(t.key()),
                         qPrintable(QString::number(it.key()) + ": no member " + t.key()));
                // The rich-text labels would read a '<' or '&' as markup or an entity; the
                // 20-character floor rejects near-empty entries.
                QVERIFY2(t.value().size() > 20, qPrintable(t.key()));
                QVERIFY2(!t.value().contains('<') && !t.value().contains('&'), qPrintable(t.key()));
            }
            // The reverse check: every ordered member except title and description needs a
            // non-empty tooltip in its struct's section.
            for (const StructSetting* m : s->getOrderedSettings()) {
                if (m->getName() == QLatin1String("title") ||
                    m->getName() == QLatin1String("description")) {
                    continue;
                }
                QVERIFY2(
                    !it.value().value(m->getName()).isEmpty(),
                    qPrintable(QString::number(it.key()) + ": no tooltip for " + m->getName()));
            }
        }
    }
};

// The .moc include below is required because the Q_OBJECT class is declared in this .cpp file.
VANTOREL_TEST_MAIN(ShippedDefinitionsTest)
#include "test_shipped_definitions.moc"
