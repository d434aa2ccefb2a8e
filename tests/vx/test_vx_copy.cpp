// Struct copies: every value comes back as it was, whatever order the formulas run in.
#include <QtTest>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"
#include "tests/vx/vxtesthelpers.h"

using HParser::StructSetting;
using HParser::StructSettings;
using VxTest::numLine;

namespace {

// Joins each member as name=value in the struct's member order, so two results match only when
// names, order and value texts all match.
QString valueTexts(const StructSettings* s) {
    QStringList texts;
    for (const StructSetting* m : s->getSettings()) {
        texts << m->getName() + QLatin1Char('=') + m->getValueString();
    }
    return texts.join(QLatin1Char(' '));
}

// Every num member enabled and set, in dependency order, to a point between its limits of
// the moment: where = 1 is the maximum, 0 the minimum.
void spreadValues(StructSettings* s, double where) {
    for (StructSetting* m : s->getSettings()) {
        m->markEnabled(true);
    }
    // Limits are evaluated just before each set, after the members earlier in this order have been
    // set.
    for (StructSetting* m : s->getSettingsInDependencyOrder()) {
        if (m->getKind() != StructSetting::Num) {
            continue;
        }
        const double lo = m->getMinimum()->evaluate();
        const double hi = m->getMaximum()->evaluate();
        // For limits 3 and 63 and where = 0.5 this asks for 3 + 60 * 0.5 = 33; the result of
        // setValue is not checked, so a value the member adjusts stays as the member keeps it.
        m->setValue(lo + (hi - lo) * where);
    }
}

}  // namespace

