// The XML profile file format: the writer's exact output, the reader's elements, text
// encodings, element names of every definition key, and round trips of every profile of
// every chemistry and of the device settings.
#include <QDir>
#include <QFile>
#include <QSet>
#include <QtTest>

#include "ImportProfiles/parsedfselement.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"
#include "tests/xml/xmlfixture.h"
#include "xml_profiles/escapemap.h"
#include "xml_profiles/readfromxml.h"
#include "xml_profiles/writetoxml.h"

using ImportProfiles::ParsedFSElement;
using Values = QMap<QString, QString>;

namespace {

// Builds the path of a hand-written fixture by prefixing tests/xml/fixtures/ and handing it to
// TestSupport::sourcePath; every golden or sample file read below goes through here.
QString fixture(const QString& name) {
    return TestSupport::sourcePath("tests/xml/fixtures/" + name);
}

// Each data function below adds one row per entry, so a file added here joins three tests at once.
// roundTripOfEveryChemistry also expects exactly six profiles, three chemistries times two copies,
// so an added file must define three chemistries.
const QStringList definitionFiles{"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx",
                                  "72V_rev7.vx"};

// The two rows of the golden files: a Lithium with titles that need escaping and chosen
// values, and a Lead at its defaults, neither active nor modifiable.
void addGoldenRows(XmlFixture& f) {
    // The two flags are the active and default marks, as in roundTripOfEveryChemistry;
    // readingTheGoldenFile expects active and defaultprofile both "true" for this first profile.
    ProfileSettings* li = f.addProfile("Lithium", true, true);
    HParser::StructSettings* s = li->getSettings();
    // The angle brackets and ampersand must appear as entities in the golden files, and
    // readingTheGoldenFile expects them back unescaped as "Fast<1&2>".
    s->getSetting("title")->setValue(QString("Fast<1&2>"));
    // Non-ASCII letters plus both quote kinds; the reader hands this text back under the key
    // "subtitle", not "description".
    s->getSetting("description")->setValue(QString::fromUtf8("Grüße \"x\" 'y'"));
    // setMemberText addresses members by their member names (bulk_I, full_V, ...), while the file
    // shows other element names (bulk_current, full_voltage, ...), as readingTheGoldenFile
    // expects. These six values are the only member values besides title and subtitle that test
    // checks for the first profile.
    setMemberText(s, "bulk_I", "2.5");
    setMemberText(s, "full_V", "14.6");
    setMemberText(s, "min_start_V", "10");
    setMemberText(s, "start_I", "0.25");
    setMemberText(s, "bulk_start_V", "12");
    setMemberText(s, "complete_I", "0.1");
    // Both flags false and, on the next line, not modifiable: readingTheGoldenFile expects active
    // and modifiable "false" for this second element.
    ProfileSettings* lead = f.addProfile("Lead", false, false);
    lead->setModifiable(false);
}

// A value inside the member's limits as they stand, away from its default.
QString valueInside(HParser::StructSetting* m, int salt) {
    // The limits are evaluated at call time because they can depend on other members' current
    // values; this is why the caller walks members in dependency order.
    const double lo = m->getMinimum()->evaluate();
    const double hi = m->getMaximum()->evaluate();
    // The salt picks one of four positions between the limits, so neighbouring members land at
    // different points. Example: lo 10, hi 15, salt 5 gives 5 % 4 = 1, so 10 + 5 * 0.61 = 13.05,
    // then rounded to the member's decimals.
    const double fractions[] = {0.37, 0.61, 0.83, 0.19};
    double v = m->roundToDecimals(lo + (hi - lo) * fractions[salt % 4]);
    // If rounding lands on the current value, the next fraction in the table is tried once; with
    // salt 0, for example, 0.37 gives way to 0.61.
    if (v == m->getValue()) {
        v = m->roundToDecimals(lo + (hi - lo) * fractions[(salt + 1) % 4]);
    }
    // Clamped after rounding so the text passed to setValue stays within the limits just
    // evaluated.
    return HParser::numberToValueText(m->clampToLimits(v));
}

// Every displayed member away from its default, in dependency order so that each limit
// already sees the values it depends on.
void changeEveryDisplayedMember(HParser::StructSettings* s, int salt, const QString& title) {
    // Only the ordered (displayed) members are written to a file, so only those are changed; the
    // rest keep their values.
    const QList<HParser::StructSetting*> displayed = s->getOrderedSettings();
    for (HParser::StructSetting* m : s->getSettingsInDependencyOrder()) {
        if (!displayed.contains(m)) {
            continue;
        }
        m->markEnabled(true);
        switch (m->getKind()) {
            case HParser::StructSetting::Num:
                // The post-increment only changes the local copy, so within one struct each
                // numeric member takes the next fraction, while the caller's own salt is
                // unaffected.
                m->setValue(valueInside(m, salt++));
                break;
            case HParser::StructSetting::Bool:
                // Negating the default, not the current value, guarantees each boolean ends away
                // from its default even if it was already changed.
                m->setValue(!m->getDefaultBool());
                break;
            default:
                // The member named title gets the caller's text unchanged; every other text member
                // gets it followed by a quote, an apostrophe and a closing bracket, so escaping is
                // exercised in each. With an empty title, as in the device-settings round trip,
                // the others become just that suffix.
                m->setValueQuietly(m->getName() == "title" ? title : title + " \"'>");
                break;
        }
    }
}

// Maps member name to value text for every displayed member, so a single map comparison checks
// every written member at once; keys are member names, not element names.
Values displayedValues(const HParser::StructSettings* s) {
    Values v;
    for (HParser::StructSetting* m : s->getOrderedSettings()) {
        v.insert(m->getName(), m->getValueString());
    }
    return v;
}

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data supplies rows to the slot of the
// same name without that suffix, which fetches its columns with QFETCH.
class XmlProfilesTest : public QObject {
    Q_OBJECT
private slots:
    // Rows of input text and the exact output escapeMap must give: only the five markup characters
    // become entities, an existing entity's ampersand is escaped again, and non-ASCII, percent and
    // slash pass through.
    void escaping_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("escaped");
        QTest::newRow("plain") << "Lithium 4S"
                               << "Lithium 4S";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("all five") << "\"&'<>"
                                  << "&quot;&amp;&apos;&lt;&gt;";
        QTest::newRow("letters between") << "a<b&c"
                                         << "a&lt;b&amp;c";
        QTest::newRow("entity escaped again") << "&amp;"
                                              << "&amp;amp;";
        QTest::newRow("non-ASCII kept")
            << QString::fromUtf8("Grüße €") << QString::fromUtf8("Grüße €");
        QTest::newRow("percent and slash kept") << "50%/h"
                                                << "50%/h";
        // A reader takes every raw line end for a line feed; a reference keeps the CR.
        QTest::newRow("carriage return") << "a\rb"
                                         << "a&#13;b";
        // Only the carriage return becomes a reference; both line feeds stay raw, so "a\r\nb\nc"
        // gives "a&#13;\nb\nc".
        QTest::newRow("CR LF and LF") << "a\r\nb\nc"
                                      << "a&#13;\nb\nc";
    }
    void escaping() {
        QFETCH(QString, text);
        QFETCH(QString, escaped);
        QCOMPARE(XMLGeneratorParser::escapeMap(text), escaped);
    }

