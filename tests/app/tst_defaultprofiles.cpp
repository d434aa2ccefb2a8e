// The shipped default profile files: the XML profile format as the suite writes it, and
// every value inside the limits of the charger variant the file is for.
#include <QFile>
#include <QXmlStreamReader>
#include <QtTest>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// One profile as read: the "name" element's text is the chemistry, and every other child is a key
// in file order with its text. A key given twice appears twice in keys but keeps only its last
// text in values.
struct Profile {
    QString chemistry;
    QMap<QString, QString> attributes;
    QStringList keys;  // in file order
    QMap<QString, QString> values;
};

// A reader of its own for the fixed layout: root, "profile" elements, "name", a comment,
// then one element per setting.
bool readProfiles(const QString& path, QList<Profile>* out, QString* why) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = "cannot open";
        return false;
    }
    QXmlStreamReader xml(&f);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("VantorelProfiles")) {
        *why = "no root";
        return false;
    }
    // Each pass reads one profile; readNextStartElement returns false at the root's end tag or on
    // an error, which is checked below.
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("profile")) {
            *why = "unexpected " + xml.name().toString();
            return false;
        }
        Profile p;
        for (const auto& a : xml.attributes()) {
            p.attributes.insert(a.name().toString(), a.value().toString());
        }
        // readElementText reads through each setting's end tag, so the next call moves on to its
        // sibling; a setting that holds elements makes it fail, which ends both loops.
        while (xml.readNextStartElement()) {
            const QString key = xml.name().toString();
            const QString value = xml.readElementText();
            if (key == QLatin1String("name")) {
                p.chemistry = value;
            } else {
                p.keys << key;
                p.values.insert(key, value);
            }
        }
        out->append(p);
    }
    // Errors met inside the loops only end them, so a malformed file is caught here.
    if (xml.hasError()) {
        *why = xml.errorString();
        return false;
    }
    return true;
}

}  // namespace

class DefaultProfilesTest : public QObject {
    Q_OBJECT
private slots:
    void layoutAsWritten_data() {
        QTest::addColumn<QString>("file");
        for (const char* f : {"24v", "48v", "72v"}) {
            QTest::newRow(f) << QString("resources/saved_profiles/%1_default_profiles.xml").arg(f);
        }
    }
    void layoutAsWritten() {
        QFETCH(QString, file);
        const QByteArray bytes = TestSupport::readAll(TestSupport::sourcePath(file));
        // The file must begin exactly so: no XML declaration, tab indents, and a first profile
        // with id 0 whose first attribute is active.
        QVERIFY(bytes.startsWith("<VantorelProfiles>\n\t<profile id=\"0\" active=\""));
        QVERIFY(bytes.endsWith("\t</profile>\n</VantorelProfiles>\n"));
        QVERIFY(!bytes.contains("<?xml"));
        QVERIFY(!bytes.contains('\r'));
        QVERIFY(!bytes.contains("GlobalSettings"));
        // Any line starting with a space fails, with that line as the message.
        for (const QByteArray& line : bytes.split('\n')) {
            QVERIFY2(!line.startsWith(' '), line.constData());
        }
    }

