// Parsed elements becoming the device structs and numbered, limit-checked profiles.
#include <QtTest>

#include "tests/image/codecfixture.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"

using ImportProfiles::ParsedFSElement;

namespace {

using Values = QMap<QString, QString>;

// Allocates a new ParsedFSElement that holds the given map. The caller decides its lifetime: some
// tests wrap it in QScopedPointer or free it with qDeleteAll, and others pass it straight to
// importFSElements.
ParsedFSElement* element(const Values& values) {
    auto* e = new ParsedFSElement();
    e->setValues(values);
    return e;
}

// Builds the values of a Lithium element of type "8" with the given number, title and subtitle
// "Custom". The entries of more are inserted afterwards, so they replace base keys: lithium(3,
// "A", {{"title", "Z"}}) ends with title "Z".
Values lithium(int id, const QString& title, Values more = {}) {
    Values v{{"name", "Lithium"},
             {"type", "8"},
             {"profile_id", QString::number(id)},
             {"title", title},
             {"subtitle", "Custom"}};
    // Copying more after the base map lets a test override any base key, such as profile_id, and
    // add member keys like full_voltage.
    for (auto it = more.begin(); it != more.end(); ++it) {
        v.insert(it.key(), it.value());
    }
    return v;
}

// Returns a member of a profile's settings struct as its display string. member must name an
// existing setting, because the getSetting result is dereferenced without a check.
QString value(const ProfileSettings* p, const QString& member) {
    return p->getSettings()->getSetting(member)->getValueString();
}

// The Page counter element. pageCounterRules shows that importFSElements throws the int 3 when no
// such element is in the list, so every import that should succeed includes it.
const Values pageCounter{{"name", "Page counter"}, {"type", "3"}, {"page_count", "1"}};

// The definition files loaded in turn by the table-driven tests. Each valuesThatHoldOnlyTogether
// case runs once per file, and laterInputsOfTheShippedFiles expects the same five pairs from every
// file.
const QStringList definitionFiles{"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx",
                                  "72V_rev7.vx"};

// "member=value" for each named member of s, in the order asked.
QStringList memberValues(const HParser::StructSettings* s, const QStringList& names) {
    QStringList out;
    for (const QString& n : names) {
        const HParser::StructSetting* m = s->getSetting(n);
        // A member the struct lacks shows as "<missing>" instead of crashing. The comparison with
        // the expected list then fails with readable output.
        out << n + "=" + (m ? m->getValueString() : QString("<missing>"));
    }
    return out;
}

// Keeps the text before the first '=' of each pair, so "full_V=34" gives "full_V". A string
// without '=' is kept whole.
QStringList memberNames(const QStringList& pairs) {
    QStringList names;
    for (const QString& p : pairs) {
        names << p.section('=', 0, 0);
    }
    return names;
}

// Pairs "member<later member" of the struct: members whose limits or default use a member
// that comes after them in the struct.
QStringList laterInputs(const HParser::StructSettings* s) {
    QStringList pairs;
    const QList<HParser::StructSetting*> members = s->getSettings();
    // Only forward pairs (j greater than i) are checked, so a member that uses an earlier member
    // is never reported. The match is made against the later member's display name, but the pair
    // is written with internal names. The contains check keeps each pair once.
    for (int i = 0; i < members.size(); ++i) {
        for (int j = i + 1; j < members.size(); ++j) {
            if (members.at(i)->getFormulaVariableNames().contains(
                    members.at(j)->getDisplayName()) &&
                !pairs.contains(members.at(i)->getName() + "<" + members.at(j)->getName())) {
                pairs << members.at(i)->getName() + "<" + members.at(j)->getName();
            }
        }
    }
    return pairs;
}

// The Lithium struct of the master file with the minimum starting voltage limited by the bulk
// start voltage, which itself waits for the full voltage: a chain through two later members.
QByteArray chainedLithium(QByteArray vx) {
    // Edits the text of master.vx in memory. It returns an empty array when either expected line
    // is absent, so the caller's isEmpty check fails instead of the test running on unchanged
    // definitions.
    const QByteArray minStart = "num, auto, 0, full_V, *0.01, 2, \"Min Starting Voltage\"";
    const QByteArray bulkStart = "num, auto, min_start_V, full_V, *0.01, 2, \"Bulk Start Voltage\"";
    if (!vx.contains(minStart) || !vx.contains(bulkStart)) {
        return QByteArray();
    }
    // The minimum starting voltage's fourth field becomes bulk_start_V instead of full_V. The bulk
    // start voltage's third field, which used min_start_V, becomes 0, so the two members no longer
    // refer to each other and the dependence runs in one direction only.
    vx.replace(minStart, "num, auto, 0, bulk_start_V, *0.01, 2, \"Min Starting Voltage\"");
    vx.replace(bulkStart, "num, auto, 0, full_V, *0.01, 2, \"Bulk Start Voltage\"");
    return vx;
}

}  // namespace