    // isXMLName accepts letters including non-ASCII ones, with dash, dot and underscore after the
    // first character; it rejects an empty name, a leading digit, a blank, parentheses, markup
    // characters and a colon, since no namespace prefix is declared.
    void xmlNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "full_voltage" << true;
        QTest::newRow("dash and dot") << "top-up.current" << true;
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("größe") << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("leading digit") << "2nd_stage" << false;
        QTest::newRow("blank") << "a b" << false;
        QTest::newRow("parenthesis") << "max(V)" << false;
        QTest::newRow("undeclared prefix") << "a:b" << false;
        QTest::newRow("markup") << "a/><b" << false;
    }
    void xmlNames() {
        QFETCH(QString, name);
        QFETCH(bool, valid);
        QCOMPARE(XMLGeneratorParser::isXMLName(name), valid);
    }

    // The writer's output against files written by hand from the format.
    void goldenOutput_data() {
        QTest::addColumn<bool>("withSettings");
        QTest::addColumn<bool>("withRows");
        QTest::addColumn<QString>("golden");
        QTest::newRow("profiles") << false << true << "two_profiles.xml";
        QTest::newRow("profiles and device settings")
            << true << true << "two_profiles_with_settings.xml";
        QTest::newRow("device settings, no rows") << true << false << "no_rows_with_settings.xml";
    }
    void goldenOutput() {
        QFETCH(bool, withSettings);
        QFETCH(bool, withRows);
        QFETCH(QString, golden);
        XmlFixture f;
        QVERIFY(f.ok());
        if (withRows) {
            addGoldenRows(f);
        }
        // The device settings are changed in every row, even when they are not written, so the
        // "profiles" golden file proves the export flag alone keeps them out.
        HParser::StructSettings* g = f.generator().getGlobalSettings();
        setMemberText(g, "brightness", "7");
        setMemberText(g, "flip_display", "true");

        // The second argument chooses whether the device settings block is written.
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("out.xml"), withSettings));
        // An exact text comparison: any change to indentation, element order or escaping in the
        // writer means updating the golden file too.
        QCOMPARE(QString::fromUtf8(f.dir().readFile("out.xml")),
                 QString::fromUtf8(TestSupport::readAll(fixture(golden))));
    }

    // Texts holding carriage returns, alone, before a line feed and at either end: written as
    // character references, they read back exactly, from the hand-written file and from the
    // suite's own export.
    void carriageReturnsInTexts() {
        XmlFixture f;
        QVERIFY(f.ok());
        // The title mixes a lone CR, a CR LF pair and a lone LF; the description starts and ends
        // with a CR, which checks that nothing is trimmed at the ends.
        const QString title = "a\rb\r\nc\nd";
        const QString description = "\rend\r";
        ProfileSettings* li = f.addProfile("Lithium");
        li->getSettings()->getSetting("title")->setValueQuietly(title);
        li->getSettings()->getSetting("description")->setValueQuietly(description);
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("out.xml"), false));
        QCOMPARE(QString::fromUtf8(f.dir().readFile("out.xml")),
                 QString::fromUtf8(TestSupport::readAll(fixture("carriage_returns.xml"))));

        // The hand-written file and the fresh export face the same checks, so a reader that only
        // understood the writer's own output would still fail on the fixture.
        for (const QString& path : {fixture("carriage_returns.xml"), f.dir().filePath("out.xml")}) {
            XMLGeneratorParser::ReadFromXML reader;
            QVERIFY(reader.read(path));
            QCOMPARE(reader.getProfileElements().size(), 1);
            const Values v = reader.getProfileElements().at(0)->getValues();
            QCOMPARE(v.value("title"), title);
            // The description comes back under the key "subtitle", as in readingTheGoldenFile.
            QCOMPARE(v.value("subtitle"), description);
        }
        // Clearing the rows first means the single row counted next can only have come from the
        // import.
        f.clearRows();
        f.manager().importFile(f.dir().filePath("out.xml"));
        QCOMPARE(f.list().count(), 1);
        QCOMPARE(memberValue(f.profile(0), "title"), title);
        QCOMPARE(memberValue(f.profile(0), "description"), description);
    }

    // With no rows and no device settings the writer still emits the declaration and an empty
    // root, its closing tag on its own line, and a final line feed.
    void emptyListWritesTheRootOnly() {
        XmlFixture f;
        QVERIFY(f.ok());
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("out.xml"), false));
        QCOMPARE(f.dir().readFile("out.xml"),
                 QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<VantorelProfiles>\n</VantorelProfiles>\n"));
    }

    // The elements read from the hand-written file: attributes, chemistry type, keys as the
    // element names stand, the profile number left open.
    void readingTheGoldenFile() {
        XMLGeneratorParser::ReadFromXML reader;
        QVERIFY(reader.read(fixture("two_profiles_with_settings.xml")));
        QVERIFY(reader.getError().isEmpty());
        ParsedFSElement* g = reader.getGlobalSettingsElement();
        QVERIFY(g);
        // brightness and flip_display match what goldenOutput sets; the other four values are as
        // the fixture holds them.
        QCOMPARE(g->getValues(), (Values{{"brightness", "7"},
                                         {"flip_display", "true"},
                                         {"screensaver_delay", "2"},
                                         {"longpress_time", "0.8"},
                                         {"cable_resistance", "0.087"},
                                         {"current_tare_period", "30"}}));
        const QList<ParsedFSElement*> p = reader.getProfileElements();
        QCOMPARE(p.size(), 2);
        // getId gives the profile's id attribute, 0 and 1 here.
        QCOMPARE(p.at(0)->getId(), 0);
        // The three attributes sit in the same map as the element values; "type" is not an element
        // of the file but is derived by the reader from the chemistry name, and profile_id comes
        // back as "255" for this file.
        QCOMPARE(p.at(0)->getValues(), (Values{{"active", "true"},
                                               {"defaultprofile", "true"},
                                               {"modifiable", "true"},
                                               {"name", "Lithium"},
                                               {"type", "8"},
                                               {"profile_id", "255"},
                                               {"title", "Fast<1&2>"},
                                               {"subtitle", QString::fromUtf8("Grüße \"x\" 'y'")},
                                               {"full_voltage", "14.6"},
                                               {"bulk_current", "2.5"},
                                               {"min_starting_voltage", "10"},
                                               {"start_current", "0.25"},
                                               {"bulk_start_voltage", "12"},
                                               {"charge_complete_current", "0.1"}}));
        // Only the second profile's identifying fields and flags are checked here; its values are
        // covered by the golden files.
        QCOMPARE(p.at(1)->getId(), 1);
        QCOMPARE(p.at(1)->getValues().value("name"), QString("Lead"));
        QCOMPARE(p.at(1)->getValues().value("type"), QString("10"));
        QCOMPARE(p.at(1)->getValues().value("modifiable"), QString("false"));
        QCOMPARE(p.at(1)->getValues().value("active"), QString("false"));
    }

    // The chemistry can come in a "name" or a "chemistry" element; the match is case-sensitive, so
    // "lead" gets no type. Since value() returns an empty string for a missing key, the "" rows
    // pass whether "type" is absent or empty.
    void chemistryTypes_data() {
        QTest::addColumn<QString>("element");
        QTest::addColumn<QString>("chemistry");
        QTest::addColumn<QString>("type");
        QTest::newRow("Lithium") << "name"
                                 << "Lithium"
                                 << "8";
        QTest::newRow("Nickel") << "name"
                                << "Nickel"
                                << "9";
        QTest::newRow("Lead") << "name"
                              << "Lead"
                              << "10";
        QTest::newRow("chemistry element") << "chemistry"
                                           << "Lead"
                                           << "10";
        QTest::newRow("other case") << "name"
                                    << "lead"
                                    << "";
        QTest::newRow("unknown") << "name"
                                 << "Sodium"
                                 << "";
    }
    void chemistryTypes() {
        QFETCH(QString, element);
        QFETCH(QString, chemistry);
        QFETCH(QString, type);
        XMLGeneratorParser::ReadFromXML reader;
        // A minimal document without a declaration: %1 fills both the opening and closing tag, %2
        // the content, e.g. <chemistry>Lead</chemistry>.
        QVERIFY(reader.readBytes(QString("<VantorelProfiles><profile id=\"0\"><%1>%2</%1>"
                                         "</profile></VantorelProfiles>")
                                     .arg(element, chemistry)
                                     .toUtf8()));
        QCOMPARE(reader.getProfileElements().size(), 1);
        const Values v = reader.getProfileElements().at(0)->getValues();
        QCOMPARE(v.value("name"), chemistry);
        QCOMPARE(v.value("type"), type);
        // Either element ends up under "name"; the "chemistry" key is never kept.
        QVERIFY(!v.contains("chemistry"));
    }

    // The profiles must come back as "Zero" then "One", following their id attributes.
    void orderingById() {
        XMLGeneratorParser::ReadFromXML reader;
        QVERIFY(reader.read(fixture("ids.xml")));
        QStringList titles;
        for (ParsedFSElement* e : reader.getProfileElements()) {
            titles << e->getValues().value("title");
        }
        QCOMPARE(titles, QStringList({"Zero", "One"}));
    }

    // These two fixtures fix the threshold: a device settings block with four values is not taken
    // as device settings, one with five is.
    void deviceSettingsBlockSize() {
        XMLGeneratorParser::ReadFromXML four;
        QVERIFY(four.read(fixture("settings_four.xml")));
        QVERIFY(!four.getGlobalSettingsElement());
        XMLGeneratorParser::ReadFromXML five;
        QVERIFY(five.read(fixture("settings_five.xml")));
        QVERIFY(five.getGlobalSettingsElement());
        QCOMPARE(five.getGlobalSettingsElement()->getValues().size(), 5);
        // The profile right after the block keeps its attributes.
        QCOMPARE(five.getProfileElements().size(), 1);
        QCOMPARE(five.getProfileElements().at(0)->getValues().value("active"), QString("true"));
        QCOMPARE(five.getProfileElements().at(0)->getValues().value("title"), QString("After"));
    }

    // Unknown elements are skipped whole: their contents reach no profile and the profiles
    // around them keep their own attributes and values.
    void unknownElementsSkipped() {
        XMLGeneratorParser::ReadFromXML reader;
        QVERIFY(reader.read(fixture("unknown_elements.xml")));
        const QList<ParsedFSElement*> p = reader.getProfileElements();
        QCOMPARE(p.size(), 2);
        const Values first = p.at(0)->getValues();
        QCOMPARE(first.value("title"), QString("First"));
        QCOMPARE(first.value("name"), QString("Lithium"));
        QCOMPARE(first.value("bulk_current"), QString("2.5"));
        const Values second = p.at(1)->getValues();
        QCOMPARE(second.value("title"), QString("Second"));
        QCOMPARE(second.value("active"), QString("false"));
        QCOMPARE(second.value("defaultprofile"), QString("true"));
        QCOMPARE(second.value("modifiable"), QString("false"));
        QCOMPARE(second.value("name"), QString("Lithium"));
        QVERIFY(!second.contains("start_current"));  // nested inside the unknown "notes"
        QCOMPARE(second.value("notes"), QString("kept out"));
        // values().contains compares whole values, so this checks no value of either profile is
        // exactly "Stolen" or "Intruder".
        for (const Values& v : {first, second}) {
            QVERIFY(!v.values().contains("Stolen"));
            QVERIFY(!v.values().contains("Intruder"));
        }
    }

    // Titles in the Windows code page without a declaration (as earlier writers left them)
    // read as that code page; declared and valid UTF-8 files read as they say.
    void textEncodings_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("Windows-1252, undeclared")
            << "cp1252_undeclared.xml" << QString::fromUtf8("Café €")
            << QString::fromUtf8("“Grüß”");
        QTest::newRow("UTF-8, undeclared")
            << "utf8_undeclared.xml" << QString::fromUtf8("Café €") << QString::fromUtf8("“Grüß”");
        QTest::newRow("Latin-1, declared")
            << "latin1_declared.xml" << QString::fromUtf8("Café") << QString::fromUtf8("Grüß");
        QTest::newRow("UTF-8, declared") << "two_profiles.xml"
                                         << "Fast<1&2>" << QString::fromUtf8("Grüße \"x\" 'y'");
    }
    void textEncodings() {
        QFETCH(QString, file);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        XMLGeneratorParser::ReadFromXML reader;
        // On failure the reader's error text is printed with the test result.
        QVERIFY2(reader.read(fixture(file)), qPrintable(reader.getError()));
        QVERIFY(!reader.getProfileElements().isEmpty());
        const Values v = reader.getProfileElements().at(0)->getValues();
        QCOMPARE(v.value("title"), title);
        QCOMPARE(v.value("subtitle"), subtitle);
    }

    // declaresEncoding counts an encoding pseudo-attribute in the XML declaration, in either quote
    // style and with blanks around the equals sign, or a UTF-8 or UTF-16 byte order mark; a
    // version-only declaration, or the word later in the content, does not count.
    void encodingDeclarations_data() {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<bool>("declares");
        QTest::newRow("no declaration") << QByteArray("<VantorelProfiles>") << false;
        QTest::newRow("version only") << QByteArray("<?xml version=\"1.0\"?><V/>") << false;
        QTest::newRow("encoding") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
                                  << true;
        QTest::newRow("single quotes, blanks")
            << QByteArray("<?xml version='1.0' encoding = 'windows-1252'?>") << true;
        QTest::newRow("UTF-8 mark") << QByteArray("\xEF\xBB\xBF<V/>") << true;
        // The length is given because the literal holds NUL bytes, at which a plain char pointer
        // would end: two mark bytes plus four characters of two bytes each make 10.
        QTest::newRow("UTF-16 mark") << QByteArray("\xFF\xFE<\0V\0/\0>\0", 10) << true;
        QTest::newRow("word later in the file") << QByteArray("<V>encoding=\"x\"</V>") << false;
    }
    void encodingDeclarations() {
        QFETCH(QByteArray, start);
        QFETCH(bool, declares);
        QCOMPARE(XMLGeneratorParser::ReadFromXML::declaresEncoding(start), declares);
    }

    // Every key of the shipped definition files gives a valid element name, and no two
    // displayed members of a struct share one (a file could not tell them apart).
    void definitionKeysGiveElementNames_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : definitionFiles) {
            QTest::newRow(qPrintable(f)) << f;
        }
    }
    void definitionKeysGiveElementNames() {
        QFETCH(QString, file);
        HParser::Generator g;
        QVERIFY(g.loadVXFile(TestSupport::sourcePath("resources/definitions/" + file)));
        // Every struct is checked for valid element names, not only those written; the hardware
        // version and barcode structs are included only when the definition file has a hardware
        // version.
        QList<HParser::StructSettings*> structs{g.getGlobalSettings(), g.getGlobalStats(),
                                                g.getProfileStats(), g.getPageCounter(),
                                                g.getVersionInfo()};
        if (g.getHardwareVersion()) {
            structs << g.getHardwareVersion() << g.getBarcode();
        }
        structs << g.getChemistrySettings();
        // The structs whose displayed members a profile file holds.
        const QList<HParser::StructSettings*> written =
            QList<HParser::StructSettings*>{g.getGlobalSettings()} + g.getChemistrySettings();
        int members = 0;
        for (HParser::StructSettings* s : structs) {
            QVERIFY(s);
            for (HParser::StructSetting* m : s->getSettings()) {
                // toXMLTagName turns a key into an element name; in keysWithBlankSlashAndPercent a
                // blank, slash or percent each becomes an underscore, e.g. "cable R/m" gives
                // "cable_R_m".
                const QString tag = XMLGeneratorParser::toXMLTagName(m->getKey());
                QVERIFY2(XMLGeneratorParser::isXMLName(tag),
                         qPrintable(s->getDescriptiveName() + ": " + m->getKey()));
                ++members;
            }
        }
        for (HParser::StructSettings* s : written) {
            QSet<QString> displayedTags;
            for (HParser::StructSetting* m : s->getOrderedSettings()) {
                const QString tag = XMLGeneratorParser::toXMLTagName(m->getKey());
                QVERIFY2(!displayedTags.contains(tag), qPrintable(tag));
                // The reader uses the "name" element for the chemistry, so a displayed member
                // under that tag would collide with it.
                QVERIFY2(tag != "name", "a displayed key may not be the chemistry element's");
                displayedTags.insert(tag);
            }
        }
        // Guards against a load that yields almost no members, which would let the loops above
        // pass with nothing checked.
        QVERIFY(members > 50);
    }

    // Every profile of every chemistry, under every definition file, with every displayed
    // member away from its default and titles that need escaping, comes back whole.
    void roundTripOfEveryChemistry_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : definitionFiles) {
            QTest::newRow(qPrintable(f)) << f;
        }
    }
    void roundTripOfEveryChemistry() {
        QFETCH(QString, file);
        XmlFixture f(file);
        QVERIFY(f.ok());
        QList<Values> written;
        QStringList chemistries;
        QList<bool> marks;
        int salt = 0;
        // Each chemistry gets two profiles: copy 0 active and modifiable, copy 1 neither; only the
        // very first profile, at salt 0, is the default.
        for (HParser::StructSettings* chem : f.generator().getChemistrySettings()) {
            for (int copy = 0; copy < 2; ++copy) {
                const bool active = copy == 0;
                const bool isDefault = copy == 0 && salt == 0;
                ProfileSettings* p = f.addProfile(chem->getDescriptiveName(), active, isDefault);
                QVERIFY(p);
                p->setModifiable(copy == 0);
                // The salt varies both the numeric positions and the title suffix, e.g. "<&\"'é€0"
                // then "<&\"'é€1", so no two profiles share a title.
                changeEveryDisplayedMember(p->getSettings(), salt,
                                           QString::fromUtf8("<&\"'é€%1").arg(salt));
                ++salt;
                // Snapshots are taken right after the changes, before any export, to compare
                // against the imported rows.
                written << displayedValues(p->getSettings());
                chemistries << chem->getDescriptiveName();
                // Three flags per profile in one flat list: profile i's flags sit at 3i, 3i+1 and
                // 3i+2, so profile 1, the second copy of the first chemistry, reads false, false,
                // false.
                marks << active << isDefault << (copy == 0);
            }
        }
        // Three chemistries times two copies for every definition file listed.
        QCOMPARE(chemistries.size(), 6);
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("all.xml"), false));
        const QByteArray bytes = f.dir().readFile("all.xml");
        // The title prefix must appear escaped in that order, while é and € are written as raw
        // UTF-8 bytes.
        QVERIFY(bytes.contains("&lt;&amp;&quot;&apos;"));
        QVERIFY(bytes.contains(QString::fromUtf8("é€").toUtf8()));

        f.clearRows();
        // No answer is queued, so any message box raised by the import makes allAnswered fail, and
        // problems() explains which.
        TestSupport::ModalBoxRecorder boxes;
        f.manager().importFile(f.dir().filePath("all.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(f.list().count(), written.size());
        for (int i = 0; i < written.size(); ++i) {
            ProfileSettings* p = f.profile(i);
            QCOMPARE(p->getChemistryName(), chemistries.at(i));
            QCOMPARE(displayedValues(p->getSettings()), written.at(i));
            QCOMPARE(f.row(i)->isActive(), marks.at(3 * i));
            QCOMPARE(f.row(i)->isDefault(), marks.at(3 * i + 1));
            QCOMPARE(p->isModifiable(), marks.at(3 * i + 2));
            // After import each profile's profile_id reads as its row index, 0 to 5.
            QCOMPARE(memberValue(p, "profile_id"), QString::number(i));
        }
    }

    void roundTripOfTheDeviceSettings_data() {
        QTest::addColumn<QString>("file");
        for (const QString& f : definitionFiles) {
            QTest::newRow(qPrintable(f)) << f;
        }
    }
    void roundTripOfTheDeviceSettings() {
        QFETCH(QString, file);
        XmlFixture f(file);
        QVERIFY(f.ok());
        HParser::StructSettings* g = f.generator().getGlobalSettings();
        // An empty title gives every text member of the device settings the suffix alone; salt 1
        // starts the numeric members at the second fraction.
        changeEveryDisplayedMember(g, 1, QString());
        const Values written = displayedValues(g);
        // At least five values are needed, since deviceSettingsBlockSize shows a block of four is
        // not read as device settings.
        QVERIFY(written.size() >= 5);
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("settings.xml"), true));

        // Resetting and checking the values differ makes the later equality proof that the import
        // restored them.
        g->resetToDefaults();
        QVERIFY(displayedValues(g) != written);
        f.manager().importFile(f.dir().filePath("settings.xml"));
        QCOMPARE(displayedValues(g), written);
        // The import must read the device settings exactly once.
        QCOMPARE(f.unitSettingsReadCount(), 1);
    }

    // A key holding a blank, a slash or a percent sign is written under its element-name form
    // and found again under that form.
    void keysWithBlankSlashAndPercent() {
        XmlFixture f;
        QVERIFY(f.ok());
        // The keys are renamed in the text of the fixture's copy of master.vx; the member names
        // used below (topup_I, float_V, cable_resistance_mohm) stay as they were.
        QByteArray vx = f.dir().readFile("master.vx");
        vx.replace("\"topup_current\"", "\"top-up current/%\"");
        vx.replace("\"float_voltage\"", "\"float V%\"");
        vx.replace("\"cable_resistance\"", "\"cable R/m\"");
        QVERIFY(f.dir().writeFile("keys.vx", vx));
        QVERIFY2(f.generator().loadVXFile("keys.vx"), qPrintable(f.generator().getLastError()));

        ProfileSettings* ni = f.addProfile("Nickel");
        ProfileSettings* lead = f.addProfile("Lead");
        setMemberText(ni->getSettings(), "topup_I", "0.15");
        setMemberText(lead->getSettings(), "float_V", "13.9");
        setMemberText(f.generator().getGlobalSettings(), "cable_resistance_mohm", "0.5");
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("keys.xml"), true));
        const QByteArray bytes = f.dir().readFile("keys.xml");
        // Two tabs of indentation, and each blank, slash or percent in the key replaced by an
        // underscore: "top-up current/%" gives "top-up_current__", "float V%" gives "float_V_".
        QVERIFY(bytes.contains("\t\t<top-up_current__>0.15</top-up_current__>\n"));
        QVERIFY(bytes.contains("\t\t<float_V_>13.9</float_V_>\n"));
        QVERIFY(bytes.contains("\t\t<cable_R_m>0.5</cable_R_m>\n"));

        f.clearRows();
        // Resetting first means 0.5 can only come from the file.
        f.generator().getGlobalSettings()->resetToDefaults();
        f.manager().importFile(f.dir().filePath("keys.xml"));
        QCOMPARE(f.list().count(), 2);
        QCOMPARE(memberValue(f.profile(0), "topup_I"), QString("0.15"));
        QCOMPARE(memberValue(f.profile(1), "float_V"), QString("13.9"));
        QCOMPARE(f.generator()
                     .getGlobalSettings()
                     ->getSetting("cable_resistance_mohm")
                     ->getValueString(),
                 QString("0.5"));
    }

    // A key that gives no valid element name fails the export instead of writing a file that
    // cannot be read back; an earlier file stays.
    void keyWithoutElementNameFailsTheExport() {
        XmlFixture f;
        QVERIFY(f.ok());
        QByteArray vx = f.dir().readFile("master.vx");
        vx.replace("\"bulk_current\"", "\"2nd bulk(A)\"");
        QVERIFY(f.dir().writeFile("bad.vx", vx));
        QVERIFY2(f.generator().loadVXFile("bad.vx"), qPrintable(f.generator().getLastError()));
        f.addProfile("Lead");
        QVERIFY(f.dir().writeFile("old.xml", "old"));
        QVERIFY(!f.manager().exportProfiles(f.dir().filePath("old.xml"), false));
        // The earlier file's content is untouched, so nothing was written before the key was
        // checked.
        QCOMPARE(f.dir().readFile("old.xml"), QByteArray("old"));
    }

    // A text an XML file cannot hold refuses the whole file before anything is written, and
    // says where it is; every text the file can hold comes back as it was.
    void textsTheFileCannotHold_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("holds");
        QTest::addColumn<uint>("bad");  // the first character it cannot hold
        QTest::addColumn<QString>("readBack");
        // Each call makes a single UTF-16 code unit, so 0xD83D alone is an unpaired surrogate; a
        // real pair must be given as UTF-8 bytes, as in the last row.
        const auto c = [](uint u) { return QString(QChar(ushort(u))); };
        const auto refused = [&](const char* name, const QString& t, uint bad) {
            QTest::newRow(name) << t << false << bad << QString();
        };
        const auto kept = [&](const char* name, const QString& t, const QString& back) {
            QTest::newRow(name) << t << true << 0u << back;
        };
        // Refused: C0 controls other than tab, LF and CR, U+FFFE, U+FFFF and any unpaired
        // surrogate; "the first of two" checks that only the first refused character is reported.
        refused("control character 0x01", "Li" + c(0x01) + "on", 0x01);
        refused("NUL", "a" + c(0x00), 0x00);
        refused("vertical tab", "a" + c(0x0B) + "b", 0x0B);
        refused("unit separator 0x1F", c(0x1F), 0x1F);
        refused("U+FFFE", "Cold" + c(0xFFFE), 0xFFFE);
        refused("U+FFFF", c(0xFFFF) + "x", 0xFFFF);
        refused("unpaired high surrogate", "a" + c(0xD83D) + "b", 0xD83D);
        refused("high surrogate at the end", "ab" + c(0xD83D), 0xD83D);
        refused("unpaired low surrogate", c(0xDE00), 0xDE00);
        refused("the first of two", "a" + c(0x02) + c(0x03), 0x02);
        kept("tab and line feed", "a\tb\nc", "a\tb\nc");
        kept("carriage return", "a\rb", "a\rb");
        kept("CR LF", "a\r\nb", "a\r\nb");
        // C1 controls pass, and 0xD7FF, 0xE000 and 0xFFFD sit right beside the refused surrogate
        // and noncharacter ranges.
        kept("C1 controls", c(0x80) + c(0x85) + c(0x9F), c(0x80) + c(0x85) + c(0x9F));
        kept("around the surrogates", c(0xD7FF) + c(0xE000) + c(0xFFFD),
             c(0xD7FF) + c(0xE000) + c(0xFFFD));
        kept("a surrogate pair", QString::fromUtf8("x\xF0\x9F\x98\x80y"),
             QString::fromUtf8("x\xF0\x9F\x98\x80y"));
    }
    void textsTheFileCannotHold() {
        QFETCH(QString, text);
        QFETCH(bool, holds);
        QFETCH(uint, bad);
        QFETCH(QString, readBack);
        XmlFixture f;
        QVERIFY(f.ok());
        f.addProfile("Lead");
        ProfileSettings* li = f.addProfile("Lithium");
        // The title holds %1 and markup so the refusal message must quote it literally, with no
        // substitution or stripping.
        li->getSettings()->getSetting("title")->setValueQuietly(QString("T %1 <b>"));
        li->getSettings()->getSetting("description")->setValueQuietly(text);

        // A marker value: on refusal isXMLText must overwrite it with the refused character; on
        // success it is not checked.
        uint found = 0xABCD;
        QCOMPARE(XMLGeneratorParser::isXMLText(text, &found), holds);
        XMLGeneratorParser::WriteToXML writer;
        QString out;
        // The writer's answer for the same rows must agree with isXMLText.
        QCOMPARE(writer.toText(&out, ProfileNameListWidget::profileRows(&f.list()), nullptr),
                 holds);
        QVERIFY(f.dir().writeFile("old.xml", "an earlier export"));
        // The export goes over an existing file, so a refusal must leave that file as it was.
        QCOMPARE(f.manager().exportProfiles(f.dir().filePath("old.xml"), true), holds);
        if (!holds) {
            QCOMPARE(found, bad);
            const auto where = writer.getUnwritableText();
            QVERIFY(where.has_value());
            // The location is zero-based, row 1 for the Lithium profile, while the message below
            // says row 2.
            QCOMPARE(where->row, 1);
            QCOMPARE(where->title, QString("T %1 <b>"));
            QCOMPARE(where->field, QString("Description"));
            QCOMPARE(where->character, bad);
            QCOMPARE(f.dir().readFile("old.xml"), QByteArray("an earlier export"));
            QCOMPARE(f.manager().getExportRefusal(),
                     "Nothing was exported: the Description of the profile in row 2 (\"T %1 "
                     "<b>\") holds the character U+" +
                         QString::number(bad, 16).toUpper().rightJustified(4, '0') +
                         ", which an XML file cannot hold.\n\nChange the Description of that "
                         "profile, then export again.");
            return;
        }
        QVERIFY(!writer.getUnwritableText().has_value());
        QVERIFY(f.manager().getExportRefusal().isEmpty());
        // Only texts the file can hold reach here; profile 1 is the Lithium whose texts are
        // compared after the round trip.
        f.clearRows();
        f.manager().importFile(f.dir().filePath("old.xml"));
        QCOMPARE(f.list().count(), 2);
        QCOMPARE(memberValue(f.profile(1), "description"), readBack);
        QCOMPARE(memberValue(f.profile(1), "title"), QString("T %1 <b>"));
    }

    // The device settings are checked the same way (a definition file may give them texts).
    void deviceSettingTheFileCannotHold() {
        XmlFixture f;
        QVERIFY(f.ok());
        QByteArray vx = f.dir().readFile("master.vx");
        // The brightness line must appear verbatim as the anchor for the inserted text member; if
        // master.vx changes that line, the test stops at the check that follows.
        const QByteArray brightness = "\"brightness\", 5, 0, advanced\n";
        QVERIFY(vx.contains(brightness));
        vx.replace(brightness, brightness +
                                   "    char owner[8]; // string, auto, \"Owner\", "
                                   "\"owner\", \"\", 6, basic\n");
        QVERIFY(f.dir().writeFile("owner.vx", vx));
        QVERIFY2(f.generator().loadVXFile("owner.vx"), qPrintable(f.generator().getLastError()));
        f.addProfile("Lead");
        HParser::StructSetting* owner = f.generator().getGlobalSettings()->getSetting("owner");
        QVERIFY(owner);
        // 0x07 lies in the refused control range.
        owner->setValueQuietly(QString("Bo") + QChar(0x07));

        // Without the device settings block the bad text is not written, so this export succeeds
        // and sets no refusal.
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("profiles.xml"), false));
        QVERIFY(f.manager().getExportRefusal().isEmpty());
        QVERIFY(!f.manager().exportProfiles(f.dir().filePath("settings.xml"), true));
        // settings.xml did not exist before, and a refused export must not create it.
        QVERIFY(!f.dir().exists("settings.xml"));
        QCOMPARE(f.manager().getExportRefusal(),
                 QString("Nothing was exported: the device setting \"Owner\" holds the character "
                         "U+0007, which an XML file cannot hold.\n\nChange that setting, then "
                         "export again."));
        owner->setValueQuietly(QString("Bob"));
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("settings.xml"), true));
        // Once the text is fixed the member is written under its key as the element name.
        QVERIFY(f.dir().readFile("settings.xml").contains("\t\t<owner>Bob</owner>\n"));
    }

    // The shipped default profile files import into profiles inside their variant's limits:
    // no profile refused, every value as the file has it.
    void shippedDefaultProfiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("definitions");
        QTest::newRow("24 V") << "24v"
                              << "24V_rev7.vx";
        QTest::newRow("48 V, FSv1") << "48v"
                                    << "48V_FSv1.vx";
        QTest::newRow("48 V, FSv2") << "48v"
                                    << "48V_FSv2.vx";
        QTest::newRow("72 V") << "72v"
                              << "72V_rev7.vx";
    }
    void shippedDefaultProfiles() {
        QFETCH(QString, file);
        QFETCH(QString, definitions);
        XmlFixture f(definitions);
        QVERIFY(f.ok());
        const QString path = TestSupport::sourcePath(
            QString("resources/saved_profiles/%1_default_profiles.xml").arg(file));
        XMLGeneratorParser::ReadFromXML reader;
        QVERIFY(reader.read(path));
        const QList<ParsedFSElement*> elements = reader.getProfileElements();
        // At least three profiles and no device settings block in each shipped file.
        QVERIFY(elements.size() >= 3);
        QVERIFY(!reader.getGlobalSettingsElement());

        TestSupport::ModalBoxRecorder boxes;  // an "Incompatible Profiles" box would fail here
        f.manager().importFile(path);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(f.list().count(), elements.size());
        int defaults = 0;
        for (int i = 0; i < elements.size(); ++i) {
            const Values v = elements.at(i)->getValues();
            ProfileSettings* p = f.profile(i);
            QCOMPARE(p->getChemistryName(), v.value("name"));
            // Compares each displayed member to the element named by its key, which holds only
            // while toXMLTagName leaves these keys unchanged.
            for (HParser::StructSetting* m : p->getSettings()->getOrderedSettings()) {
                QCOMPARE(m->getValueString(), v.value(m->getKey()));
            }
            QCOMPARE(f.row(i)->isActive(), v.value("active") == "true");
            QCOMPARE(f.row(i)->isDefault(), v.value("defaultprofile") == "true");
            defaults += f.row(i)->isDefault();
        }
        // Exactly one profile of each shipped file is the default.
        QCOMPARE(defaults, 1);
    }

    // A file made for a wider variant is refused under narrower limits.
    void defaultProfilesOfAnotherVariant() {
        XmlFixture f("72V_rev7.vx");
        QVERIFY(f.ok());
        TestSupport::ModalBoxRecorder boxes;
        // One Ok is queued for the expected box, so allAnswered holds only if the import shows it.
        boxes.answer(QMessageBox::Ok);
        f.manager().importFile(
            TestSupport::sourcePath("resources/saved_profiles/24v_default_profiles.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Incompatible Profiles"));
        QVERIFY(boxes.seen().at(0).text.startsWith(
            "The following profiles aren't compatible with the 72V Vantorel's hardware limits."));
    }
};

// The test class is declared in this .cpp with Q_OBJECT, so its moc output is included right
// after.
VANTOREL_TEST_MAIN(XmlProfilesTest)
#include "tst_xmlprofiles.moc"
