// The hardware variant selector: the maxima it writes, its indices, and going back when the
// profile list refuses a change.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "profile_editor/hardwaredropdown.h"
#include "tests/profilelist/editortesthelpers.h"
#include "tests/support/testmain.h"

using EditorTest::maximumOf;

namespace {

struct Maxima {
    double nickelNominal, nickelMax, nickelBulk, leadFull, leadBulk, lithiumFull, lithiumBulk;
};

Maxima maximaOf(const HParser::Generator& g) {
    return {maximumOf(g, "Nickel", "nominal_full_V"), maximumOf(g, "Nickel", "max_V"),
            maximumOf(g, "Nickel", "bulk_I"),         maximumOf(g, "Lead", "full_V"),
            maximumOf(g, "Lead", "bulk_I"),           maximumOf(g, "Lithium", "full_V"),
            maximumOf(g, "Lithium", "bulk_I")};
}

// The maxima of the variants, worked out from the hardware table: nominal voltage, maximum
// voltage, maximum current.
Maxima variant(double nominal, double maxV, double maxI) {
    return {nominal, maxV, maxI, maxV, maxI, maxV, maxI};
}

#define COMPARE_MAXIMA(actual, expected)              \
    do {                                              \
        const Maxima a_ = (actual), e_ = (expected);  \
        QCOMPARE(a_.nickelNominal, e_.nickelNominal); \
        QCOMPARE(a_.nickelMax, e_.nickelMax);         \
        QCOMPARE(a_.nickelBulk, e_.nickelBulk);       \
        QCOMPARE(a_.leadFull, e_.leadFull);           \
        QCOMPARE(a_.leadBulk, e_.leadBulk);           \
        QCOMPARE(a_.lithiumFull, e_.lithiumFull);     \
        QCOMPARE(a_.lithiumBulk, e_.lithiumBulk);     \
    } while (0)

}  // namespace

class HardwareDropdownTest : public QObject {
    Q_OBJECT

    std::unique_ptr<HParser::Generator> generator;
    std::unique_ptr<HardwareDropdown> selector;

    // Stands in for the profile list's check: counts the checks and refuses while asked to.
    int checks = 0;
    bool refuse = false;
    void listensLikeTheList() {
        connect(selector.get(), &HardwareDropdown::newLimits, this, [this] {
            ++checks;
            if (refuse) {
                selector->revertLimits();
            }
        });
    }

private slots:
    void init() {
        generator = std::make_unique<HParser::Generator>();
        QVERIFY(generator->loadVXFile(EditorTest::definitionFile("master.vx")));
        QVERIFY(generator->isMasterLoaded());
        selector = std::make_unique<HardwareDropdown>(generator.get());
        checks = 0;
        refuse = false;
        listensLikeTheList();
    }
    void cleanup() {
        selector.reset();
        generator.reset();
    }