// Each slot builds its own CodecFixture and checks ok() before it uses the fixture's importer and
// generator, so no state carries over between slots.
class ImportProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void sortingIntoStructsAndLists() {
        CodecFixture f;
        QVERIFY(f.ok());
        // Elements are sorted by kind. Chemistry elements go to the profile list and Profile stats
        // to the stats list. Global settings, Global stats and Barcode are applied to the
        // generator's structs. The type-99 element reaches none of the lists checked below.
        f.importer().importFSElements(
            {element(lithium(3, "A")),
             element({{"name", "Lead"}, {"type", "10"}, {"profile_id", "4"}, {"title", "L"}}),
             element(lithium(3, "B")),
             element({{"name", "Profile stats"}, {"type", "7"}, {"profile_id", "3"}}),
             element({{"name", "Global settings"}, {"type", "5"}, {"brightness", "7"}}),
             element({{"name", "Global stats"}, {"type", "6"}, {"charge_cycles", "12"}}),
             element({{"name", "Barcode"}, {"type", "17"}, {"not_displayed", "12345"}}),
             element({{"name", "Something else"}, {"type", "99"}}), element(pageCounter)});
        const QList<ParsedFSElement*> chem = f.importer().getProfileElements();
        // Both Lithium elements carry number 3, so they share one slot. "B" takes the position "A"
        // held, and Lead follows, which gives two entries and not three.
        QCOMPARE(chem.size(), 2);
        // The later element of a number replaces the earlier one at its position.
        QCOMPARE(chem.at(0)->getValues().value("title"), QString("B"));
        QCOMPARE(chem.at(1)->getValues().value("name"), QString("Lead"));
        QCOMPARE(f.importer().getStatsElements().size(), 1);
        HParser::Generator& g = f.generator();
        QCOMPARE(g.getGlobalSettings()->getSetting("brightness")->getValueString(), QString("7"));
        QCOMPARE(g.getGlobalStats()->getSetting("charge_cycles")->getValueString(), QString("12"));
        // Reading a Global stats element also sets the generator's read flag.
        QVERIFY(g.isGlobalStatsRead());
        // The element key "not_displayed" feeds the Barcode member "barcode".
        QCOMPARE(g.getBarcode()->getSetting("barcode")->getValueString(), QString("12345"));
    }

    void pageCounterRules() {
        CodecFixture f;
        QVERIFY(f.ok());
        f.importer().importFSElements({element(pageCounter)});
        // The page counter alone is accepted but adds nothing to either list.
        QVERIFY(f.importer().getProfileElements().isEmpty());
        QVERIFY(f.importer().getStatsElements().isEmpty());

        // Clearing the collected elements keeps the first import from counting toward the next
        // checks.
        f.importer().clearElements();
        int code = -1;
        // This list has no page counter. The expected int 3 is thrown only after the other
        // elements were handled, as the next two checks show.
        try {
            f.importer().importFSElements(
                {element({{"name", "Global settings"}, {"type", "5"}, {"brightness", "8"}}),
                 element(lithium(0, "X"))});
        } catch (int c) {
            code = c;
        }
        QCOMPARE(code, 3);
        // Everything before the end was applied and collected.
        QCOMPARE(f.generator().getGlobalSettings()->getSetting("brightness")->getValueString(),
                 QString("8"));
        QCOMPARE(f.importer().getProfileElements().size(), 1);

        f.importer().clearElements();
        code = -1;
        try {
            // An empty list also lacks a page counter, so it is refused with the same code.
            f.importer().importFSElements({});
        } catch (int c) {
            code = c;
        }
        QCOMPARE(code, 3);
    }

    void valuesOfAProfile() {
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<ParsedFSElement> noTitle(
            element({{"name", "Lithium"}, {"profile_id", "0"}, {"subtitle", "S"}}));
        QScopedPointer<ParsedFSElement> longTitle(
            element(lithium(1, "A title much longer than twelve", {{"bulk_current", "5.5"}})));
        QScopedPointer<ParsedFSElement> unknown(element({{"name", "Plutonium"}}));
        // buildProfileList takes profile elements, stats elements and the numbers already in use.
        // The unknown chemistry "Plutonium" is dropped, which leaves two profiles in input order.
        const QList<ProfileSettings*> profiles = f.importer().buildProfileList(
            {noTitle.data(), longTitle.data(), unknown.data()}, {}, {});
        QCOMPARE(profiles.size(), 2);
        // With no title key the title is empty, and members the element omits keep their
        // definition defaults, such as full_V at 29.4.
        QCOMPARE(value(profiles.at(0), "title"), QString());
        QCOMPARE(value(profiles.at(0), "full_V"), QString("29.4"));  // its default
        // A title of more than twelve characters is expected to come through whole.
        QCOMPARE(value(profiles.at(1), "title"), QString("A title much longer than twelve"));
        // The element key bulk_current sets the member bulk_I.
        QCOMPARE(value(profiles.at(1), "bulk_I"), QString("5.5"));
        qDeleteAll(profiles);
    }

    // Only a chemistry struct makes a profile: an element naming one of the single structs
    // is skipped like an unknown chemistry, whichever reader made it.
    void singleStructsMakeNoProfiles_data() {
        QTest::addColumn<QString>("name");
        for (const char* name : {"Version", "Global settings", "Global stats", "Profile stats",
                                 "Page counter", "Hardware Version", "Barcode"}) {
            QTest::newRow(name) << QString(name);
        }
    }
    void singleStructsMakeNoProfiles() {
        QFETCH(QString, name);
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<ParsedFSElement> single(
            element({{"name", name}, {"profile_id", "1"}, {"title", "Not a profile"}}));
        QScopedPointer<ParsedFSElement> real(element(lithium(2, "Real")));
        // No answer is queued here, so the test expects the build to finish without a message box
        // that needs one.
        TestSupport::ModalBoxRecorder boxes;
        const QList<ProfileSettings*> profiles =
            f.importer().buildProfileList({single.data(), real.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(profiles.at(0)->getChemistryName(), QString("Lithium"));
        QCOMPARE(value(profiles.at(0), "title"), QString("Real"));
        qDeleteAll(profiles);
    }

    // A device image that holds every single struct more than once: the later ones win, one
    // profile comes out, and the image written from it holds each single struct once.
    void repeatedSingleStructsInAnImage() {
        CodecFixture f;
        QVERIFY(f.ok());
        TestSupport::ModalBoxRecorder boxes;
        // The test expects -1 from importImage for this image, and the image selects the
        // 48V_FSv2.vx definitions.
        QCOMPARE(f.importImage(CodecFixture::fixturePath("repeated_single_structs.hex")), -1);
        QCOMPARE(f.generator().getVXFilePath(), QString("48V_FSv2.vx"));
        const QList<ProfileSettings*> profiles = f.takeProfiles();
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(value(profiles.at(0), "title"), QString("Only one"));
        // The repeated Profile stats attach to the single profile.
        QVERIFY(profiles.at(0)->getProfileStats() != nullptr);
        HParser::Generator& g = f.generator();
        QCOMPARE(g.getGlobalSettings()->getSetting("brightness")->getValueString(), QString("9"));
        QCOMPARE(g.getPageCounter()->getSetting("count")->getValueString(), QString("5"));
        QCOMPARE(g.getGlobalStats()->getSetting("charge_cycles")->getValueString(),
                 QString("4321"));
        QCOMPARE(g.getBarcode()->getSetting("barcode")->getValueString(), QString("B2-00"));

        // Writes the image from the taken profiles, then reads it back from the generator's
        // profile start address to list the structs it holds.
        QVERIFY(f.writeImage(f.dir().filePath("out.hex"), profiles));
        HEXGeneratorParser::ReadFromHEX reader;
        QVERIFY(reader.readHEXFile(f.dir().filePath("out.hex"), g.getProfileStartAddress()));
        const QList<ParsedFSElement*> elements = reader.parseFSElements(&g);
        QStringList names;
        for (const ParsedFSElement* e : elements) {
            names << e->getValues().value("name");
        }
        qDeleteAll(elements);
        // Each single struct appears once, in this order, with the one Lithium profile between
        // Profile stats and Global stats.
        QCOMPARE(names, QStringList({"Page counter", "Version", "Global settings", "Profile stats",
                                     "Lithium", "Global stats", "Hardware Version", "Barcode"}));
        qDeleteAll(profiles);
    }

    void numbering_data() {
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QList<int>>("usedIds");
        QTest::addColumn<QList<int>>("numbers");
        // The tables use 255 for an element with no number. Such elements take the lowest free
        // numbers in order: with nothing in use they get 0 and 1, and with 0 and 2 in use they get
        // 1 and 3.
        QTest::newRow("no numbers yet") << QList<int>{255, 255} << QList<int>{} << QList<int>{0, 1};
        QTest::newRow("around numbers in use")
            << QList<int>{255, 255} << QList<int>{0, 2} << QList<int>{1, 3};
        // Number 2 is already in use, so that element moves to the lowest free number, 0. The 7 is
        // free and is kept.
        QTest::newRow("a taken number moves")
            << QList<int>{2, 7} << QList<int>{2} << QList<int>{0, 7};
        QList<int> all;
        for (int i = 0; i < 255; ++i) {
            all.append(i);
        }
        // With 0 to 254 all in use, no free number is left and the profile keeps 255.
        QTest::newRow("every number taken") << QList<int>{255} << all << QList<int>{255};
    }
    void numbering() {
        QFETCH(QList<int>, ids);
        QFETCH(QList<int>, usedIds);
        QFETCH(QList<int>, numbers);
        CodecFixture f;
        QVERIFY(f.ok());
        QList<ParsedFSElement*> elements;
        for (int id : ids) {
            elements.append(element(lithium(id, "P")));
        }
        const QList<ProfileSettings*> profiles =
            f.importer().buildProfileList(elements, {}, usedIds);
        QList<int> got;
        for (ProfileSettings* p : profiles) {
            got.append(value(p, "profile_id").toInt());
        }
        QCOMPARE(got, numbers);
        qDeleteAll(profiles);
        // The elements were never handed over, so the test frees them itself as well as the
        // profiles.
        qDeleteAll(elements);
    }

    void statisticsAreLinkedByNumber() {
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<ParsedFSElement> profile(element(lithium(255, "P")));
        QScopedPointer<ParsedFSElement> other(element(lithium(4, "Q")));
        QScopedPointer<ParsedFSElement> stats(element({{"name", "Profile stats"},
                                                       {"profile_id", "4"},
                                                       {"watt_hours", "4294967295"},
                                                       {"charge_cycles", "5"}}));
        const QList<ProfileSettings*> profiles =
            f.importer().buildProfileList({profile.data(), other.data()}, {stats.data()}, {});
        QCOMPARE(profiles.size(), 2);
        QVERIFY(profiles.at(0)->getProfileStats() == nullptr);
        QVERIFY(profiles.at(1)->getProfileStats() != nullptr);
        HParser::StructSettings* s = profiles.at(1)->getProfileStats()->getSettings();
        // The element key watt_hours feeds the member Wh. 4294967295, the largest 32-bit unsigned
        // value, comes through unchanged as text.
        QCOMPARE(s->getSetting("Wh")->getValueString(), QString("4294967295"));
        // The average follows from its formula, not from the element.
        QCOMPARE(s->getSetting("avg_Wh")->getValue(), std::floor(4294967295.0 / 5 * 10 + 0.5) / 10);
        // A profile without a number got one; its statistics keep theirs.
        QCOMPARE(value(profiles.at(0), "profile_id"), QString("0"));
        qDeleteAll(profiles);
    }

    void profilesOutsideTheLimitsAreRefused() {
        CodecFixture f;
        QVERIFY(f.ok());
        // A full voltage of 70 is above the member's maximum, and 63 sits exactly on it. The
        // refusal message lists only "Hot".
        QScopedPointer<ParsedFSElement> bad(element(lithium(0, "Hot", {{"full_voltage", "70"}})));
        QScopedPointer<ParsedFSElement> good(element(lithium(1, "Fine")));
        QScopedPointer<ParsedFSElement> onMaximum(
            element(lithium(2, "Edge", {{"full_voltage", "63"}})));
        TestSupport::ModalBoxRecorder boxes;
        // One Ok answer is queued for the single refusal box. allAnswered and the seen count check
        // that exactly one box appeared.
        boxes.answer(QMessageBox::Ok);
        const QList<ProfileSettings*> profiles =
            f.importer().buildProfileList({bad.data(), good.data(), onMaximum.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Incompatible Profiles"));
        // The message names each refused profile as title, " - ", subtitle.
        QCOMPARE(boxes.seen().at(0).text,
                 QString("The following profiles aren't compatible with the 48V Vantorel's "
                         "hardware limits. \n\nHot - Custom\n\nThey can not be imported."));
        // The refused profile is left out, and the others keep their input order: Fine, then Edge.
        QCOMPARE(profiles.size(), 2);
        QCOMPARE(value(profiles.at(0), "title"), QString("Fine"));
        qDeleteAll(profiles);
    }

    // Values that hold only together: a member whose limit uses a member after it in the
    // struct, with a value that only the later member's value allows. Read in, each keeps
    // exactly its value, whatever order the struct lists them in.
    void valuesThatHoldOnlyTogether_data() {
        QTest::addColumn<QString>("definitions");
        QTest::addColumn<QString>("structName");
        // The values and keys lists pair up by index: keys.at(i) is the element key that sets the
        // member in values.at(i).
        QTest::addColumn<QStringList>("values");  // member=value, in no particular order
        QTest::addColumn<QStringList>("keys");    // the element key of each member
        struct Case {
            const char* name;
            const char* structName;
            QStringList values;
            QStringList keys;
        };
        // In each case a member's limit depends on a member listed after it. For example, long
        // press 0.03 is allowed only because short press is 0.01 and not its default.
        const QList<Case> cases{
            {"long press above twice the default short press",
             "Global settings",
             {"longpress_time_cs=0.03", "shortpress_time_cs=0.01"},
             {"longpress_time", "shortpress_time"}},
            {"Lead start current above the default bulk current",
             "Lead",
             {"start_I=4.5", "bulk_I=5"},
             {"start_current", "bulk_current"}},
            {"Lithium minimum starting voltage above the default full voltage",
             "Lithium",
             {"min_start_V=30", "full_V=34"},
             {"min_starting_voltage", "full_voltage"}},
            {"Lithium start current above the default bulk current",
             "Lithium",
             {"start_I=4.5", "bulk_I=5"},
             {"start_current", "bulk_current"}},
            {"Lithium bulk start voltage above the default full voltage",
             "Lithium",
             {"bulk_start_V=32", "full_V=34"},
             {"bulk_start_voltage", "full_voltage"}},
            {"every Lithium member at once",
             "Lithium",
             {"min_start_V=30", "start_I=4.5", "bulk_start_V=32", "bulk_I=5", "full_V=34"},
             {"min_starting_voltage", "start_current", "bulk_start_voltage", "bulk_current",
              "full_voltage"}},
        };
        // Each of the six cases runs against each of the five files, which gives 30 rows named
        // after the file and the case.
        for (const QString& file : definitionFiles) {
            for (const Case& c : cases) {
                QTest::newRow(qPrintable(file + ": " + c.name))
                    << file << QString(c.structName) << c.values << c.keys;
            }
        }
    }
    void valuesThatHoldOnlyTogether() {
        QFETCH(QString, definitions);
        QFETCH(QString, structName);
        QFETCH(QStringList, values);
        QFETCH(QStringList, keys);
        CodecFixture f;
        QVERIFY(f.ok());
        QVERIFY2(f.generator().loadVXFile(definitions), qPrintable(f.generator().getLastError()));
        Values v{{"name", structName}};
        for (int i = 0; i < values.size(); ++i) {
            // section('=', 1) keeps everything after the first '=', so "start_I=4.5" stores "4.5"
            // under start_current.
            v.insert(keys.at(i), values.at(i).section('=', 1));
        }
        const QStringList names = memberNames(values);

        // Global settings make no profile, so the element is applied straight to the generator's
        // struct. After a reset, the copy made by toStructSettings is checked as well.
        if (structName == "Global settings") {
            HParser::StructSettings* g = f.generator().getGlobalSettings();
            QScopedPointer<ParsedFSElement> e(element(v));
            // applyElementToStruct returns 0 when it applies the element.
            QCOMPARE(f.importer().applyElementToStruct(e.data(), g), 0);
            // memberValues returns the names in the order asked, which is the order of values, so
            // the lists compare directly.
            QCOMPARE(memberValues(g, names), values);
            // The copy the device check makes of an element, from the generator's values.
            g->resetToDefaults();
            QScopedPointer<HParser::StructSettings> copy(e->toStructSettings(&f.generator()));
            QVERIFY(copy);
            QCOMPARE(memberValues(copy.data(), names), values);
            return;
        }
        // Chemistry structs go through buildProfileList, which needs a profile number. 0 is free
        // here because no numbers are in use.
        v.insert("profile_id", "0");
        QScopedPointer<ParsedFSElement> e(element(v));
        TestSupport::ModalBoxRecorder boxes;
        const QList<ProfileSettings*> profiles = f.importer().buildProfileList({e.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(memberValues(profiles.at(0)->getSettings(), names), values);
        qDeleteAll(profiles);
    }

    // The table above names every member of the shipped files whose limits or default use a
    // later member.
    void laterInputsOfTheShippedFiles() {
        for (const QString& file : definitionFiles) {
            CodecFixture f;
            QVERIFY(f.ok());
            QVERIFY2(f.generator().loadVXFile(file), qPrintable(f.generator().getLastError()));
            QStringList found;
            // Global settings are checked first, then the chemistry structs in the generator's
            // order, which fixes the order of the expected list.
            QList<HParser::StructSettings*> structs{f.generator().getGlobalSettings()};
            structs += f.generator().getChemistrySettings();
            for (const HParser::StructSettings* s : structs) {
                for (const QString& p : laterInputs(s)) {
                    found << s->getDescriptiveName() + ": " + p;
                }
            }
            // The list must match exactly. A file that gains or loses a member whose limits or
            // default use a later member fails here until the table of valuesThatHoldOnlyTogether
            // is updated.
            QCOMPARE(found,
                     (QStringList{"Global settings: longpress_time_cs<shortpress_time_cs",
                                  "Lead: start_I<bulk_I", "Lithium: min_start_V<full_V",
                                  "Lithium: start_I<bulk_I", "Lithium: bulk_start_V<full_V"}));
        }
    }

    // A charger holding the device settings and two profiles whose values hold only together
    // reads in with exactly those values, and the image written from them is the one read.
    void chargerWithValuesThatHoldOnlyTogether() {
        CodecFixture f;
        QVERIFY(f.ok());
        TestSupport::ModalBoxRecorder boxes;
        QCOMPARE(f.importImage(CodecFixture::fixturePath("quick_presses.hex")), -1);
        QCOMPARE(f.generator().getVXFilePath(), QString("48V_FSv2.vx"));
        const QList<ProfileSettings*> profiles = f.takeProfiles();
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(memberValues(f.generator().getGlobalSettings(),
                              {"longpress_time_cs", "shortpress_time_cs"}),
                 (QStringList{"longpress_time_cs=0.03", "shortpress_time_cs=0.01"}));
        QCOMPARE(profiles.size(), 2);
        // The first profile holds the start and bulk current pair, and the second holds all five
        // Lithium members whose limits wait for later ones.
        QCOMPARE(memberValues(profiles.at(0)->getSettings(), {"start_I", "bulk_I"}),
                 (QStringList{"start_I=4.5", "bulk_I=5"}));
        QCOMPARE(memberValues(profiles.at(1)->getSettings(),
                              {"min_start_V", "start_I", "bulk_start_V", "bulk_I", "full_V"}),
                 (QStringList{"min_start_V=30", "start_I=4.5", "bulk_start_V=32", "bulk_I=5",
                              "full_V=34"}));

        // The written image must equal the fixture byte for byte, so the values read in must
        // reproduce it unchanged.
        QVERIFY(f.writeImage("out.hex", profiles));
        QCOMPARE(f.dir().readFile("out.hex"),
                 TestSupport::readAll(CodecFixture::fixturePath("quick_presses.hex")));
        qDeleteAll(profiles);
    }

    // Limits that wait for a chain of later members: the minimum starting voltage waits for
    // the bulk start voltage, which waits for the full voltage. Values that hold together
    // are kept; a value outside the limits the other values give is still refused.
    void chainOfLaterMembers_data() {
        QTest::addColumn<QString>("minStart");
        QTest::addColumn<bool>("refused");
        // With bulk start at 32 and full at 34, the minimum starting voltage's final maximum is
        // 32: 30 lies inside it, 32 on it and 32.5 above it.
        QTest::newRow("inside the final limits") << "30" << false;
        QTest::newRow("on the final maximum") << "32" << false;
        QTest::newRow("above the final maximum") << "32.5" << true;
    }
    void chainOfLaterMembers() {
        QFETCH(QString, minStart);
        QFETCH(bool, refused);
        CodecFixture f;
        QVERIFY(f.ok());
        // An empty result means master.vx lacks one of the lines chainedLithium rewrites, and the
        // next check fails.
        const QByteArray vx = chainedLithium(f.dir().readFile("master.vx"));
        QVERIFY(!vx.isEmpty());
        QVERIFY(f.dir().writeFile("chained.vx", vx));
        QVERIFY2(f.generator().loadVXFile("chained.vx"), qPrintable(f.generator().getLastError()));
        QScopedPointer<ParsedFSElement> e(element(lithium(0, "Chain",
                                                          {{"min_starting_voltage", minStart},
                                                           {"bulk_start_voltage", "32"},
                                                           {"full_voltage", "34"}})));
        TestSupport::ModalBoxRecorder boxes;
        // An answer is queued only when a refusal box is expected. Otherwise a box with no answer
        // queued would fail allAnswered.
        if (refused) {
            boxes.answer(QMessageBox::Ok);
        }
        const QList<ProfileSettings*> profiles = f.importer().buildProfileList({e.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        if (refused) {
            QCOMPARE(boxes.seen().size(), 1);
            QVERIFY(boxes.seen().at(0).text.contains("Chain - Custom"));
            // A refused profile yields no list entry at all.
            QVERIFY(profiles.isEmpty());
            return;
        }
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(
            memberValues(profiles.at(0)->getSettings(), {"min_start_V", "bulk_start_V", "full_V"}),
            (QStringList{"min_start_V=" + minStart, "bulk_start_V=32", "full_V=34"}));
        qDeleteAll(profiles);
    }

    // A member the element leaves out takes its default from the element's values, also when
    // the default formula uses a member set after it: here the minimum starting voltage's
    // default is half the bulk start voltage, which waits for the full voltage.
    void missingMemberFollowsItsDefault() {
        CodecFixture f;
        QVERIFY(f.ok());
        QByteArray vx = chainedLithium(f.dir().readFile("master.vx"));
        // The default of the minimum starting voltage is rewritten to use bulk_start_V in place of
        // full_V.
        const QByteArray minDefault = "\"min_starting_voltage\", (full_V * 50) / 100,";
        QVERIFY(vx.contains(minDefault));
        vx.replace(minDefault, "\"min_starting_voltage\", (bulk_start_V * 50) / 100,");
        QVERIFY(f.dir().writeFile("chained.vx", vx));
        QVERIFY2(f.generator().loadVXFile("chained.vx"), qPrintable(f.generator().getLastError()));
        QScopedPointer<ParsedFSElement> e(
            element(lithium(0, "Half", {{"bulk_start_voltage", "32"}, {"full_voltage", "34"}})));
        TestSupport::ModalBoxRecorder boxes;
        const QList<ProfileSettings*> profiles = f.importer().buildProfileList({e.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // The element omits the minimum starting voltage, so its default comes from the element's
        // own values: (32 * 50) / 100 = 16. It uses bulk_start_V 32, not the definition default.
        QCOMPARE(profiles.size(), 1);
        QCOMPARE(
            memberValues(profiles.at(0)->getSettings(), {"min_start_V", "bulk_start_V", "full_V"}),
            (QStringList{"min_start_V=16", "bulk_start_V=32", "full_V=34"}));
        // A member filled from its default is still expected to be enabled.
        QVERIFY(profiles.at(0)->getSettings()->getSetting("min_start_V")->isEnabled());
        qDeleteAll(profiles);
    }

    // Which profiles are refused for values outside the limits: a value a limit cuts, be the
    // limit fixed or set by an earlier or a later member, and one that is no number; not one
    // whose cut value the member already held (a default that sits on the maximum).
    void refusedForValuesOutsideTheLimits_data() {
        QTest::addColumn<Values>("values");
        QTest::addColumn<bool>("defaultOnMaximum");
        QTest::addColumn<bool>("refused");
        // Each row's values go into lithium(0, "Edge", ...). Refused rows expect one box that
        // names "Edge - Custom", and the others expect one profile.
        QTest::newRow("above a fixed maximum") << Values{{"full_voltage", "70"}} << false << true;
        QTest::newRow("below a fixed minimum") << Values{{"bulk_current", "0.1"}} << false << true;
        QTest::newRow("above a maximum an earlier member sets")
            << Values{{"bulk_current", "2"}, {"charge_complete_current", "3"}} << false << true;
        QTest::newRow("above a maximum a later member sets")
            << Values{{"start_current", "3"}, {"bulk_current", "2"}} << false << true;
        QTest::newRow("not a number") << Values{{"full_voltage", "nan"}} << false << true;
        QTest::newRow("above a maximum the default sits on")
            << Values{{"full_voltage", "70"}} << true << false;
    }
    void refusedForValuesOutsideTheLimits() {
        QFETCH(Values, values);
        QFETCH(bool, defaultOnMaximum);
        QFETCH(bool, refused);
        CodecFixture f;
        QVERIFY(f.ok());
        if (defaultOnMaximum) {
            QByteArray vx = f.dir().readFile("master.vx");
            const QByteArray full = "\"full_voltage\", 29.4, 2, basic";
            QVERIFY(vx.contains(full));
            // The default of full_voltage becomes 63 in a copy of the definitions that only this
            // row loads.
            vx.replace(full, "\"full_voltage\", 63, 2, basic");
            QVERIFY(f.dir().writeFile("top.vx", vx));
            QVERIFY2(f.generator().loadVXFile("top.vx"), qPrintable(f.generator().getLastError()));
        }
        QScopedPointer<ParsedFSElement> e(element(lithium(0, "Edge", values)));
        TestSupport::ModalBoxRecorder boxes;
        if (refused) {
            boxes.answer(QMessageBox::Ok);
        }
        const QList<ProfileSettings*> profiles = f.importer().buildProfileList({e.data()}, {}, {});
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(profiles.isEmpty(), refused);
        if (refused) {
            QCOMPARE(boxes.seen().size(), 1);
            QVERIFY(boxes.seen().at(0).text.contains("Edge - Custom"));
        } else {
            QCOMPARE(value(profiles.at(0), "full_V"), QString("63"));
        }
        qDeleteAll(profiles);
    }

    void advancedMembersMarkTheStruct() {
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<ParsedFSElement> plain(element(lithium(0, "A")));
        QScopedPointer<ParsedFSElement> edited(
            element(lithium(1, "B", {{"start_current", "0.35"}})));
        const QList<ProfileSettings*> profiles =
            f.importer().buildProfileList({plain.data(), edited.data()}, {}, {});
        QCOMPARE(profiles.size(), 2);
        // The profile that sets only base values is not marked. Setting start_current to 0.35
        // marks the settings struct as advanced-edited.
        QVERIFY(!profiles.at(0)->getSettings()->isAdvancedEdited());
        QVERIFY(profiles.at(1)->getSettings()->isAdvancedEdited());
        QCOMPARE(value(profiles.at(1), "start_I"), QString("0.35"));
        qDeleteAll(profiles);
    }

    void scheduledProfilesAndTheUploaderList() {
        CodecFixture f;
        QVERIFY(f.ok());
        QList<QList<ProfileSettings*>> sent;
        connect(&f.importer(), &ImportProfiles::ImportProfilesMain::profilesLastImported,
                [&sent](QList<ProfileSettings*> p) { sent.append(p); });
        // Before anything is imported, the uploader signal still fires, once and with an empty
        // list.
        f.importer().sendProfilesToUploader();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent.at(0).isEmpty());

        // The page counter is included so the import is accepted. "Kept" is active and the
        // default, and "Gone" is scheduled for deletion.
        f.importer().importFSElements(
            {element(pageCounter),
             element(lithium(0, "Kept", {{"active", "true"}, {"defaultprofile", "true"}})),
             element(lithium(1, "Gone", {{"scheduled_for_deletion", "true"}}))});
        QList<bool> marks;
        // The slot deletes each profile it receives. Only one pair of marks is expected, so only
        // "Kept" reaches profileReadyForImport, with both flags true.
        connect(&f.importer(), &ImportProfiles::ImportProfilesMain::profileReadyForImport,
                [&marks](ProfileSettings* p, bool active, bool isDefault) {
                    marks << active << isDefault;
                    delete p;
                });
        f.importer().importProfiles(f.importer().getProfileElements(),
                                    f.importer().getStatsElements(), {});
        QCOMPARE(marks, (QList<bool>{true, true}));

        // The second send holds two profiles, so the uploader list counts the one scheduled for
        // deletion too. The test frees that list.
        f.importer().sendProfilesToUploader();
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).size(), 2);
        qDeleteAll(sent.at(1));
    }

    void elementToStructCopy() {
        CodecFixture f;
        QVERIFY(f.ok());
        ParsedFSElement e;
        e.setValues({{"name", "Hardware Version"}, {"hardware_version", "5"}});
        // toStructSettings builds a new struct from the generator's definition of the named
        // struct, which the test owns. The key hardware_version sets the member version.
        QScopedPointer<HParser::StructSettings> s(e.toStructSettings(&f.generator()));
        QVERIFY(s);
        QCOMPARE(s->getSetting("version")->getValueString(), QString("5"));
        // The generator's own struct is not touched.
        QCOMPARE(f.generator().getHardwareVersion()->getSetting("version")->getValueString(),
                 QString("1"));
        // An element whose name matches no struct gives nullptr.
        e.setValues({{"name", "No such struct"}});
        QVERIFY(e.toStructSettings(&f.generator()) == nullptr);
    }

    void keysAreLookedUpInTagForm_data() {
        QTest::addColumn<QString>("mapKey");
        // The element map may hold the key "not displayed" either as is or with its space turned
        // to an underscore. Both rows must set the barcode to "ABCDE".
        QTest::newRow("tag form, as both readers store it") << "not_displayed";
        QTest::newRow("the key itself") << "not displayed";
    }
    void keysAreLookedUpInTagForm() {
        QFETCH(QString, mapKey);
        CodecFixture f;
        QVERIFY(f.ok());
        QScopedPointer<ParsedFSElement> e(element({{"name", "Barcode"}, {mapKey, "ABCDE"}}));
        QCOMPARE(f.importer().applyElementToStruct(e.data(), f.generator().getBarcode()), 0);
        QCOMPARE(f.generator().getBarcode()->getSetting("barcode")->getValueString(),
                 QString("ABCDE"));
        // A null element returns -1 and leaves the struct as it was.
        QCOMPARE(f.importer().applyElementToStruct(nullptr, f.generator().getBarcode()), -1);
    }
};

VANTOREL_TEST_MAIN(ImportProfilesTest)
#include "tst_importprofiles.moc"
