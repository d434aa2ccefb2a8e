// Member lines, the value rules of members and structs, and the value text.
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <limits>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/testmain.h"
#include "tests/vx/vxtesthelpers.h"

using HParser::StructSetting;
using HParser::StructSettings;
using VxTest::numLine;

// Registering Kind with QMetaType lets addColumn and QFETCH carry it, since it is not a built-in
// type.
Q_DECLARE_METATYPE(StructSetting::Kind)

class VxSettingTest : public QObject {
    Q_OBJECT

    static std::unique_ptr<StructSettings> make(const QStringList& lines) {
        // The unique_ptr takes ownership of the struct the helper returns, so each test frees it
        // on exit.
        return std::unique_ptr<StructSettings>(VxTest::makeStruct(lines));
    }

private slots:
    // Each row gives a member line and the fields the parser should take from it: the declaration
    // before the semicolon yields name, C type and array length, and the text after // yields the
    // comma-separated descriptor columns.
    void readsMemberLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cType");
        QTest::addColumn<int>("arrayLength");
        QTest::addColumn<StructSetting::Kind>("kind");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("defaultText");  // formula text for num
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("basic");

        // A num line has twelve columns: kind, size, minimum, maximum, scale with a leading *,
        // decimals, display name, unit, key, default, order, and basic or advanced. The minimum
        // and maximum may be formulas such as bulk_I.
        QTest::newRow("num")
            << "unsigned short start_I; // num, auto, 0.1, bulk_I, *0.001, 1, \"Slow Start "
               "Current\", \"Amps\", \"slow_start_current\", 0.5, 5, advanced"
            << "start_I"
            << "unsigned short" << 0 << StructSetting::Num << "auto"
            << "Slow Start Current"
            << "slow_start_current"
            << "Amps"
            << "0.5"
            << "5" << false;
        // A bool line has seven columns with no limits, scale, decimals or unit, so its unit comes
        // back empty and its default is plain text.
        QTest::newRow("bool")
            << "unsigned char external_thermistor; // bool, auto, \"Thermistor Reqd?\", "
               "\"thermistor\", 0, 4, basic"
            << "external_thermistor"
            << "unsigned char" << 0 << StructSetting::Bool << "auto"
            << "Thermistor Reqd?"
            << "thermistor"
            << ""
            << "0"
            << "4" << true;
        // For title[12], the array length is 12 while the C type stays char.
        QTest::newRow("string")
            << "char title[12]; // string, auto, \"Name\", \"title\", \"Lithium\", 0, basic"
            << "title"
            << "char" << 12 << StructSetting::String << "auto"
            << "Name"
            << "title"
            << ""
            << "Lithium"
            << "0" << true;
        // Here the display name is "barcode" and the key is "not displayed"; both are taken
        // exactly as written, and a negative order is accepted.
        QTest::newRow("barcode")
            << "char barcode[5]; // string, auto, \"barcode\", \"not displayed\", \"00000\", -2, "
               "basic"
            << "barcode"
            << "char" << 5 << StructSetting::String << "auto"
            << "barcode"
            << "not displayed"
            << ""
            << "00000"
            << "-2" << true;
        // fromUtf8 keeps the degree sign intact, and the unit column returns it unchanged.
        QTest::newRow("degree sign kept")
            << QString::fromUtf8(
                   "signed char max_T; // num, auto, -20, 60, *1, 0, \"Max Temp\", "
                   "\"°C\", \"max_temperature\", 45, 3, basic")
            << "max_T"
            << "signed char" << 0 << StructSetting::Num << "auto"
            << "Max Temp"
            << "max_temperature" << QString::fromUtf8("°C") << "45"
            << "3" << true;
        // Mixed-case type words and doubled spaces are normalised to "unsigned char", and a space
        // before the semicolon is tolerated.
        QTest::newRow("type words normalised")
            << "Unsigned  Char level ; // num, auto, 0, 9, *1, 0, \"Level\", \"\", \"level\", 1, "
               "1, basic"
            << "level"
            << "unsigned char" << 0 << StructSetting::Num << "auto"
            << "Level"
            << "level"
            << ""
            << "1"
            << "1" << true;
        // Only the double slash opens the descriptor, so the single slashes in the unit and in the
        // default formula survive in the fields.
        QTest::newRow("single slashes kept")
            << "unsigned long avg; // num, auto, 0, 9, *1, 2, \"Average\", \"Wh/Charge\", "
               "\"calculated\", (Wh/charge_count), 2, basic"
            << "avg"
            << "unsigned long" << 0 << StructSetting::Num << "auto"
            << "Average"
            << "calculated"
            << "Wh/Charge"
            << "(Wh/charge_count)"
            << "2" << true;
        // A bit count in place of auto is kept as the size text "1".
        QTest::newRow("bit-sized bool")
            << "unsigned char active; // bool, 1, \"Active\", \"active\", 1, -2, basic"
            << "active"
            << "unsigned char" << 0 << StructSetting::Bool << "1"
            << "Active"
            << "active"
            << ""
            << "1"
            << "-2" << true;
        // LEN is not a number, so the array length reads 0 while getIsArray is still true because
        // the line has a bracket.
        QTest::newRow("symbolic array length")
            << "char note[LEN]; // string, auto, \"Note\", \"note\", \"\", 1, advanced"
            << "note"
            << "char" << 0 << StructSetting::String << "auto"
            << "Note"
            << "note"
            << ""
            << ""
            << "1" << false;
    }
    void readsMemberLines() {
        QFETCH(QString, line);
        StructSetting s(line);
        QFETCH(QString, name);
        QFETCH(QString, cType);
        QFETCH(int, arrayLength);
        QFETCH(StructSetting::Kind, kind);
        QCOMPARE(s.getName(), name);
        QCOMPARE(s.getCType(), cType);
        QCOMPARE(s.getArrayLength(), arrayLength);
        QCOMPARE(s.getIsArray(), line.contains('['));
        QCOMPARE(s.getKind(), kind);
        QTEST(s.getSize(), "size");
        QTEST(s.getDisplayName(), "displayName");
        QTEST(s.getKey(), "key");
        QTEST(s.getUnit(), "unit");
        // A num default is a formula, so its text is compared; other kinds keep their default as
        // plain text.
        QTEST(
            kind == StructSetting::Num ? s.getDefaultValue()->getFormulaText() : s.getDefaultText(),
            "defaultText");
        QTEST(s.getOrder()->getFormulaText(), "order");
        QTEST(s.isBasic(), "basic");
        // A freshly parsed member starts disabled, whether it is basic or advanced.
        QCOMPARE(s.isEnabled(), false);
        if (name == QLatin1String("note")) {
            // A symbolic length is no length: refused as a string member without room.
            QVERIFY(!s.isWellFormed());
        } else {
            // QVERIFY2 prints the parser's message if a good line is refused.
            QVERIFY2(s.isWellFormed(), qPrintable(s.getParseError()));
        }
    }

    // Only the text 1 reads as true; "true" does not count as a true default.
    void boolDefaults_data() {
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << "1" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("true is not 1") << "true" << false;
    }
    void boolDefaults() {
        QFETCH(QString, column);
        StructSetting s("unsigned char f; // bool, 1, \"F\", \"f\", " + column + ", 1, basic");
        QTEST(s.getDefaultBool(), "expected");
        // resetToDefault copies the default into the value, so the value matches the expected
        // default.
        s.resetToDefault();
        QTEST(s.getBoolValue(), "expected");
    }

    void listMembers() {
        StructSetting s(
            "unsigned char mode; // list, auto, \"Mode\", \"mode\", \"Fast\", 3, {\"Slow\", "
            "\"Normal\", \"Fast\"}, advanced");
        // The same descriptor on a plain unsigned char is refused, because a list needs an array
        // declaration.
        QVERIFY2(!s.isWellFormed(), "a list member needs an array length");
        StructSetting t(
            "char mode[8]; // list, auto, \"Mode\", \"mode\", \"Fast\", 3, {\"Slow\", "
            "\"Normal\", \"Fast\"}, advanced");
        QVERIFY2(t.isWellFormed(), qPrintable(t.getParseError()));
        QCOMPARE(t.getKind(), StructSetting::List);
        // The quotes around each list item are removed.
        QCOMPARE(t.getListItems(), QStringList({"Slow", "Normal", "Fast"}));
        QCOMPARE(t.isBasic(), false);
        t.resetToDefault();  // a list keeps its value
        // The default "Fast" is not applied, so the value text stays empty after the reset.
        QCOMPARE(t.getValueString(), QString());
    }

    // Each row pairs a faulty line with a distinctive fragment of the expected parse error,
    // matched with contains.
    void refusesMalformedLines_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("fault");
        // The tail supplies the last six num columns, so with "num, auto, 0, 9, *1, 0" in front a
        // row has the full twelve.
        const QString tail = ", \"Level\", \"\", \"level\", 0, 1, basic";
        // This line drops one column, and the message names both the needed and the found counts.
        QTest::newRow("too few num columns") << "unsigned char level; // num, auto, 0, 9, *1, 0, "
                                                "\"Level\", \"\", \"level\", 0, basic"
                                             << "needs 12 descriptor columns, this line has 11";
        // Columns in messages count from 0 at the kind word: num is 0, auto 1, 0 is 2, 9 is 3, so
        // the empty field is column 4.
        QTest::newRow("blank column")
            << "unsigned char level; // num, auto, 0, 9, , *1, 0" + tail << "column 4 is blank";
        QTest::newRow("too few bool columns")
            << "unsigned char f; // bool, 1, \"F\", \"f\", 0, basic"
            << "needs 7";
        // A line with no // at all and a line with only blanks after the semicolon give different
        // messages.
        QTest::newRow("no descriptor") << "unsigned char level;"
                                       << "no descriptor";
        QTest::newRow("only blanks after semicolon") << "unsigned char level;   "
                                                     << "no descriptor columns";
        QTest::newRow("no declaration") << "; // num"
                                        << "no declaration";
        QTest::newRow("unknown kind") << "unsigned char level; // number, auto, 0, 9, *1, 0" + tail
                                      << "unknown member kind \"number\"";
        // These are valid C spellings, yet the parser refuses them, while "long long" (used in
        // rounds) is accepted.
        QTest::newRow("signed long long") << "signed long long e; // num, auto, 0, 9, *1, 0" + tail
                                          << "unknown C type \"signed long long\"";
        QTest::newRow("bare unsigned")
            << "unsigned e; // num, auto, 0, 9, *1, 0" + tail << "unknown C type \"unsigned\"";
        QTest::newRow("short int")
            << "short int e; // num, auto, 0, 9, *1, 0" + tail << "unknown C type \"short int\"";
        // With counting from 0, the display name is column 6 and must be a double-quoted text.
        QTest::newRow("unquoted name") << "unsigned char level; // num, auto, 0, 9, *1, 0, Level, "
                                          "\"\", \"level\", 0, 1, basic"
                                       << "display name column (column 6)";
        // The comma inside the quotes still splits the field, so the display name column is
        // refused.
        QTest::newRow("comma inside a quoted text")
            << "unsigned char level; // num, auto, 0, 9, *1, 0, \"Level, fine\", \"\", \"level\", "
               "0, 1, basic"
            << "display name column";
        // A scale of "*" with nothing after it is refused.
        QTest::newRow("empty scale")
            << "unsigned char level; // num, auto, 0, 9, *, 0" + tail << "scale";
        QTest::newRow("string without length")
            << "char title; // string, auto, \"Name\", \"title\", \"x\", 0, basic"
            << "needs an array length";
        // The size column must be auto or a plain bit count.
        QTest::newRow("bit count not a number")
            << "unsigned char l; // num, 4b, 0, 9, *1, 0" + tail << "auto or a bit count";
        // Nine bits do not fit in an unsigned char.
        QTest::newRow("bit count wider than the type")
            << "unsigned char l; // num, 9, 0, 9, *1, 0" + tail << "does not fit";
        // A bool is refused above 8 bits even when its C type is wider.
        QTest::newRow("bool wider than a byte")
            << "unsigned short f; // bool, 9, \"F\", \"f\", 0, 1, basic"
            << "does not fit";
        // A lone double quote makes an unbalanced text, which the parser refuses.
        QTest::newRow("single quote character")
            << "char t[4]; // string, auto, \", \"t\", \"x\", 0, basic"
            << "double quotes";
    }
    void refusesMalformedLines() {
        QFETCH(QString, line);
        QFETCH(QString, fault);
        StructSetting s(line);
        QVERIFY(!s.isWellFormed());
        QVERIFY2(s.getParseError().contains(fault), qPrintable(s.getParseError()));
        // Still a complete object: every formula exists, nothing crashes.
        QVERIFY(s.getMinimum() && s.getMaximum() && s.getScale() && s.getDecimals() &&
                s.getDefaultValue() && s.getOrder());
        // Neither call has a result to check here; the test only needs them to finish on a refused
        // member.
        s.resetToDefault();
        s.getValueString();
    }

    void clampsToLimits() {
        // numLine's arguments are used throughout as C type, name, minimum, maximum, scale,
        // decimals, default, then optionally order and level; here the range is 1 to 10 with
        // default 5.
        auto st = make({numLine("unsigned char", "x", "1", "10", "1", "0", "5")});
        StructSetting* x = st->getSetting("x");
        QSignalSpy spy(x, SIGNAL(valueChanged()));
        // An out-of-range value is clamped to the maximum 10 and stored with one signal, and
        // setValue returns false to report the clamp.
        QCOMPARE(x->setValue(12.0), false);
        QCOMPARE(x->getValue(), 10.0);
        QCOMPARE(spy.count(), 1);
        // The clamped 12 again gives 10, the current value, so nothing is stored or emitted.
        QCOMPARE(x->setValue(12.0), true);  // nothing changes: no signal, true
        QCOMPARE(spy.count(), 1);
        QCOMPARE(x->setValue(std::numeric_limits<double>::infinity()), false);
        QCOMPARE(x->getValue(), 1.0);
        QCOMPARE(x->setValue(std::nan("")), false);
        QCOMPARE(x->getValue(), 0.0);  // not-a-number passes the limits and rounds to 0
        // An in-range value is stored as given, and setValue returns true.
        QCOMPARE(x->setValue(7.0), true);
        QCOMPARE(x->getValue(), 7.0);
    }

    void minimumAboveMaximum() {
        // With minimum 20 above maximum 10, the default 5, 3 and 30 all end at 10, so the maximum
        // is applied last.
        auto st = make({numLine("unsigned char", "x", "20", "10", "1", "0", "5")});
        StructSetting* x = st->getSetting("x");
        QCOMPARE(x->getValue(), 10.0);
        x->setValue(3.0);
        QCOMPARE(x->getValue(), 10.0);
        x->setValue(30.0);
        QCOMPARE(x->getValue(), 10.0);
    }

    // Ties round toward positive infinity: 2.5 becomes 3 but -2.5 becomes -2, and -0.125 becomes
    // -0.12.
    void rounds_data() {
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<double>("in");
        QTest::addColumn<double>("out");
        QTest::newRow("0.125 up") << "2" << 0.125 << 0.13;
        QTest::newRow("-0.125 up") << "2" << -0.125 << -0.12;
        QTest::newRow("2.5") << "0" << 2.5 << 3.0;
        QTest::newRow("-2.5") << "0" << -2.5 << -2.0;
        QTest::newRow("-0.5") << "0" << -0.5 << 0.0;
        // Results are not held to a 32-bit range.
        QTest::newRow("past 2^31 no saturation") << "0" << 2147483648.4 << 2147483648.0;
        QTest::newRow("2^32-1 kept") << "0" << 4294967295.0 << 4294967295.0;
        QTest::newRow("2^32-1 with decimals") << "3" << 4294967.295 << 4294967.295;
        QTest::newRow("-2^63 kept") << "0" << -9223372036854775808.0 << -9223372036854775808.0;
        QTest::newRow("2^64 kept") << "0" << 18446744073709551616.0 << 18446744073709551616.0;
        QTest::newRow("huge") << "0" << 1e300 << 1e300;
        // Only infinities saturate, to the largest finite double.
        QTest::newRow("infinity saturates")
            << "0" << std::numeric_limits<double>::infinity() << std::numeric_limits<double>::max();
        QTest::newRow("minus infinity saturates") << "0" << -std::numeric_limits<double>::infinity()
                                                  << -std::numeric_limits<double>::max();
        QTest::newRow("not a number") << "2" << std::nan("") << 0.0;
        // 10 to the 400th is beyond a double, yet the row expects 2.5 to round to 3, as with no
        // decimals.
        QTest::newRow("decimals without a power of ten") << "400" << 2.5 << 3.0;
    }
    void rounds() {
        QFETCH(QString, decimals);
        QFETCH(double, in);
        // The limits 0 to 1 do not matter, because roundToDecimals is called directly and, as the
        // 1e300 row shows, does not clamp.
        auto st = make({numLine("long long", "x", "0", "1", "1", decimals, "0")});
        QTEST(st->getSetting("x")->roundToDecimals(in), "out");
    }

    // Every whole number a member's C type can hold, and every raw step times its scale, reads
    // back from its value text unchanged; texts of six digits or fewer look as before.
    void valueTextRoundTrip_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("scale");
        QTest::addColumn<QString>("decimals");
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("small") << "unsigned char"
                               << "1"
                               << "0" << 12.0 << "12";
        QTest::newRow("fraction") << "unsigned short"
                                  << "0.001"
                                  << "3" << 0.087 << "0.087";
        QTest::newRow("milli steps at the top") << "unsigned short"
                                                << "0.001"
                                                << "3" << 65.535 << "65.535";
        // Values of six digits or fewer keep the short exponent form, so a million reads "1e+06".
        QTest::newRow("a million stays short") << "unsigned long"
                                               << "1"
                                               << "0" << 1e6 << "1e+06";
        // Past six digits, whole values are printed in full.
        QTest::newRow("seven digits") << "unsigned long"
                                      << "1"
                                      << "0" << 1234567.0 << "1234567";
        QTest::newRow("2^31") << "unsigned long"
                              << "1"
                              << "0" << 2147483648.0 << "2147483648";
        QTest::newRow("2^32-1") << "unsigned long"
                                << "1"
                                << "0" << 4294967295.0 << "4294967295";
        QTest::newRow("-2^31") << "long"
                               << "1"
                               << "0" << -2147483648.0 << "-2147483648";
        QTest::newRow("2^32-1 milli steps") << "unsigned long"
                                            << "0.001"
                                            << "3" << 4294967.295 << "4294967.295";
        QTest::newRow("2^32-1 tenths") << "unsigned long"
                                       << "0.1"
                                       << "1" << 429496729.5 << "429496729.5";
        QTest::newRow("2^32-1 hundredths") << "unsigned long"
                                           << "0.01"
                                           << "2" << 42949672.95 << "42949672.95";
        // The digits beyond a double's precision come out as zeros; this text still parses back to
        // exactly -2^63.
        QTest::newRow("-2^63") << "long long"
                               << "1"
                               << "0" << -9223372036854775808.0 << "-9223372036854776000";
        QTest::newRow("2^63-1 as a double")
            << "long long"
            << "1"
            << "0" << 9223372036854775807.0 << "9223372036854776000";
        QTest::newRow("2^64-1 as a double")
            << "unsigned long long"
            << "1"
            << "0" << 18446744073709551615.0 << "18446744073709552000";
        // 2^53+2 is an exact double and prints with all its digits.
        QTest::newRow("2^53+2") << "long long"
                                << "1"
                                << "0" << 9007199254740994.0 << "9007199254740994";
    }
    void valueTextRoundTrip() {
        QFETCH(QString, type);
        QFETCH(QString, scale);
        QFETCH(QString, decimals);
        QFETCH(double, v);
        QFETCH(QString, text);
        // y's default is the formula x, so evaluating it reads x's value; the limits of ±1e30 keep
        // every row unclamped.
        auto st = make({numLine(type, "x", "-1e30", "1e30", scale, decimals, "0"),
                        numLine(type, "y", "-1e30", "1e30", scale, decimals, "x")});
        StructSetting* x = st->getSetting("x");
        QVERIFY(x->setValue(v));
        QCOMPARE(x->getValue(), v);
        QCOMPARE(x->getValueString(), text);
        QCOMPARE(x->getValueString().toDouble(), v);
        // A re-check and a copy go through the text: the value survives both.
        x->on_formulasMemberSettingChanged();
        QCOMPARE(x->getValue(), v);
        std::unique_ptr<StructSettings> c(st->copy());
        QCOMPARE(c->getSetting("x")->getValue(), v);
        // The copy holds the same value, so equals finds no difference.
        QVERIFY(c->equals(st.get()));
        // A formula variable sees it exactly as well.
        QCOMPARE(st->getSetting("y")->getDefaultValue()->evaluate(), v);
    }

    void valueTextsByKind() {
        auto st = make({numLine("unsigned char", "n", "0", "9", "1", "0", "3"),
                        "unsigned char b; // bool, 1, \"B\", \"b\", 1, 1, basic",
                        "char s[6]; // string, auto, \"S\", \"s\", \"abc\", 2, basic",
                        "unsigned char k; // kind, auto, \"K\", \"k\", 1, 3, basic"});
        QCOMPARE(st->getSetting("n")->getValueString(), QStringLiteral("3"));
        QCOMPARE(st->getSetting("b")->getValueString(), QStringLiteral("true"));
        QCOMPARE(st->getSetting("s")->getValueString(), QStringLiteral("abc"));
        QCOMPARE(st->getSetting("k")->getValueString(), QStringLiteral("ERROR"));
    }

    void advancedMembers() {
        auto st =
            make({numLine("unsigned char", "adv", "0", "100", "1", "0", "20", "0", "advanced"),
                  numLine("unsigned char", "bas", "0", "100", "1", "0", "20", "1")});
        StructSetting* adv = st->getSetting("adv");
        StructSetting* bas = st->getSetting("bas");
        QSignalSpy view(adv, SIGNAL(enableView(bool)));
        QCOMPARE(adv->setValue(50.0), true);  // disabled: takes the default, reports true
        QCOMPARE(adv->getValue(), 20.0);
        // Enabling an advanced member emits enableView(true) once.
        adv->setEnabled(true);
        QCOMPARE(view.count(), 1);
        QCOMPARE(view.at(0).at(0).toBool(), true);
        QCOMPARE(adv->setValue(50.0), true);
        QCOMPARE(adv->getValue(), 50.0);
        // 150 is above the maximum 100, so setValue reports false.
        QCOMPARE(adv->setValue(150.0), false);
        // Disabling puts the default 20 back and emits enableView(false).
        adv->setEnabled(false);
        QCOMPARE(adv->getValue(), 20.0);
        QCOMPARE(view.count(), 2);
        QCOMPARE(view.at(1).at(0).toBool(), false);
        QSignalSpy basicView(bas, SIGNAL(enableView(bool)));
        // setEnabled on a basic member emits nothing and leaves it disabled, yet setValue still
        // takes 70.
        bas->setEnabled(true);
        QCOMPARE(basicView.count(), 0);
        QCOMPARE(bas->isEnabled(), false);
        QCOMPARE(bas->setValue(70.0), true);
        // Marking keeps the value and says nothing.
        adv->markEnabled(true);
        QCOMPARE(view.count(), 2);
        // After markEnabled, the default 20 is still the value until a new setValue.
        QCOMPARE(adv->getValue(), 20.0);
        QCOMPARE(adv->setValue(60.0), true);
        QCOMPARE(adv->getValue(), 60.0);
        // Unlike setEnabled, markEnabled does enable a basic member, still without a signal.
        bas->markEnabled(true);
        QCOMPARE(basicView.count(), 0);
        QVERIFY(bas->isEnabled());
    }

    void stringMembers() {
        auto st =
            make({"char title[12]; // string, auto, \"Name\", \"title\", \"Lithium\", 0, "
                  "basic"});
        StructSetting* t = st->getSetting("title");
        QCOMPARE(t->getValueString(), QStringLiteral("Lithium"));
        QSignalSpy spy(t, SIGNAL(valueChanged()));
        t->setValue(QStringLiteral("ABCDEFGHIJKLMNOP"));
        // The 16 letters are cut to 11 characters, one fewer than the array length 12.
        QCOMPARE(t->getValueString(), QStringLiteral("ABCDEFGHIJK"));
        QCOMPARE(spy.count(), 1);
        // Setting the same text again emits nothing.
        t->setValue(QStringLiteral("ABCDEFGHIJK"));
        QCOMPARE(spy.count(), 1);
        t->setValue(QStringLiteral("ABCDEFGHIJKXYZ"));  // cut equals the value: still emits
        QCOMPARE(t->getValueString(), QStringLiteral("ABCDEFGHIJK"));
        QCOMPARE(spy.count(), 2);
        // setValueQuietly neither cuts the text to the array length nor emits.
        t->setValueQuietly(QStringLiteral("a text longer than twelve"));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(t->getValueString(), QStringLiteral("a text longer than twelve"));
    }

    void displayOrder() {
        auto st = make({numLine("unsigned char", "hidden", "0", "9", "1", "0", "0", "-1"),
                        numLine("unsigned char", "second", "0", "9", "1", "0", "0", "1"),
                        numLine("unsigned char", "first", "0", "9", "1", "0", "0", "0"),
                        numLine("unsigned char", "again", "0", "9", "1", "0", "0", "1"),
                        numLine("unsigned char", "gone", "0", "9", "1", "0", "0", "-2"),
                        numLine("unsigned char", "frac", "0", "9", "1", "0", "0", "2.5"),
                        "unsigned char b; // bool, 1, \"B\", \"b\", 1, x, basic"});
        // Negative orders (hidden at -1, gone at -2) are left out, frac with 2.5 is left out too,
        // and where two members claim position 1, "second" keeps it because it comes first.
        QStringList ordered;
        for (StructSetting* s : st->getOrderedSettings()) {
            ordered << s->getName();
        }
        // "b" has the order text x, which reads as 0, but "first" took position 0 already.
        QCOMPARE(ordered, QStringList({"first", "second"}));
        // Members left out of the display order are still members of the struct.
        QCOMPARE(st->getSettings().size(), 7);
        QVERIFY(st->getSetting("first"));
        // Name lookup is case-sensitive.
        QVERIFY(!st->getSetting("First"));
    }

    // A member reset early is re-checked when the member it depends on gets its default.
    void recheckDuringSetUp() {
        auto st =
            make({numLine("unsigned short", "longpress", "shortpress*2", "500", "1", "0", "40"),
                  numLine("unsigned char", "shortpress", "5", "100", "1", "0", "30")});
        // shortpress resets to 30, which raises longpress's minimum to 60, so its default of 40 is
        // lifted to 60.
        QCOMPARE(st->getSetting("longpress")->getValue(), 60.0);
        st->getSetting("shortpress")->setValue(10.0);
        QCOMPARE(st->getSetting("longpress")->getValue(), 60.0);  // still fits
        st->getSetting("shortpress")->setValue(40.0);
        // shortpress 40 raises the minimum to 80, which lifts longpress from 60 to 80.
        QCOMPARE(st->getSetting("longpress")->getValue(), 80.0);
    }

    void copiesAndCompares() {
        auto st =
            make({numLine("unsigned char", "adv", "0", "100", "1", "0", "20", "0", "advanced"),
                  "unsigned char b; // bool, 1, \"B\", \"b\", 0, 1, advanced",
                  "char s[6]; // string, auto, \"S\", \"s\", \"abc\", 2, basic"});
        // Both adv and b are advanced, so they are enabled first; while disabled they would keep
        // their defaults.
        st->getSetting("adv")->setEnabled(true);
        st->getSetting("adv")->setValue(77.0);
        st->getSetting("b")->setEnabled(true);
        st->getSetting("b")->setValue(true);
        st->setAdvancedEdited(true);
        std::unique_ptr<StructSettings> c(st->copy());
        QVERIFY(c->equals(st.get()));
        // The copy has no QObject parent, so the unique_ptr alone owns it.
        QVERIFY(c->parent() == nullptr);
        QCOMPARE(c->isAdvancedEdited(), true);
        // Every member is enabled in the copy, including s, which was never enabled in st.
        for (StructSetting* m : c->getSettings()) {
            QVERIFY(m->isEnabled());
        }
        c->getSetting("s")->setValue(QStringLiteral("xyz"));
        QVERIFY(!c->equals(st.get()));
        // Changing the copy leaves the original's member untouched.
        QCOMPARE(st->getSetting("s")->getValueString(), QStringLiteral("abc"));
        std::unique_ptr<StructSettings> other(st->cloneDefinition());
        other->setDescriptiveName(QStringLiteral("Other"));
        // The descriptive name takes part in equals, so renaming the clone is enough to make it
        // differ.
        QVERIFY(!other->equals(st.get()));
    }

    void cloneDefinitionIsNotSetUp() {
        auto st = make({numLine("unsigned char", "x", "0", "100", "1", "0", "20")});
        QSignalSpy flag(st.get(), SIGNAL(advancedEditedChanged(bool)));
        st->setAdvancedEdited(false);  // emitted also when unchanged
        QCOMPARE(flag.count(), 1);
        std::unique_ptr<StructSettings> c(st->cloneDefinition());
        // A clone of the definition starts at 0, not at the default, and its maximum formula has
        // no parsed root yet.
        QCOMPARE(c->getSetting("x")->getValue(), 0.0);
        QVERIFY(!c->getSetting("x")->getMaximum()->getRoot());
        // resetToDefaults is what sets the clone up, and after it x holds its default 20.
        c->resetToDefaults();
        QCOMPARE(c->getSetting("x")->getValue(), 20.0);
    }

    void appliesLimitsFrom() {
        const QStringList narrow = {
            numLine("unsigned short", "bulk_I", "0.1", "5", "0.001", "1", "2"),
            numLine("unsigned short", "start_I", "0.1", "bulk_I", "0.001", "1", "0.5")};
        QStringList wide = narrow;
        // Only the first line is changed, so only bulk_I's maximum widens from 5 to 15.
        wide[0].replace(", 5,", ", 15,");
        auto target = make(wide);
        auto limits = make(narrow);
        target->getSetting("bulk_I")->setValue(4.0);
        // The value 4 fits the narrower limit, so applyLimitsFrom returns true and takes the
        // maximum text 5.
        QVERIFY(target->applyLimitsFrom(limits.get()));
        QCOMPARE(target->getSetting("bulk_I")->getMaximum()->getFormulaText(), QStringLiteral("5"));
        target->getSetting("bulk_I")->setValue(6.0);
        QCOMPARE(target->getSetting("bulk_I")->getValue(), 5.0);
        auto back = make(wide);
        back->getSetting("bulk_I")->setValue(12.0);
        // 12 does not fit the maximum 5, so the value is clamped to 5 and applyLimitsFrom returns
        // false.
        QVERIFY(!back->applyLimitsFrom(limits.get()));
        QCOMPARE(back->getSetting("bulk_I")->getValue(), 5.0);
    }

    void setMaximumIsSilent() {
        auto st = make({numLine("unsigned short", "bulk_I", "0.1", "8", "0.001", "1", "6")});
        StructSetting* b = st->getSetting("bulk_I");
        QSignalSpy spy(b, SIGNAL(valueChanged()));
        b->setMaximum(QStringLiteral("5"));
        QCOMPARE(b->getMaximum()->evaluate(), 5.0);
        // The new maximum is not applied to the current 6 and no signal is emitted; the next
        // setValue clamps 7 down to 5.
        QCOMPARE(b->getValue(), 6.0);  // not re-checked
        QCOMPARE(spy.count(), 0);
        b->setValue(7.0);
        QCOMPARE(b->getValue(), 5.0);
    }

    void dependencyOrder() {
        auto st = make({numLine("unsigned short", "start_I", "0.1", "bulk_I", "0.001", "1", "1"),
                        numLine("unsigned short", "bulk_I", "0.1", "8", "0.001", "1", "2"),
                        numLine("unsigned short", "end_I", "0.1", "bulk_I", "0.001", "1", "1")});
        QStringList names;
        for (StructSetting* s : st->getSettingsInDependencyOrder()) {
            names << s->getName();
        }
        // bulk_I leads because both other maximums refer to it, and the expected list also places
        // end_I before start_I, unlike the file order.
        QCOMPARE(names, QStringList({"bulk_I", "end_I", "start_I"}));
    }
};

// The moc include that follows gives this .cpp's Q_OBJECT class its meta-object.
VANTOREL_TEST_MAIN(VxSettingTest)
#include "test_vx_setting.moc"
