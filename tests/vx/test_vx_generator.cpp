// Definition and tooltip files: loading, refusal with file and line, the previous model kept,
// the choice of the hardware-specific file and the lookups of the generator.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/common/sharednames.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"
#include "tests/vx/vxtesthelpers.h"

using HParser::Generator;
using HParser::StructSetting;
using HParser::StructSettings;

namespace {

QString fixture(const QString& name) {
    return TestSupport::sourcePath(QStringLiteral("tests/vx/fixtures/") + name);
}

QByteArray fixtureBytes(const QString& name) {
    return TestSupport::readAll(fixture(name));
}

// The text of the small master file with one struct (by its C identifier) removed.
QByteArray withoutStruct(QByteArray text, const QByteArray& identifier) {
    // end lies just past the newline after the closing brace, as "\n}\n" has 3 characters, so the
    // struct and its closing line are removed while the newline before "struct" stays.
    const int start = text.indexOf("struct " + identifier + " {");
    const int end = text.indexOf("\n}\n", start) + 3;
    return text.remove(start, end - start);
}

// A hardware-specific variant of the small master file: no master mark, the given Lithium
// charge-current maximum, and optionally without hardware version and barcode.
QByteArray strictVariant(const QByteArray& bulkMax, bool withDeviceStructs = true) {
    // In these tests the hardware voltage follows the Lithium bulk_I maximum of the loaded file: 8
    // gives 48, 15 gives 24 and 5 gives 72.
    QByteArray text = fixtureBytes(QStringLiteral("small_master.vx"));
    // Removing this define removes the master mark, so the loaded variant reports isMasterLoaded()
    // false.
    text.replace("#define MASTERVXFILE\n", "");
    const int lithium = text.indexOf("struct lithium_t");
    // The search starts at the Lithium struct, so a bulk_I line in another struct is not touched.
    const int bulk = text.indexOf("unsigned short bulk_I; // num, auto, 0.1, 8,", lithium);
    // 44 is the length of the found text "unsigned short bulk_I; // num, auto, 0.1, 8,", which is
    // replaced with the same text carrying bulkMax in place of 8.
    text.replace(bulk, 44, "unsigned short bulk_I; // num, auto, 0.1, " + bulkMax + ",");
    if (!withDeviceStructs) {
        // Removes the hardware version and barcode structs, which only a master file must have.
        text = withoutStruct(withoutStruct(text, "hw_version_t"), "barcode_t");
    }
    return text;
}

// The version values as a device image's import leaves them.
void setDeviceVersions(Generator& g, int version, int hardware) {
    g.getVersionInfo()->getSetting("version")->setValue(static_cast<double>(version));
    g.getHardwareVersion()->getSetting("version")->setValue(static_cast<double>(hardware));
    // Both structs are marked as read, as an image holding them would leave them;
    // choosesStrictFile then sets these flags again for each row.
    g.setVersionStructsRead(true, true);
}

}  // namespace