class VxCopyTest : public QObject {
    Q_OBJECT

private slots:
    // Members listed as name=value are set in that order; the copy and a copy back into a
    // struct at its defaults must hold exactly those values.
    void keepsEveryValue_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QStringList>("values");
        // top is set first to 60, which raises the upper limit of lo and mid;
        // singleEditStillClamps shows that with top at its default lo cannot take 40.
        QTest::newRow("values above a later default")
            << QStringList{numLine("unsigned short", "lo", "0", "top", "0.01", "2", "top/2"),
                           numLine("unsigned short", "mid", "lo", "top", "0.01", "2", "top*0.7"),
                           numLine("unsigned short", "top", "3", "63", "0.01", "2", "29.4")}
            << QStringList{"top=60", "lo=40", "mid=50"};
        // a's first limit names b, a member listed after it, and b is set before a.
        QTest::newRow("minimum above a later default")
            << QStringList{numLine("unsigned char", "a", "b", "200", "1", "0", "b"),
                           numLine("unsigned char", "b", "0", "200", "1", "0", "10")}
            << QStringList{"b=4", "a=5"};
        // Each member's upper limit names the next member, and the values are set from d back to
        // a, against file order.
        QTest::newRow("chain of formulas against file order")
            << QStringList{numLine("unsigned char", "a", "0", "b", "1", "0", "0"),
                           numLine("unsigned char", "b", "0", "c", "1", "0", "1"),
                           numLine("unsigned char", "c", "0", "d", "1", "0", "2"),
                           numLine("unsigned char", "d", "0", "250", "1", "0", "3")}
            << QStringList{"d=200", "c=150", "b=120", "a=100"};
        // sum's upper limit is x + y, here 90 + 80 = 170, which is above the 100 each of x and y
        // may hold.
        QTest::newRow("limit over two later members")
            << QStringList{numLine("unsigned short", "sum", "0", "x+y", "1", "0", "0"),
                           numLine("unsigned char", "x", "0", "100", "1", "0", "1"),
                           numLine("unsigned char", "y", "0", "100", "1", "0", "1")}
            << QStringList{"x=90", "y=80", "sum=170"};
        // v's decimals column names d; with d = 3 the value text keeps three decimals, 1.234.
        QTest::newRow("decimals from a later member")
            << QStringList{numLine("unsigned short", "v", "0", "100", "0.001", "d", "0"),
                           numLine("unsigned char", "d", "0", "3", "1", "0", "0")}
            << QStringList{"d=3", "v=1.234"};
    }
    void keepsEveryValue() {
        QFETCH(QStringList, lines);
        QFETCH(QStringList, values);
        std::unique_ptr<StructSettings> st(VxTest::makeStruct(lines));
        // Every set must be accepted; the second loop reads all the values back only after the
        // last set, so a later set that clamped an earlier member also fails the row.
        for (const QString& nv : values) {
            const QStringList p = nv.split(QLatin1Char('='));
            QVERIFY(st->getSetting(p.at(0))->setValue(p.at(1).toDouble()));
        }
        for (const QString& nv : values) {
            const QStringList p = nv.split(QLatin1Char('='));
            QCOMPARE(st->getSetting(p.at(0))->getValueString(), p.at(1));
        }
        // copy() returns a new struct that the caller owns, held here in a unique_ptr.
        std::unique_ptr<StructSettings> c(st->copy());
        QCOMPARE(valueTexts(c.get()), valueTexts(st.get()));
        // equals must agree with the value texts compared on the line above.
        QVERIFY(c->equals(st.get()));
        // Back into a struct whose values are the defaults (as on Cancel after edits).
        std::unique_ptr<StructSettings> back(VxTest::makeStruct(lines));
        // back starts from the defaults, so setValuesFrom must reach every value of the rows above
        // although their limits depend on members set later.
        back->setValuesFrom(c.get());
        QCOMPARE(valueTexts(back.get()), valueTexts(st.get()));
    }

    // A single edit still clamps as before: the copy does not loosen the value rules.
    void singleEditStillClamps() {
        std::unique_ptr<StructSettings> st(
            VxTest::makeStruct({numLine("unsigned short", "lo", "0", "top", "0.01", "2", "top/2"),
                                numLine("unsigned short", "top", "3", "63", "0.01", "2", "29.4")}));
        std::unique_ptr<StructSettings> c(st->copy());
        // top's default gives lo an upper limit of 29.4: setValue(40) returns false and lo then
        // reads 29.4, the limit itself.
        QCOMPARE(c->getSetting("lo")->setValue(40.0), false);
        QCOMPARE(c->getSetting("lo")->getValueString(), QStringLiteral("29.4"));
    }

    // Every chemistry of every shipped definition file, its values spread over their ranges.
    void shippedChemistries_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("chemistry");
        QTest::addColumn<double>("where");
        // The five shipped definition files, each looked up under resources/definitions through
        // TestSupport::sourcePath.
        for (const char* file :
             {"master.vx", "24V_rev7.vx", "48V_FSv1.vx", "48V_FSv2.vx", "72V_rev7.vx"}) {
            HParser::Generator g;
            if (!g.loadVXFile(TestSupport::sourcePath(QStringLiteral("resources/definitions/") +
                                                      QLatin1String(file)))) {
                // A file that fails to load still gets one row, with an empty chemistry, so the
                // failure is reported by the test slot instead of that file yielding no rows.
                QTest::newRow(file) << QString::fromLatin1(file) << QString() << 0.0;
                continue;
            }
            for (StructSettings* s : g.getChemistrySettings()) {
                // Four positions per chemistry: the minimum, the middle, 90 % of the range and the
                // maximum of each member.
                for (double where : {0.0, 0.5, 0.9, 1.0}) {
                    // Row names join file, chemistry and where, as in master.vx followed by the
                    // chemistry name and 0.5.
                    QTest::addRow("%s %s %g", file, qPrintable(s->getDescriptiveName()), where)
                        << QString::fromLatin1(file) << s->getDescriptiveName() << where;
                }
            }
        }
    }
    void shippedChemistries() {
        QFETCH(QString, file);
        QFETCH(QString, chemistry);
        QFETCH(double, where);
        // Each row loads its own Generator, so values spread in one row never reach another.
        HParser::Generator g;
        QVERIFY(
            g.loadVXFile(TestSupport::sourcePath(QStringLiteral("resources/definitions/") + file)));
        // Empty only in the row added when the file failed to load in shippedChemistries_data.
        QVERIFY(!chemistry.isEmpty());
        StructSettings* s = g.findStructSettings(chemistry);
        QVERIFY(s);
        spreadValues(s, where);
        // Texts as a device image holds them: filling their whole field, as the import
        // stores them.
        for (StructSetting* m : s->getSettings()) {
            // Only String members with a positive array length are filled, each with exactly that
            // many characters; setValueQuietly is used for them.
            if (m->getKind() == StructSetting::String && m->getArrayLength() > 0) {
                m->setValueQuietly(QString(m->getArrayLength(), QLatin1Char('W')));
            }
        }
        std::unique_ptr<StructSettings> c(s->copy());
        QCOMPARE(valueTexts(c.get()), valueTexts(s));
        // fresh starts from the definition of s, reset to defaults and with every member enabled
        // as spreadValues enabled s, so only setValuesFrom can give it the spread values.
        std::unique_ptr<StructSettings> fresh(s->cloneDefinition());
        fresh->resetToDefaults();
        for (StructSetting* m : fresh->getSettings()) {
            m->markEnabled(true);
        }
        fresh->setValuesFrom(c.get());
        QCOMPARE(valueTexts(fresh.get()), valueTexts(s));
    }
};

VANTOREL_TEST_MAIN(VxCopyTest)
#include "test_vx_copy.moc"
