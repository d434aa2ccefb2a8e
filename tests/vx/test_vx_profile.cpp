// Profile records: numbers, marks and the statistics link.
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

// Every slot shares the one generator loaded in initTestCase and builds its own ProfileSettings or
// ProfileChemistry from it, so the fixture's structs are read here but, as initializes checks,
// edits to a record stay in that record.
class VxProfileTest : public QObject {
    Q_OBJECT
    HParser::Generator generator;

    // Reads a member's value text by name, dereferencing getSettings and getSetting unchecked, so
    // it is only called after a successful initialize and with member names the fixture defines.
    static QString value(const ProfileSettings& p, const char* name) {
        return p.getSettings()->getSetting(name)->getValueString();
    }

private slots:
    // If the fixture master file fails to load, QtTest skips the remaining slots, and each of them
    // needs the chemistries and structs this file defines.
    void initTestCase() {
        QVERIFY(generator.loadVXFile(TestSupport::sourcePath("tests/vx/fixtures/small_master.vx")));
    }

    // Each row is a chemistry name the fixture defines, and initializes runs once per row.
    void initializes_data() {
        QTest::addColumn<QString>("chemistry");
        QTest::newRow("Lithium") << "Lithium";
        QTest::newRow("Nickel") << "Nickel";
        QTest::newRow("Lead") << "Lead";
    }
    void initializes() {
        QFETCH(QString, chemistry);
        ProfileSettings p;
        // A successful initialize gives the record its own struct, whose title takes the chemistry
        // name and whose profile_id starts at 0.
        QVERIFY(p.initialize(chemistry, &generator));
        QCOMPARE(p.getChemistryName(), chemistry);
        QCOMPARE(value(p, "title"), chemistry);
        QCOMPARE(value(p, "profile_id"), QStringLiteral("0"));
        QVERIFY(p.isModifiable());  // the file's default is 0
        // The modifiable accessor hands back the very member the struct holds under "modifiable",
        // not a separate flag.
        QCOMPARE(p.getModifiableSetting(), p.getSettings()->getSetting("modifiable"));
        QVERIFY(!p.getProfileStats());
        // An independent copy, not the generator's struct.
        QVERIFY(p.getSettings() != generator.structSetting(chemistry));
        // Renaming the record's title while the generator's struct keeps the chemistry name shows
        // that the two share no member objects.
        p.getSettings()->getSetting("title")->setValue(QStringLiteral("Mine"));
        QCOMPARE(generator.structSetting(chemistry)->getSetting("title")->getValueString(),
                 chemistry);
    }

    void unknownChemistry() {
        ProfileSettings p;
        // An unknown chemistry makes initialize return false and leaves no struct; isModifiable
        // then reads false.
        QVERIFY(!p.initialize("Alkaline", &generator));
        QVERIFY(!p.getSettings());
        QVERIFY(!p.isModifiable());
        p.setProfileId(3);  // harmless on an unusable record
        p.markAsNew();
        ProfileChemistry c;
        // ProfileChemistry refuses the same unknown name in the same way, leaving no struct.
        QVERIFY(!c.load("Alkaline", &generator));
        QVERIFY(!c.getSettings());
    }

    void numbers() {
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &generator));
        p.setProfileId(7);
        QCOMPARE(value(p, "profile_id"), QStringLiteral("7"));
        auto* stats = new ProfileChemistry();
        QVERIFY(stats->load("Profile stats", &generator));
        // Once a statistics holder is attached, each later id is written into both the record and
        // the holder, as the next checks show.
        p.setProfileStats(stats);
        QCOMPARE(p.getProfileStats(), stats);
        p.setProfileId(9);
        QCOMPARE(value(p, "profile_id"), QStringLiteral("9"));
        QCOMPARE(stats->getSettings()->getSetting("profile_id")->getValueString(),
                 QStringLiteral("9"));
        // 300 reads back as 255, so larger ids are held at 255.
        p.setProfileId(300);
        QCOMPARE(value(p, "profile_id"), QStringLiteral("255"));
        p.setProfileId(4);
        // The deletion mark is set first so that markAsNew has a mark to clear.
        p.getSettings()->getSetting("scheduled_for_deletion")->setValue(true);
        // markAsNew writes 255 into the record and the linked holder alike and sets the deletion
        // mark back to false.
        p.markAsNew();
        QCOMPARE(value(p, "profile_id"), QStringLiteral("255"));
        QCOMPARE(value(p, "scheduled_for_deletion"), QStringLiteral("false"));
        QCOMPARE(stats->getSettings()->getSetting("profile_id")->getValueString(),
                 QStringLiteral("255"));
    }

    void marks() {
        ProfileSettings p;
        QVERIFY(p.initialize("Nickel", &generator));
        QSignalSpy modifiable(p.getModifiableSetting(), SIGNAL(valueChanged()));
        // Both flips change the member, yet the spy counts no valueChanged, so setModifiable
        // writes without a signal.
        p.setModifiable(false);
        QVERIFY(!p.isModifiable());
        p.setModifiable(true);
        QVERIFY(p.isModifiable());
        QCOMPARE(modifiable.count(), 0);
        QSignalSpy scheduled(p.getSettings()->getSetting("scheduled_for_deletion"),
                             SIGNAL(valueChanged()));
        // Only the first call changes the value, so the repeated true adds no second signal.
        p.setScheduledForDeletion(true);
        p.setScheduledForDeletion(true);
        QCOMPARE(scheduled.count(), 1);
        QCOMPARE(value(p, "scheduled_for_deletion"), QStringLiteral("true"));
    }

    void statisticsHolder() {
        ProfileChemistry c;
        // Loading by the struct's name gives a separate copy, not the generator's own statistics
        // struct.
        QVERIFY(c.load("Profile stats", &generator));
        HParser::StructSettings* s = c.getSettings();
        QVERIFY(s && s != generator.getProfileStats());
        QCOMPARE(s->getSetting("avg_Wh")->getValueString(), QStringLiteral("0"));
        s->getSetting("Wh")->setValue(1234567.0);
        s->getSetting("charge_count")->setValue(1000.0);
        // The average follows through its default formula as an enabled copy would.
        s->getSetting("avg_Wh")->resetToDefault();
        // The expected 1234.57 is 1234567 divided by 1000, which gives 1234.567, rounded to two
        // places.
        QCOMPARE(s->getSetting("avg_Wh")->getValue(), 1234.57);
        // Seven digits come back in full rather than in exponent form.
        QCOMPARE(s->getSetting("Wh")->getValueString(), QStringLiteral("1234567"));
        // Any struct kind loads, reloading replaces the copy.
        QVERIFY(c.load("Global settings", &generator));
        QCOMPARE(c.getSettings()->getDescriptiveName(), QStringLiteral("Global settings"));
    }
};

// The moc include that follows is needed because this Q_OBJECT class lives in a .cpp file, and its
// slots need the generated meta-object.
VANTOREL_TEST_MAIN(VxProfileTest)
#include "test_vx_profile.moc"