class VxGeneratorTest : public QObject {
    Q_OBJECT

private slots:
    void loadsDefinitionAndTooltips() {
        Generator g;
        // A load of definitions and tooltips must emit finished() exactly once.
        QSignalSpy finished(&g, SIGNAL(finished()));
        g.setVXFilePath(fixture("small_master.vx"));
        g.setTooltipsFilePath(fixture("small_tooltips.txt"));
        QVERIFY2(g.loadVXAndTooltips(), qPrintable(g.getLastError()));
        QCOMPARE(finished.count(), 1);
        QVERIFY(g.getLastError().isEmpty());
        // 0x9C00 is the value of the PROFILESTARTADDRESS define in the fixture.
        QCOMPARE(g.getProfileStartAddress(), 0x9C00);
        QVERIFY(g.isMasterLoaded());
        QStringList chemistries;
        for (StructSettings* s : g.getChemistrySettings()) {
            chemistries << s->getDescriptiveName();
            QCOMPARE(s->getStructType(), QStringLiteral("chemistry"));
        }
        // Chemistries come in file order, each with struct type chemistry.
        QCOMPARE(chemistries, QStringList({"Nickel", "Lead", "Lithium"}));
        QCOMPARE(g.getGlobalSettings()->getDescriptiveName(), QStringLiteral("Global settings"));
        QCOMPARE(g.getHardwareVersion()->getStructType(), QStringLiteral("hw_version"));
        // The barcode member's value text reads 0000 after loading.
        QCOMPARE(g.getBarcode()->getSetting("barcode")->getValueString(), QStringLiteral("0000"));
        // Blank lines inside a struct are not members.
        QCOMPARE(g.structSetting("Nickel")->getSettings().size(), 16);
        // The defaults are in place, the early member re-checked by the later one.
        QCOMPARE(g.getGlobalSettings()->getSetting("longpress_time_cs")->getValue(), 60.0);
        QCOMPARE(g.getGlobalStats()->getSetting("avg_Wh")->getValue(), 0.0);
        // The fixture's Lithium bulk_I maximum of 8 gives 48.
        QCOMPARE(g.getHardwareVoltage(), 48);

        const auto tips = g.getTooltips();
        // Tooltips are grouped by section number, and keys() lists the sections in ascending
        // order.
        QCOMPARE(tips.keys(), QList<int>({5, 8, 9}));
        QCOMPARE(tips[5]["brightness"], QStringLiteral("How bright the display is"));
        QCOMPARE(tips[9]["bulk_I"], QStringLiteral("The main charge current, in amps"));
        QCOMPARE(tips[8]["full_V"],
                 QStringLiteral("Voltage at which the charge ends and a second part"));
    }

    void lookups() {
        Generator g;
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        // findStructSettings finds chemistries and device structs by descriptive name,
        // case-sensitively, so "lithium" finds nothing.
        QCOMPARE(g.findStructSettings("Lithium"), g.structSetting("Lithium"));
        QCOMPARE(g.findStructSettings("Page counter"), g.getPageCounter());
        QCOMPARE(g.findDeviceInfoStruct("Barcode"), g.getBarcode());
        QVERIFY(!g.findDeviceInfoStruct("Lithium"));
        // structSetting does not find Global settings, and findDeviceInfoStruct does not find a
        // chemistry.
        QVERIFY(!g.structSetting("Global settings"));
        QVERIFY(!g.findStructSettings("lithium"));
        std::unique_ptr<StructSettings> a(g.newChemistrySettings("Lithium"));
        std::unique_ptr<StructSettings> b(g.newChemistrySettings("Lithium"));
        // Each call builds a new struct, distinct from the generator's own one and without a
        // QObject parent, so the caller owns it, here through unique_ptr.
        QVERIFY(a && b && a.get() != b.get());
        QVERIFY(a.get() != g.structSetting("Lithium"));
        QVERIFY(!a->parent());
        std::unique_ptr<StructSettings> stats(g.newChemistrySettings("Profile stats"));
        QVERIFY(stats);
        // An unknown name gives null.
        QVERIFY(!g.newChemistrySettings("Unknown"));
        g.setGlobalStatsRead(true);
        g.setVersionStructsRead(true, true);
        // Loading again clears the read flags of global stats, version and hardware version.
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        QVERIFY(!g.isGlobalStatsRead());
        QVERIFY(!g.isVersionRead());
        QVERIFY(!g.isHardwareVersionRead());
    }

    void emptyPathChangesNothing() {
        Generator g;
        // With no path set, parsing fails and builds no model.
        QVERIFY(!g.parseVXFile());
        QVERIFY(!g.getGlobalSettings());
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        StructSettings* before = g.getGlobalSettings();
        // An empty path fails without touching the loaded model and without setting an error.
        QVERIFY(!g.loadVXFile(QString()));
        QCOMPARE(g.getGlobalSettings(), before);
        QVERIFY(g.getLastError().isEmpty());
    }

