// Formula expressions: building, evaluation, names, failures and change notification.
#include <QSignalSpy>
#include <QtTest>
#include <cmath>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/formulanode.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/testmain.h"
#include "tests/vx/vxtesthelpers.h"

using HParser::Formula;
using HParser::StructSetting;
using HParser::StructSettings;

class VxFormulaTest : public QObject {
    Q_OBJECT

    std::unique_ptr<StructSettings> members() {
        // 4294967295, the largest 32-bit unsigned value, is the text given as a limit of the two
        // unsigned long members.
        const QString big = QStringLiteral("4294967295");
        // Five members come from numLine; the last two lines are written out: a bool member, which
        // formulas read as 0, and nominal_full_V, which formulas read as 36 (nominal_full_V*2
        // gives 72 below).
        return std::unique_ptr<StructSettings>(VxTest::makeStruct({
            VxTest::numLine("unsigned short", "full_V", "0", "100", "0.01", "2", "42"),
            VxTest::numLine("unsigned short", "bulk_I", "0", "15", "0.001", "1", "8"),
            VxTest::numLine("unsigned long", "Wh", "0", big, "1", "0", "0"),
            VxTest::numLine("unsigned long", "charge_count", "0", big, "1", "0", "0"),
            VxTest::numLine("unsigned char", "a", "-100", "100", "1", "0", "3"),
            QStringLiteral("unsigned char flag; // bool, 1, \"Flag\", \"flag\", 1, 1, basic"),
            QStringLiteral("unsigned short nominal_full_V; // num, auto, 1, 48, *0.01, 2, "
                           "\"Nominal Voltage\", \"Volts\", \"nominal_voltage\", 36, 2, basic"),
        }));
    }

private slots:
    void evaluates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("rootType");
        // full_V reads 42 here: 42 * 94 / 100 = 39.48.
        QTest::newRow("percentage of a member") << "(full_V * 94) / 100" << 39.48 << "MathOp";
        QTest::newRow("products before sums") << "2*3+4*5" << 26.0 << "MathOp";
        QTest::newRow("mixed") << "2+3*4-1" << 13.0 << "MathOp";
        // Grouped from the left: (10 - 4) - 3 = 3, where 10 - (4 - 3) would give 9.
        QTest::newRow("differences group left") << "10-4-3" << 3.0 << "MathOp";
        // Grouped from the left: (12 / 2) / 3 = 2, where 12 / (2 / 3) would give 18.
        QTest::newRow("quotients group left") << "12/2/3" << 2.0 << "MathOp";
        QTest::newRow("signed first number") << "-2*3" << -6.0 << "MathOp";
        // The second minus is the sign of 3: 2 - (-3) = 5.
        QTest::newRow("sign after operator") << "2--3" << 5.0 << "MathOp";
        QTest::newRow("times minus one") << "a*-1" << -3.0 << "MathOp";
        QTest::newRow("four fifths of a member") << "(bulk_I*4)/5" << 6.4 << "MathOp";
        // The blank is removed before parsing, so the text reads as the single number 1000 and the
        // root is a Num node.
        QTest::newRow("white space removed") << "1 000" << 1000.0 << "Num";
        QTest::newRow("fraction") << "0.087" << 0.087 << "Num";
        QTest::newRow("plain member") << "a" << 3.0 << "NodeVar";
        QTest::newRow("bool member reads 0") << "flag" << 0.0 << "NodeVar";
        // a reads 3: (4 * 2) / 2 = 4.
        QTest::newRow("nested groups") << "((a+1)*(a-1))/2" << 4.0 << "MathOp";
        QTest::newRow("redundant pair") << "((a))*2" << 6.0 << "MathOp";
        // +5 builds one Num node, so the sign belongs to the number and is not an operation.
        QTest::newRow("plus sign") << "+5" << 5.0 << "Num";
        QTest::newRow("tabs and line breaks removed") << "2\t*\n3\r\f" << 6.0 << "MathOp";
        QTest::newRow("name with underscores") << "nominal_full_V*2" << 72.0 << "MathOp";
    }
    // rootType is the class of the top node and shows how the text was grouped; getFormulaText
    // must return the text as given, blanks included.
    void evaluates() {
        QFETCH(QString, text);
        QFETCH(double, expected);
        QFETCH(QString, rootType);
        auto s = members();
        Formula f(text);
        f.bind(s->getSettings());
        QVERIFY(f.getRoot());
        QCOMPARE(f.getRoot()->getNodeTypeName(), rootType);
        QCOMPARE(f.evaluate(), expected);
        QCOMPARE(f.getFormulaText(), text);
    }

    void divisionByZero() {
        auto s = members();
        Formula f(QStringLiteral("(Wh/charge_count)"));
        f.bind(s->getSettings());
        // Both members read 0, so 0 / 0 gives NaN.
        QVERIFY(std::isnan(f.evaluate()));
        s->getSetting("Wh")->setValue(5.0);
        // With Wh = 5 the division is 5 / 0, positive infinity.
        QVERIFY(std::isinf(f.evaluate()) && f.evaluate() > 0);
    }

    // A member above six significant digits is seen exactly by a formula.
    void largeValuesReachFormulasUnchanged() {
        auto s = members();
        s->getSetting("Wh")->setValue(4294967295.0);
        s->getSetting("charge_count")->setValue(1234567.0);
        Formula f(QStringLiteral("Wh-charge_count"));
        f.bind(s->getSettings());
        // 4294967295 - 1234567 = 4293732728 is compared exactly, so the formula sees the full
        // values, not values rounded to six significant digits.
        QCOMPARE(f.evaluate(), 4294967295.0 - 1234567.0);
    }

    void refusesTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("no operand at start") << "$a";
        QTest::newRow("no operand after operator") << "a*$";
        // A sign is taken only in front of digits: -x is refused, while a*-1 above is accepted.
        QTest::newRow("sign before a name") << "-x";
        QTest::newRow("group never closed") << "a*(b";
        QTest::newRow("unknown operator") << "a$b";
        QTest::newRow("ends in operator") << "a+";
        QTest::newRow("leading parenthesis never closed") << "(a+1";
        QTest::newRow("empty") << "";
        // A name may not follow a number without an operator between them.
        QTest::newRow("name glued to a number") << "2a";
        QTest::newRow("stray closing parenthesis") << "a)";
        QTest::newRow("inside a group") << "(a*$)+1";
        QTest::newRow("point without a digit after it") << "1.";
        QTest::newRow("point without a digit before it") << ".5";
        QTest::newRow("name starting with an underscore") << "_a";
        QTest::newRow("sign without a digit") << "2*+";
        QTest::newRow("digit outside ASCII") << QString::fromUtf8("\u0663");
        QTest::newRow("letter outside ASCII") << QString::fromUtf8("\u00e9");
        // Only ASCII digits and letters are accepted, and the no-break space is not removed as the
        // blanks above are.
        QTest::newRow("no-break space") << QString::fromUtf8("1\u00a0+1");
        // 300 nested pairs are refused as too deep; the row does not fix the exact depth at which
        // refusal starts.
        QTest::newRow("too deeply nested") << QString(300, '(') + "1" + QString(300, ')');
    }
    void refusesTexts() {
        QFETCH(QString, text);
        auto s = members();
        Formula f(text);
        // StdoutCapture collects what is printed while it lives; each refused text must print the
        // match failure message.
        VxTest::StdoutCapture out;
        f.bind(s->getSettings());
        // A refused text leaves no root, and evaluate then gives NaN.
        QVERIFY(!f.getRoot());
        QVERIFY(std::isnan(f.evaluate()));
        QVERIFY2(out.text().contains("Failed to match!"), qPrintable(text));
    }

    void setFormulaKeepsOldOnFailure() {
        auto s = members();
        Formula f(QStringLiteral("a*2"));
        f.bind(s->getSettings());
        // A refused setFormula returns false and keeps both the old text and the old tree, so a*2
        // still gives 6 with a = 3.
        QVERIFY(!f.setFormula(QStringLiteral("a*$"), s->getSettings()));
        QCOMPARE(f.getFormulaText(), QStringLiteral("a*2"));
        QCOMPARE(f.evaluate(), 6.0);
        QVERIFY(f.setFormula(QStringLiteral("a+1"), s->getSettings()));
        QCOMPARE(f.evaluate(), 4.0);
    }

    void namesAndUnboundNames() {
        auto s = members();
        Formula f(QStringLiteral("(nominal_full_V * 14) / 10"));
        f.bind(s->getSettings());
        // getVariableNames gives the descriptive name of each bound member, here Nominal Voltage
        // for nominal_full_V.
        QCOMPARE(f.getVariableNames(), QStringList{"Nominal Voltage"});
        Formula twice(QStringLiteral("a*a+full_V"));
        twice.bind(s->getSettings());
        // One entry per occurrence, in text order: a appears twice; members made by numLine read
        // as their name followed by "shown".
        QCOMPARE(twice.getVariableNames(), QStringList({"a shown", "a shown", "full_V shown"}));
        Formula unknown(QStringLiteral("a+missing"));
        // An unknown name still builds a tree; it is listed by getUnboundNames, makes evaluate
        // give NaN and is left out of getVariableNames.
        unknown.bind(s->getSettings());
        QVERIFY(unknown.getRoot());
        QCOMPARE(unknown.getUnboundNames(), QStringList{"missing"});
        QVERIFY(std::isnan(unknown.evaluate()));
        QVERIFY(unknown.getVariableNames() == QStringList{"a shown"});
    }

    // Each occurrence of a name notifies; a second set-up does not add connections.
    void notifiesPerOccurrence() {
        auto s = members();
        Formula f(QStringLiteral("a*a"));
        f.bind(s->getSettings());
        // Each occurrence of a in a*a is connected, so one change of a gives 2 signals.
        f.connectVariables();
        QSignalSpy spy(&f, SIGNAL(memberSettingChanged()));
        s->getSetting("a")->setValue(4.0);
        QCOMPARE(spy.count(), 2);
        f.bind(s->getSettings());
        f.connectVariables();
        s->getSetting("a")->setValue(5.0);
        // After the second set-up one change still adds exactly 2, giving 4 in all.
        QCOMPARE(spy.count(), 4);
        // setFormula replaces the tree but keeps the connections of the set-up.
        QVERIFY(f.setFormula(QStringLiteral("full_V"), s->getSettings()));
        s->getSetting("a")->setValue(6.0);
        // The connections to a still fire after the new tree no longer reads a: one more change
        // adds 2, giving 6.
        QCOMPARE(spy.count(), 6);
    }

    void mathOpCodes() {
        // A math node built by hand with left 6 and right 3.
        FormulaNodeMathOp op;
        op.setLeft(new FormulaNodeNum(6));
        op.setRight(new FormulaNodeNum(3));
        const struct {
            char c;
            int code;
            double result;
        } cases[] = {{'+', 0, 9}, {'-', 1, 3}, {'*', 2, 18}, {'/', 3, 2}, {'%', 3, 2}};
        for (const auto& k : cases) {
            op.setMathOp(k.c);
            QCOMPARE(op.getMathOp(), k.code);
            QCOMPARE(op.evaluate(), k.result);
        }
        // Code 7 lies outside the codes 0 to 3 set above and evaluates to 0.
        op.setMathOpCode(7);
        QCOMPARE(op.evaluate(), 0.0);
    }
};

VANTOREL_TEST_MAIN(VxFormulaTest)
#include "test_vx_formula.moc"
