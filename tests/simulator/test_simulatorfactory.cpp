// The suite reads a simulated charger's factory area: the hardware-specific definitions that
// its identity chooses, the variant's default profiles as their XML file holds them (with
// their marks), zeroed statistics and the definitions' device settings.
#include <QXmlStreamReader>
#include <QtTest>

#include "tests/image/codecfixture.h"
#include "tests/simulator/simrun.h"
#include "tests/support/testmain.h"

namespace {

// One default profile as its XML file lists it. The name element goes to chemistry, the three
// attributes go to marks, and every other child element goes to values, keyed by the element's
// name.
struct XmlProfile {
    QString chemistry;
    QMap<QString, QString> marks;   // active, default, modifiable
    QMap<QString, QString> values;  // setting key -> text
};

// If the file can't be opened, this returns an empty list, and the test's check that there are
// five profiles then fails. The root element is entered with continue rather than read as a
// profile. Each later start element is taken as one profile, and its attributes are read before
// its children because they belong to the current element.
QList<XmlProfile> readProfiles(const QString& path) {
    QList<XmlProfile> profiles;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return profiles;
    }
    QXmlStreamReader xml(&file);
    while (xml.readNextStartElement()) {
        // continue does not skip the root's content, so the next readNextStartElement lands on its
        // first child.
        if (xml.name() == QLatin1String("VantorelProfiles")) {
            continue;
        }
        XmlProfile p;
        // An absent attribute is stored as an empty string, so the test would then expect an empty
        // mark.
        for (const char* mark : {"active", "default", "modifiable"}) {
            p.marks.insert(mark, xml.attributes().value(mark).toString());
        }
        // This returns false at the profile's end element. Each readElementText leaves the reader
        // at that child's end tag, so the next call finds the next sibling.
        while (xml.readNextStartElement()) {
            const QString key = xml.name().toString();
            const QString text = xml.readElementText();
            // The name is kept out of values because the test compares it with getChemistryName
            // instead of looking it up as a setting.
            if (key == "name") {
                p.chemistry = text;
            } else {
                p.values.insert(key, text);
            }
        }
        profiles << p;
    }
    return profiles;
}

// Searches linearly and returns the first setting whose key matches, or nullptr when none does.
HParser::StructSetting* byKey(const HParser::StructSettings* s, const QString& key) {
    for (HParser::StructSetting* m : s->getSettings()) {
        if (m->getKey() == key) {
            return m;
        }
    }
    return nullptr;
}

}  // namespace