    void refusesBrokenFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("line");  // 0: the report names no line
        QTest::addColumn<QString>("fault");
        // The fault column is only a part of the report, which the test finds with contains.
        QTest::newRow("formula names a missing member")
            << "bad_unknown_member.vx" << 4 << "names \"bulk_X\", which struct \"Global settings\"";
        QTest::newRow("too few columns") << "bad_few_columns.vx" << 4 << "needs 12";
        QTest::newRow("blank column") << "bad_blank_column.vx" << 4 << "is blank";
        QTest::newRow("unknown C type") << "bad_ctype.vx" << 4 << "unknown C type";
        QTest::newRow("unknown kind") << "bad_kind.vx" << 4 << "unknown member kind";
        QTest::newRow("empty scale") << "bad_empty_scale.vx" << 4 << "scale";
        QTest::newRow("formula does not build")
            << "bad_formula_syntax.vx" << 4 << "maximum formula \"type*$\"";
        QTest::newRow("unquoted text") << "bad_unquoted.vx" << 4 << "double quotes";
        QTest::newRow("string without length") << "bad_string_length.vx" << 4 << "array length";
        QTest::newRow("bit count wider than a byte") << "bad_bit_width.vx" << 4 << "does not fit";
        QTest::newRow("no descriptor") << "bad_no_descriptor.vx" << 4 << "no descriptor";
        QTest::newRow("bit run before a byte member")
            << "bad_bitrun.vx" << 6 << "3 bits, which do not end";
        QTest::newRow("bit run at the end") << "bad_bitrun_end.vx" << 5 << "5 bits";
        QTest::newRow("formulas that never settle") << "bad_cycle.vx" << 2 << "without settling";
        QTest::newRow("formulas that fan out without settling")
            << "bad_fanout.vx" << 2 << "without settling";
        QTest::newRow("struct never closed") << "bad_unclosed.vx" << 2 << "closing line";
        QTest::newRow("chemistry of size 0") << "bad_chemistry_size0.vx" << 2 << "size of 0";
        QTest::newRow("chemistry without members")
            << "bad_chemistry_empty.vx" << 2 << "has no members";
        QTest::newRow("address followed by a comment") << "bad_address.vx" << 1 << "not a number";
        QTest::newRow("no address") << "bad_no_address.vx" << 0 << "no profile start address";
        QTest::newRow("missing version struct")
            << "bad_missing_version.vx" << 101 << "no struct of kind \"version\"";
        QTest::newRow("chemistry count")
            << "bad_chemistry_count.vx" << 106
            << "3 chemistry structs, the profile type count asks for 4";
        QTest::newRow("chemistry without modifiable")
            << "bad_missing_member.vx" << 92 << "\"Lithium\" has no member \"modifiable\"";
        // "max temp" and "max_temp" are different keys that give the same element name, so they
        // still collide; the report gives the line of the earlier member as 105.
        QTest::newRow("two keys, one element name")
            << "bad_duplicate_tag.vx" << 106
            << "the key \"max_temp\" of \"stop_T\" gives the element name \"max_temp\", as the "
               "key \"max temp\" of \"max_T\" (line 105) does: files of struct \"Lithium\"";
        QTest::newRow("a hidden member repeats a key")
            << "bad_duplicate_key.vx" << 9
            << "the key \"brightness\" of \"brightness_raw\" gives the element name "
               "\"brightness\", as the key \"brightness\" of \"brightness\" (line 8) does";
    }
    void refusesBrokenFiles() {
        QFETCH(QString, file);
        QFETCH(int, line);
        QFETCH(QString, fault);
        Generator g;
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        // The pointers, a changed value and the stats flag are taken from the good model before
        // the refused load and checked again after it.
        StructSettings* globals = g.getGlobalSettings();
        StructSettings* lithium = g.structSetting("Lithium");
        g.getGlobalSettings()->getSetting("brightness")->setValue(3.0);
        g.setGlobalStatsRead(true);

        QSignalSpy refused(&g, SIGNAL(vxFileRefused(QString)));
        QSignalSpy finished(&g, SIGNAL(finished()));
        VxTest::StdoutCapture out;
        QVERIFY(!g.loadVXFile(fixture(file)));
        const QByteArray printed = out.text();

        const QString report = g.getLastError();
        // For bad_ctype.vx the report must start with "bad_ctype.vx:4: "; the file is named by the
        // name in the table, although the load used the full fixture path.
        const QString where = line > 0 ? QStringLiteral("%1:%2: ").arg(file).arg(line)
                                       : QStringLiteral("%1: ").arg(file);
        QVERIFY2(report.startsWith(where), qPrintable(report));
        QVERIFY2(report.contains(fault), qPrintable(report));
        QCOMPARE(refused.count(), 1);
        // The report goes unchanged to vxFileRefused, to standard output and to getLastError, and
        // finished() is not emitted.
        QCOMPARE(refused.at(0).at(0).toString(), report);
        QVERIFY(printed.contains(report.toUtf8()));
        QCOMPARE(finished.count(), 0);
        // Nothing of the refused file is in use: the previous model is whole and unchanged.
        QCOMPARE(g.getGlobalSettings(), globals);
        QCOMPARE(g.structSetting("Lithium"), lithium);
        QCOMPARE(g.getChemistrySettings().size(), 3);
        QVERIFY(g.isMasterLoaded());
        QVERIFY(g.isGlobalStatsRead());
        QCOMPARE(g.getProfileStartAddress(), 0x9C00);
        QCOMPARE(g.getGlobalSettings()->getSetting("brightness")->getValue(), 3.0);
        QVERIFY(g.getVersionInfo() && g.getPageCounter() && g.getHardwareVersion());
        // A good file afterwards loads and clears the report.
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        QVERIFY(g.getLastError().isEmpty());
    }

    void refusesUnreadableFile() {
        Generator g;
        // With no earlier model an unopenable file leaves no global settings.
        QVERIFY(!g.loadVXFile(fixture("does_not_exist.vx")));
        QVERIFY(g.getLastError().contains("cannot be opened"));
        QVERIFY(!g.getGlobalSettings());
    }

    void definesAndStructKinds() {
        TestSupport::TempWorkDir dir;
        QByteArray text = fixtureBytes("small_master.vx");
        // 040000 is octal for 16384, so the define is read with C's leading-zero octal form.
        text.replace("#define PROFILESTARTADDRESS 0x9C00", "#define PROFILESTARTADDRESS 040000");
        // Without NUMPROFILETYPES the file still loads with 3 chemistries; bad_chemistry_count
        // shows that when the define is there, the count must match it.
        text.replace("#define NUMPROFILETYPES 3\n", "");
        text.replace("\n", "\r\n");  // CR LF line ends read the same
        QVERIFY(dir.writeFile("octal.vx", text));
        Generator g;
        QVERIFY2(g.loadVXFile("octal.vx"), qPrintable(g.getLastError()));
        QCOMPARE(g.getProfileStartAddress(), 16384);
        QCOMPARE(g.getChemistrySettings().size(), 3);
        // The key of brightness reads brightness in this variant too.
        QCOMPARE(g.getGlobalSettings()->getSetting("brightness")->getKey(),
                 QStringLiteral("brightness"));

        // Without the master mark hardware version and barcode are optional; a second struct
        // of a single kind replaces the first.
        QByteArray strict = strictVariant("15", false);
        const int v = strict.indexOf("struct version_t");
        const int end = strict.indexOf("\n}\n", v) + 3;
        // Copies the version_t struct, renames its descriptive name to Version Two and appends it
        // to the end of the file, so the second version struct comes last.
        QByteArray second = strict.mid(v, end - v);
        second.replace("\"Version\", version", "\"Version Two\", version");
        strict.append(second);
        QVERIFY(dir.writeFile("strict.vx", strict));
        QVERIFY2(g.loadVXFile("strict.vx"), qPrintable(g.getLastError()));
        QVERIFY(!g.isMasterLoaded());
        QVERIFY(!g.getHardwareVersion() && !g.getBarcode());
        QCOMPARE(g.getVersionInfo()->getDescriptiveName(), QStringLiteral("Version Two"));
        // The variant's Lithium bulk_I maximum of 15 gives 24.
        QCOMPARE(g.getHardwareVoltage(), 24);

        // A master file must have both device structs.
        QVERIFY(dir.writeFile("master_without_barcode.vx",
                              withoutStruct(fixtureBytes("small_master.vx"), "barcode_t")));
        // The same generator now refuses a master file without barcode, and getLastError names the
        // missing kind.
        QVERIFY(!g.loadVXFile("master_without_barcode.vx"));
        QVERIFY(g.getLastError().contains("no struct of kind \"barcode\""));
    }

    void tooltipSections_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");  // section:name=text;...
        QTest::newRow("before the first section dropped")
            << QByteArray("a \"x\"\nType 5:\nb \"y\"\n") << "5:b=y";
        QTest::newRow("no section at all") << QByteArray("a \"x\"\n") << "0:a=x";
        QTest::newRow("section 0 in the middle dropped")
            << QByteArray("Type 0\na \"x\"\nType 6\nb \"y\"\n") << "6:b=y";
        // A Type 0 section is dropped when another section follows it and kept when it is the last
        // one.
        QTest::newRow("section 0 last kept")
            << QByteArray("Type 6\nb \"y\"\nType 0\na \"x\"\n") << "0:a=x;6:b=y";
        // A repeated section number keeps only its later entries, so section 7's a=x is gone.
        QTest::newRow("section used twice keeps the later")
            << QByteArray("Type 7\na \"x\"\nType 8\nc \"z\"\nType 7\nb \"y\"\n") << "7:b=y;8:c=z";
        // The section number is the first run of digits on the line, so the 24 in the trailing
        // comment is ignored; tabs and spaces before the name are skipped too.
        QTest::newRow("first digits of the line")
            << QByteArray("Type 10: // Lead 24\n\t  bulk_I\t\"amps\"\n") << "10:bulk_I=amps";
        QTest::newRow("blank lines ignored")
            << QByteArray("\n\nType 9\n\n   \na \"x\"\n\n") << "9:a=x";
    }
    void tooltipSections() {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile("tips.txt", text));
        Generator g;
        g.setTooltipsFilePath("tips.txt");
        QStringList got;
        const auto map = g.parseTooltipsFile();
        // Walks sections and then names in map order, building section:name=text entries joined by
        // ';'.
        for (auto s = map.begin(); s != map.end(); ++s) {
            for (auto t = s.value().begin(); t != s.value().end(); ++t) {
                got << QStringLiteral("%1:%2=%3").arg(s.key()).arg(t.key(), t.value());
            }
        }
        QCOMPARE(got.join(';'), expected);
        QVERIFY(g.getLastError().isEmpty());
    }

    void refusesBrokenTooltips_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("fault");
        QTest::newRow("no quoted text") << "bad_tooltips_noquote.txt"
                                        << "bad_tooltips_noquote.txt:3: the tooltip of "
                                           "\"flip_display\" has no text";
        QTest::newRow("no member name") << "bad_tooltips_noname.txt"
                                        << "bad_tooltips_noname.txt:2: the tooltip line does "
                                           "not begin with a member name";
    }
    void refusesBrokenTooltips() {
        QFETCH(QString, file);
        QFETCH(QString, fault);
        Generator g;
        g.setVXFilePath(fixture("small_master.vx"));
        g.setTooltipsFilePath(fixture("small_tooltips.txt"));
        QVERIFY(g.loadVXAndTooltips());
        const auto before = g.getTooltips();
        QVERIFY(!before.isEmpty());
        g.setTooltipsFilePath(fixture(file));
        QSignalSpy refused(&g, SIGNAL(vxFileRefused(QString)));
        VxTest::StdoutCapture out;
        // A refused tooltip file yields an empty map and an error that starts with the file name
        // and line.
        QVERIFY(g.parseTooltipsFile().isEmpty());
        QVERIFY2(g.getLastError().startsWith(fault), qPrintable(g.getLastError()));
        // The refused tooltips fire vxFileRefused a second time; loadVXAndTooltips still returns
        // true and keeps the tooltips from before.
        QVERIFY(g.loadVXAndTooltips());  // the definitions load; the tooltips stay as they were
        QCOMPARE(g.getTooltips(), before);
        QCOMPARE(refused.count(), 2);
    }

    void missingTooltipFileIsSilent() {
        Generator g;
        g.setVXFilePath(fixture("small_master.vx"));
        g.setTooltipsFilePath(fixture("no_such_tooltips.txt"));
        // A missing tooltip file is no error: the load succeeds, the tooltips are empty and no
        // message is set.
        QVERIFY(g.loadVXAndTooltips());
        QVERIFY(g.getTooltips().isEmpty());
        QVERIFY(g.getLastError().isEmpty());
        g.setTooltipsFilePath(QString());
        // An empty tooltip path also yields an empty map.
        QVERIFY(g.parseTooltipsFile().isEmpty());
    }

    // The file is chosen from the version values that a device image held: a struct it
    // lacked chooses nothing, whatever its defaults say (the master file's hardware version
    // defaults to 1, which would choose the 48 V file).
    void choosesStrictFile_data() {
        QTest::addColumn<int>("version");
        QTest::addColumn<int>("hardware");
        QTest::addColumn<bool>("versionRead");
        QTest::addColumn<bool>("hardwareRead");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("voltage");
        // Version 1 picks the 48V FSv1 file whatever the hardware; otherwise hardware 1 or 4 gives
        // FSv2, 2 gives 24V rev7, 5 gives 72V rev7, and 0 or 3 give none.
        QTest::newRow("version 1 whatever the hardware")
            << 1 << 5 << true << true << SharedNames::vx48VFSv1File << 48;
        QTest::newRow("hardware 1") << 0 << 1 << true << true << SharedNames::vx48VFSv2File << 48;
        QTest::newRow("hardware 4") << 0 << 4 << true << true << SharedNames::vx48VFSv2File << 48;
        QTest::newRow("hardware 2") << 0 << 2 << true << true << SharedNames::vx24VRev7File << 24;
        QTest::newRow("hardware 5") << 2 << 5 << true << true << SharedNames::vx72VRev7File << 72;
        QTest::newRow("hardware 3: none") << 0 << 3 << true << true << QString() << 48;
        QTest::newRow("hardware 0: none") << 0 << 0 << true << true << QString() << 48;
        QTest::newRow("version 1 read, no hardware version")
            << 1 << 1 << true << false << SharedNames::vx48VFSv1File << 48;
        // With the version read but not the hardware version, only version 1 chooses a file.
        QTest::newRow("no hardware version read: none")
            << 2 << 1 << true << false << QString() << 48;
        QTest::newRow("no version read: the hardware decides")
            << 1 << 2 << false << true << SharedNames::vx24VRev7File << 24;
        QTest::newRow("neither read: none") << 2 << 4 << false << false << QString() << 48;
    }
    void choosesStrictFile() {
        QFETCH(int, version);
        QFETCH(int, hardware);
        QFETCH(bool, versionRead);
        QFETCH(bool, hardwareRead);
        QFETCH(QString, file);
        QFETCH(int, voltage);
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile(SharedNames::masterVXFile, fixtureBytes("small_master.vx")));
        // The FSv1 variant lacks the hardware version and barcode structs, so only after that file
        // is getHardwareVersion() null.
        QVERIFY(dir.writeFile(SharedNames::vx48VFSv1File, strictVariant("8", false)));
        QVERIFY(dir.writeFile(SharedNames::vx48VFSv2File, strictVariant("8")));
        QVERIFY(dir.writeFile(SharedNames::vx24VRev7File, strictVariant("15")));
        QVERIFY(dir.writeFile(SharedNames::vx72VRev7File, strictVariant("5")));
        Generator g;
        g.loadMasterVXFile();
        QVERIFY(g.isMasterLoaded());
        setDeviceVersions(g, version, hardware);
        // Replaces the flags that setDeviceVersions set to true with the row's own.
        g.setVersionStructsRead(versionRead, hardwareRead);
        // strictVXFileNameOfImage follows the read flags; strictVXFileName is compared only when
        // both were read, since the table fixes its result only then.
        QCOMPARE(g.strictVXFileNameOfImage(), file);
        if (versionRead && hardwareRead) {
            QCOMPARE(g.strictVXFileName(), file);
        }
        StructSettings* masterGlobals = g.getGlobalSettings();

        QSignalSpy strict(&g, SIGNAL(strictVXFileLoaded()));
        // When a file is chosen it is loaded and strictVXFileLoaded is emitted once; with none
        // chosen the master and its structs stay and no error is set.
        g.chooseNewVXFile();
        QCOMPARE(strict.count(), file.isEmpty() ? 0 : 1);
        QCOMPARE(g.isMasterLoaded(), file.isEmpty());
        QCOMPARE(g.getHardwareVoltage(), voltage);
        if (file.isEmpty()) {
            QCOMPARE(g.getGlobalSettings(), masterGlobals);
            QVERIFY(g.getLastError().isEmpty());
        } else {
            QCOMPARE(g.getHardwareVersion() == nullptr, file == SharedNames::vx48VFSv1File);
        }

        QSignalSpy master(&g, SIGNAL(masterVXFileLoaded()));
        // Loading the master again emits masterVXFileLoaded and brings back the master mark and
        // 48.
        g.loadMasterVXFile();
        QCOMPARE(master.count(), 1);
        QVERIFY(g.isMasterLoaded());
        QCOMPARE(g.getHardwareVoltage(), 48);
    }

    // A broken hardware-specific file is refused: the master stays, no strict signal.
    void refusedStrictFileKeepsMaster() {
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile(SharedNames::masterVXFile, fixtureBytes("small_master.vx")));
        QByteArray broken = strictVariant("15");
        // "*," leaves the scale column without a number, so the 24 V variant is refused.
        broken.replace("*0.001, 1, \"Charge Current\"", "*, 1, \"Charge Current\"");
        QVERIFY(dir.writeFile(SharedNames::vx24VRev7File, broken));
        Generator g;
        g.loadMasterVXFile();
        setDeviceVersions(g, 0, 2);
        StructSettings* lithium = g.structSetting("Lithium");
        QSignalSpy strict(&g, SIGNAL(strictVXFileLoaded()));
        QSignalSpy refused(&g, SIGNAL(vxFileRefused(QString)));
        VxTest::StdoutCapture out;
        g.chooseNewVXFile();
        QCOMPARE(strict.count(), 0);
        QCOMPARE(refused.count(), 1);
        // The report starts with the shared file name of the refused variant.
        QVERIFY2(g.getLastError().startsWith("24V_rev7.vx:"), qPrintable(g.getLastError()));
        QVERIFY(g.isMasterLoaded());
        QCOMPARE(g.structSetting("Lithium"), lithium);
        // The master's voltage of 48 stays, since nothing of the refused file is used.
        QCOMPARE(g.getHardwareVoltage(), 48);
    }

    // After a re-parse the previous structs stay valid for those who still hold them.
    void previousStructsStayValid() {
        Generator g;
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        StructSettings* old = g.getGlobalSettings();
        StructSetting* brightness = old->getSetting("brightness");
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        QVERIFY(g.getGlobalSettings() != old);
        // The member of the replaced struct must still accept a value and format it as "4" after
        // the reload.
        brightness->setValue(4.0);
        QCOMPARE(brightness->getValueString(), QStringLiteral("4"));
    }

    // The generator's own structs re-checks: Nickel's limits follow nominal_full_V.
    void nickelRechecks() {
        Generator g;
        QVERIFY(g.loadVXFile(fixture("small_master.vx")));
        StructSettings* nickel = g.structSetting("Nickel");
        StructSetting* nominal = nickel->getSetting("nominal_full_V");
        StructSetting* maxV = nickel->getSetting("max_V");
        StructSetting* bulkStart = nickel->getSetting("bulk_start_V");
        // With the fixture's default nominal_full_V, max_V reads 45 and bulk_start_V reads 30.
        QCOMPARE(maxV->getValue(), 45.0);
        QCOMPARE(bulkStart->getValue(), 30.0);
        QSignalSpy maxSpy(maxV, SIGNAL(valueChanged()));
        QSignalSpy startSpy(bulkStart, SIGNAL(valueChanged()));
        nominal->setValue(24.0);  // max_V limited to 33.6, bulk_start_V not above 24
        QCOMPARE(maxV->getValue(), 33.6);
        QCOMPARE(bulkStart->getValue(), 24.0);
        // Each dependent member emits valueChanged exactly once for the single change of
        // nominal_full_V.
        QCOMPARE(maxSpy.count(), 1);
        QCOMPARE(startSpy.count(), 1);
        nominal->setValue(40.0);  // max_V must now be at least 40
        QCOMPARE(maxV->getValue(), 40.0);
    }
};

VANTOREL_TEST_MAIN(VxGeneratorTest)
#include "test_vx_generator.moc"