    void startsAt48VWithoutWriting() {
        QCOMPARE(selector->count(), 3);
        const QStringList texts{"24V", "48V", "72V"};
        const QList<int> data{24, 48, 72};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(selector->itemText(i), texts.at(i));
            QCOMPARE(selector->itemData(i, Qt::UserRole).toInt(), data.at(i));
        }
        QCOMPARE(selector->currentText(), QStringLiteral("48V"));
        QCOMPARE(selector->getCurrentIndex(), 1);
        QCOMPARE(selector->getPreviousIndex(), -1);
        QCOMPARE(checks, 0);
        // The shipped master carries the 48 V maxima.
        COMPARE_MAXIMA(maximaOf(*generator), variant(48, 63, 8));
        EditorTest::shoot(selector.get(), "selector-start");
    }

    void choiceWritesMaxima_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<double>("nominal");
        QTest::addColumn<double>("maxV");
        QTest::addColumn<double>("maxI");
        QTest::addColumn<int>("voltage");
        QTest::newRow("24V") << 0 << 24.0 << 34.0 << 15.0 << 24;
        QTest::newRow("72V") << 2 << 72.0 << 103.0 << 5.0 << 72;
    }
    void choiceWritesMaxima() {
        QFETCH(int, index);
        QFETCH(double, nominal);
        QFETCH(double, maxV);
        QFETCH(double, maxI);
        QFETCH(int, voltage);
        // A profile value above the new maximum stays until the list's check applies it.
        HParser::StructSetting* full = generator->structSetting("Lithium")->getSetting("full_V");
        full->setValue(60.0);
        selector->setCurrentIndex(index);
        COMPARE_MAXIMA(maximaOf(*generator), variant(nominal, maxV, maxI));
        QCOMPARE(generator->getHardwareVoltage(), voltage);
        QCOMPARE(full->getValue(), 60.0);
        QCOMPARE(checks, 1);
        QCOMPARE(selector->getPreviousIndex(), 1);
        QCOMPARE(selector->getCurrentIndex(), index);
        QCOMPARE(selector->getAppliedIndex(), index);

        // Back to 48V by the user: the 48 V maxima again, the indices shift once more.
        selector->setCurrentIndex(1);
        COMPARE_MAXIMA(maximaOf(*generator), variant(48, 63, 8));
        QCOMPARE(selector->getPreviousIndex(), index);
        QCOMPARE(checks, 2);
    }

    // A refusal goes back to the variant in force before, with its maxima, and asks nothing
    // again.
    void refusalGoesBackOnce_data() {
        QTest::addColumn<int>("firstChoice");  // accepted; -1 for none
        QTest::addColumn<int>("refusedChoice");
        QTest::addColumn<int>("expectedIndex");
        QTest::newRow("from the start") << -1 << 0 << 1;
        QTest::newRow("after an accepted 72V") << 2 << 0 << 2;
        QTest::newRow("after an accepted 24V") << 0 << 2 << 0;
    }
    void refusalGoesBackOnce() {
        QFETCH(int, firstChoice);
        QFETCH(int, refusedChoice);
        QFETCH(int, expectedIndex);
        if (firstChoice >= 0) {
            selector->setCurrentIndex(firstChoice);
        }
        const Maxima before = maximaOf(*generator);
        const int checksBefore = checks;
        refuse = true;
        selector->setCurrentIndex(refusedChoice);
        QCOMPARE(checks, checksBefore + 1);  // no nested second check
        QCOMPARE(selector->currentIndex(), expectedIndex);
        QCOMPARE(selector->getCurrentIndex(), expectedIndex);
        QCOMPARE(selector->getPreviousIndex(), refusedChoice);
        QCOMPARE(selector->getAppliedIndex(), expectedIndex);
        COMPARE_MAXIMA(maximaOf(*generator), before);

        // The next choice starts from there as usual.
        refuse = false;
        selector->setCurrentIndex(refusedChoice);
        QCOMPARE(selector->getPreviousIndex(), expectedIndex);
        QCOMPARE(selector->getAppliedIndex(), refusedChoice);
    }

    // A device whose variant matches no item leaves the selection empty; once the master is
    // back a refused choice returns to the master's own variant, not to the empty selection.
    void refusalAfterAnUnknownDevice() {
        // A device reported as none of the three variants: its definitions are "strict" but
        // the Lithium current maximum fits no variant.
        TestSupport::TempWorkDir dir;
        QByteArray odd = TestSupport::readAll(EditorTest::definitionFile("24V_rev7.vx"));
        QVERIFY(!odd.isEmpty());
        const int at = odd.indexOf("struct lithium");
        QVERIFY(at > 0);
        const int bulk = odd.indexOf("bulk_I; // num, auto, 0.5, 15,", at);
        QVERIFY2(bulk > 0, "the Lithium current line of the 24 V file changed");
        odd.replace(bulk, int(qstrlen("bulk_I; // num, auto, 0.5, 15,")),
                    "bulk_I; // num, auto, 0.5, 11,");
        QVERIFY(dir.writeFile("odd.vx", odd));
        QVERIFY(generator->loadVXFile(dir.filePath("odd.vx")));
        QVERIFY(!generator->isMasterLoaded());
        QCOMPARE(generator->getHardwareVoltage(), 0);
        selector->disable();
        QCOMPARE(selector->currentIndex(), -1);
        QVERIFY(!selector->isEnabled());
        QCOMPARE(checks, 1);  // the list checks its profiles against the device's definitions

        QVERIFY(generator->loadVXFile(EditorTest::definitionFile("master.vx")));
        selector->enable();
        QVERIFY(selector->isEnabled());
        QCOMPARE(selector->currentIndex(), -1);
        QCOMPARE(checks, 1);
        COMPARE_MAXIMA(maximaOf(*generator), variant(48, 63, 8));

        refuse = true;
        selector->setCurrentIndex(0);
        QCOMPARE(checks, 2);
        QCOMPARE(selector->currentText(), QStringLiteral("48V"));
        COMPARE_MAXIMA(maximaOf(*generator), variant(48, 63, 8));
    }

    void connectedDeviceDisablesAndWritesNothing() {
        selector->setCurrentIndex(2);  // 72V chosen while disconnected
        QCOMPARE(checks, 1);
        QVERIFY(generator->loadVXFile(EditorTest::definitionFile("24V_rev7.vx")));
        QVERIFY(!generator->isMasterLoaded());
        const Maxima device = maximaOf(*generator);
        COMPARE_MAXIMA(device, variant(24, 34, 15));
        selector->disable();
        QCOMPARE(selector->currentText(), QStringLiteral("24V"));
        QVERIFY(!selector->isEnabled());
        QCOMPARE(checks, 2);
        QCOMPARE(selector->getPreviousIndex(), 2);
        EditorTest::shoot(selector.get(), "selector-disabled");

        // Programmatic choices write nothing into the device's definitions.
        selector->setCurrentIndex(2);
        COMPARE_MAXIMA(maximaOf(*generator), device);
        // A refusal while connected keeps showing the device's variant.
        refuse = true;
        selector->setCurrentIndex(0);
        QCOMPARE(selector->currentText(), QStringLiteral("24V"));
        COMPARE_MAXIMA(maximaOf(*generator), device);
        refuse = false;

        // Leaving the device: the master comes back and takes the selected item's maxima,
        // without a check of the list.
        const int checksBefore = checks;
        QVERIFY(generator->loadVXFile(EditorTest::definitionFile("master.vx")));
        selector->enable();
        QVERIFY(selector->isEnabled());
        QCOMPARE(checks, checksBefore);
        COMPARE_MAXIMA(maximaOf(*generator), variant(24, 34, 15));
    }

    void disableWithTheSameVariantRunsNoCheck() {
        QVERIFY(generator->loadVXFile(EditorTest::definitionFile("48V_FSv2.vx")));
        selector->disable();
        QCOMPARE(selector->currentText(), QStringLiteral("48V"));
        QCOMPARE(checks, 0);
        QVERIFY(!selector->isEnabled());
    }
};

VANTOREL_TEST_MAIN(HardwareDropdownTest)
#include "tst_hardwaredropdown.moc"