    void valuesInsideTheVariantsLimits_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("definitions");
        QTest::addColumn<double>("maxVoltage");
        QTest::addColumn<double>("maxCurrent");
        // Each row pairs a profile file with one definitions file and the variant's caps; the 48 V
        // file is checked against three definitions.
        QTest::newRow("24 V") << "24v"
                              << "24V_rev7.vx" << 34.0 << 15.0;
        QTest::newRow("48 V, FSv1") << "48v"
                                    << "48V_FSv1.vx" << 63.0 << 8.0;
        QTest::newRow("48 V, FSv2") << "48v"
                                    << "48V_FSv2.vx" << 63.0 << 8.0;
        QTest::newRow("48 V, master") << "48v"
                                      << "master.vx" << 63.0 << 8.0;
        QTest::newRow("72 V") << "72v"
                              << "72V_rev7.vx" << 103.0 << 5.0;
    }
    void valuesInsideTheVariantsLimits() {
        QFETCH(QString, file);
        QFETCH(QString, definitions);
        QFETCH(double, maxVoltage);
        QFETCH(double, maxCurrent);

        HParser::Generator generator;
        generator.setVXFilePath(TestSupport::sourcePath("resources/definitions/" + definitions));
        QVERIFY2(generator.parseVXFile(), qPrintable(generator.getLastError()));

        QList<Profile> profiles;
        QString why;
        QVERIFY2(
            readProfiles(TestSupport::sourcePath(
                             QString("resources/saved_profiles/%1_default_profiles.xml").arg(file)),
                         &profiles, &why),
            qPrintable(why));
        // At least three profiles; below, their chemistries must come to exactly Lithium, Lead and
        // Nickel, and exactly one must be default.
        QVERIFY(profiles.size() >= 3);
        int defaults = 0;
        QSet<QString> chemistries;
        for (int row = 0; row < profiles.size(); ++row) {
            const Profile& p = profiles[row];
            // ids must count up from 0 in file order.
            QCOMPARE(p.attributes.value("id"), QString::number(row));
            for (const char* mark : {"active", "default", "modifiable"}) {
                QVERIFY(p.attributes.value(mark) == "true" || p.attributes.value(mark) == "false");
            }
            // The comparison adds 1 for "true" and 0 otherwise.
            defaults += p.attributes.value("default") == "true";
            chemistries.insert(p.chemistry);

            HParser::StructSettings* definition = generator.findStructSettings(p.chemistry);
            QVERIFY2(definition, qPrintable(p.chemistry));
            // The struct from copy() takes the file's values and is deleted at the end of the row.
            HParser::StructSettings* s = definition->copy();
            // The file holds exactly the displayed members, in display order.
            QStringList displayed;
            for (HParser::StructSetting* m : s->getOrderedSettings()) {
                displayed << m->getKey();
            }
            QCOMPARE(p.keys, displayed);

            // Set every value twice (limits may name members set later), then each must have
            // been taken as written: nothing clamped or rounded.
            for (int pass = 0; pass < 2; ++pass) {
                for (HParser::StructSetting* m : s->getOrderedSettings()) {
                    // A key missing from the file gives an empty text, which sets 0 for a number
                    // and false for a bool.
                    const QString v = p.values.value(m->getKey());
                    switch (m->getKind()) {
                        case HParser::StructSetting::Num:
                            m->setValue(v.toDouble());
                            break;
                        case HParser::StructSetting::Bool:
                            m->setValue(v == "true");
                            break;
                        default:
                            m->setValue(v);
                            break;
                    }
                }
            }
            for (HParser::StructSetting* m : s->getOrderedSettings()) {
                const QString where = p.values.value("title") + " " + m->getKey();
                // Reading every value back as text shows any change: a number clamped to a limit,
                // for one, would no longer read as the file's text.
                QCOMPARE(m->getValueString(), p.values.value(m->getKey()));
                if (m->getKind() == HParser::StructSetting::Num) {
                    // Limits are formulas over other members, evaluated after both passes so every
                    // member they name holds the file's value.
                    QVERIFY2(m->getValue() >= m->getMinimum()->evaluate(), qPrintable(where));
                    QVERIFY2(m->getValue() <= m->getMaximum()->evaluate(), qPrintable(where));
                }
                // The caps come from the row: for 24 V, bulk_current at most 15, and full_voltage
                // and max_voltage at most 34.
                if (m->getKey() == "bulk_current") {
                    QVERIFY2(m->getValue() <= maxCurrent, qPrintable(where));
                }
                if (m->getKey() == "full_voltage" || m->getKey() == "max_voltage") {
                    QVERIFY2(m->getValue() <= maxVoltage, qPrintable(where));
                }
            }
            delete s;
        }
        QCOMPARE(defaults, 1);
        QCOMPARE(chemistries, QSet<QString>({"Lithium", "Lead", "Nickel"}));
    }
};

VANTOREL_TEST_MAIN(DefaultProfilesTest)
#include "tst_defaultprofiles.moc"