class FactoryAreaTest : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs the identity arguments given to the simulator with three expectations: the
    // definitions file it should choose, the default profiles file to compare against, and the
    // hardware version the area should hold.
    void suiteReadsTheFactoryArea_data() {
        QTest::addColumn<QStringList>("identity");
        QTest::addColumn<QString>("definitions");
        QTest::addColumn<QString>("profiles");
        QTest::addColumn<QString>("hardware");  // "" when the area has no hardware version
        QTest::newRow("48 V, first generation") << QStringList{"--variant", "fsv1"} << "48V_FSv1.vx"
                                                << "48v_default_profiles.xml"
                                                << "";
        QTest::newRow("48 V") << QStringList{"--variant", "fsv2", "--hardware", "4"}
                              << "48V_FSv2.vx"
                              << "48v_default_profiles.xml"
                              << "4";
        QTest::newRow("24 V") << QStringList{"--variant", "24v"} << "24V_rev7.vx"
                              << "24v_default_profiles.xml"
                              << "2";
        QTest::newRow("72 V") << QStringList{"--variant", "72v", "--version", "7"} << "72V_rev7.vx"
                              << "72v_default_profiles.xml"
                              << "5";
    }
    // The simulator is prepared and run three times before the fixture reads the image it leaves
    // behind.
    void suiteReadsTheFactoryArea() {
        QFETCH(QStringList, identity);
        QFETCH(QString, definitions);
        QFETCH(QString, profiles);
        QFETCH(QString, hardware);
        CodecFixture f;  // its folder is the current directory
        QVERIFY(f.ok());
        QVERIFY(QFile::copy(TestSupport::sourcePath("resources/device/device.txt"), "device.txt"));
        QVERIFY(f.dir().writeFile("ports.txt", "COM7\t\tCOM7.flash\n"));
        // These variables are set only for the simulator runs and are unset right after them, so
        // they don't leak into later tests in this process.
        qputenv("VANTOREL_PORTS_FILE", f.dir().filePath("ports.txt").toLocal8Bit());
        qputenv("VANTOREL_SIM_CALL_LOG", f.dir().filePath("calls.log").toLocal8Bit());
        qputenv("VANTOREL_SIM_PAUSE_MS", "0");
        // First the identity is given, then a run with --reset, then the arguments
        // SimRun::readArgs returns. Each run must exit with code zero.
        QCOMPARE(SimRun::runSim(QStringList{"--charger", "COM7"} + identity).exitCode, 0);
        QCOMPARE(SimRun::runSim({"--charger", "COM7", "--reset"}).exitCode, 0);
        QCOMPARE(SimRun::runSim(SimRun::readArgs()).exitCode, 0);
        qunsetenv("VANTOREL_PORTS_FILE");
        qunsetenv("VANTOREL_SIM_CALL_LOG");
        qunsetenv("VANTOREL_SIM_PAUSE_MS");

        QCOMPARE(f.importImage("fs_to_read.hex"), -1);
        HParser::Generator& g = f.generator();
        QCOMPARE(g.getVXFilePath(), definitions);
        QCOMPARE(g.getPageCounter()->getSetting("count")->getValueString(), QString("0"));
        // Worked example: the "72 V" row passes --version, so 7 is expected. "48 V, first
        // generation" chooses 48V_FSv1.vx, so 1 is expected. The "48 V" and "24 V" rows expect 2.
        const int version = identity.contains("--version") ? 7
                            : definitions == "48V_FSv1.vx" ? 1
                                                           : 2;
        QCOMPARE(g.getVersionInfo()->getSetting("version")->getValueString(),
                 QString::number(version));
        // The hardware version and barcode are only checked when the row names a hardware version.
        // The barcode must then be all zeros.
        QCOMPARE(g.isHardwareVersionRead(), !hardware.isEmpty());
        if (!hardware.isEmpty()) {
            QCOMPARE(g.getHardwareVersion()->getSetting("version")->getValueString(), hardware);
            QCOMPARE(g.getBarcode()->getSetting("barcode")->getValueString(), QString("00000"));
        }
        // The device settings are the definitions' defaults.
        const QMap<QString, QString> settings{
            {"brightness", "5"},           {"screensaver_delay", "2"},
            {"flip_display", "false"},     {"longpress_time", "0.8"},
            {"shortpress_time", "0.02"},   {"debounce_time", "0.01"},
            {"cable_resistance", "0.087"}, {"splashscreen_time", "2"},
            {"current_tare_period", "30"}, {"current_tweak", "0"},
            {"voltage_tweak", "0"},        {"temperature_tweak", "0"},
            {"temperature_limit", "70"}};
        // Every key must exist, and the failure message names the missing one.
        for (auto it = settings.begin(); it != settings.end(); ++it) {
            const HParser::StructSetting* m = byKey(g.getGlobalSettings(), it.key());
            QVERIFY2(m != nullptr, qPrintable(it.key()));
            QCOMPARE(m->getValueString(), it.value());
        }
        QVERIFY(g.isGlobalStatsRead());
        // Every statistic except type and checksum must read zero.
        for (const HParser::StructSetting* m : g.getGlobalStats()->getSettings()) {
            if (m->getKey() != "type" && m->getKey() != "checksum") {
                QCOMPARE(m->getValueString(), QString("0"));
            }
        }

        const QList<XmlProfile> expected =
            readProfiles(TestSupport::sourcePath("resources/saved_profiles/" + profiles));
        QCOMPARE(expected.size(), 5);
        // The test deletes these profiles itself at the end.
        const QList<ProfileSettings*> read = f.takeProfiles();
        QCOMPARE(read.size(), expected.size());
        for (int i = 0; i < read.size(); ++i) {
            const QString where = QString("profile %1").arg(i);
            const HParser::StructSettings* s = read[i]->getSettings();
            QCOMPARE(read[i]->getChemistryName(), expected[i].chemistry);
            // Profiles keep their file order, so profile 2 must carry id "2".
            QCOMPARE(s->getSetting("profile_id")->getValueString(), QString::number(i));
            QCOMPARE(s->getSetting("active")->getValueString(), expected[i].marks["active"]);
            QCOMPARE(s->getSetting("defaultprofile")->getValueString(),
                     expected[i].marks["default"]);
            QCOMPARE(s->getSetting("modifiable")->getValueString(),
                     expected[i].marks["modifiable"]);
            const QMap<QString, QString>& values = expected[i].values;
            for (auto it = values.begin(); it != values.end(); ++it) {
                const HParser::StructSetting* m = byKey(s, it.key());
                QVERIFY2(m != nullptr, qPrintable(where + " " + it.key()));
                // Numeric settings are compared as numbers within 1e-9. For example, an XML text
                // of "0.80" and a stored value of 0.8 pass, even though their strings differ.
                // Settings of other kinds must match the text exactly.
                if (m->getKind() == HParser::StructSetting::Num) {
                    QVERIFY2(qAbs(m->getValue() - it.value().toDouble()) < 1e-9,
                             qPrintable(where + " " + it.key() + " " + m->getValueString()));
                } else {
                    QCOMPARE(m->getValueString(), it.value());
                }
            }
            QVERIFY(read[i]->getProfileStats() != nullptr);
            // All four profile statistics must start at zero.
            for (const char* key : {"watt_hours", "amp_hours", "charge_time", "charge_cycles"}) {
                QCOMPARE(byKey(read[i]->getProfileStats()->getSettings(), key)->getValueString(),
                         QString("0"));
            }
        }
        // Frees the profiles taken from the fixture.
        qDeleteAll(read);
    }
};

VANTOREL_TEST_MAIN(FactoryAreaTest)
#include "test_simulatorfactory.moc"
