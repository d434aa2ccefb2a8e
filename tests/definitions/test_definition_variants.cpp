// The hardware-specific definition files are derived from master.vx. This test reads the
// files as text and checks, line by line, that each differs from the master only where a
// hardware variant may differ: no master mark, no hardware-version and barcode structs in
// the first 48 V generation, and the maxima of the limited chemistry members.
#include <QMap>
#include <QRegularExpression>
#include <QStringList>
#include <QtTest>

#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

struct Limits {
    QString bulkI, nominalFullV, maxV, fullV;
};

// Matches a struct's opening line, such as struct x { // Settings: "Nickel", chemistry, capturing
// the quoted descriptive name and the kind word. Because the match is anchored at both ends, a
// header with trailing text is treated as an ordinary line.
const QRegularExpression kStructHeader(
    QStringLiteral("^\\s*struct\\s*\\w+\\s*\\{\\s*//\\s*Settings\\s*:\\s*\"([\\w\\s]*)\"\\s*,"
                   "\\s*(\\w+)\\s*$"));
// A struct ends only on a line holding a lone closing brace with optional spaces; a line reading
// "};" does not end it.
const QRegularExpression kStructEnd(QStringLiteral("^\\s*\\}\\s*$"));
const QRegularExpression kMasterMark(QStringLiteral("^\\s*#define\\s*MASTERVXFILE\\s*$"));

// Splits on '\n' only, so a carriage return stays at the end of each line and a final newline
// yields a last empty line. Master and variant are split the same way, so they still compare line
// for line.
QStringList readLines(const QString& relative) {
    const QByteArray bytes = TestSupport::readAll(TestSupport::sourcePath(relative));
    return QString::fromUtf8(bytes).split(QLatin1Char('\n'));
}

// The member name is the last whitespace-separated word before the first ';'. For example,
// "unsigned short bulk_I; 1, 2" gives "bulk_I", and a line with no words gives an empty string.
QString memberName(const QString& line) {
    const QStringList words =
        line.section(QLatin1Char(';'), 0, 0).split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
    return words.isEmpty() ? QString() : words.last();
}

// The master's lines as the variant should hold them before the maxima are applied: without
// the master mark and, when asked, without the hardware-version and barcode structs (each
// with the blank line that follows it).
QStringList expectedSkeleton(const QStringList& master, bool dropDeviceStructs) {
    QStringList out;
    bool dropping = false;
    bool skipBlank = false;
    // A single pass with two flags. dropping skips every line up to and including the struct's
    // closing line. skipBlank then removes the next line, but only if that line is blank.
    for (const QString& line : master) {
        if (skipBlank) {
            skipBlank = false;
            if (line.trimmed().isEmpty()) {
                continue;
            }
        }
        if (dropping) {
            if (kStructEnd.match(line).hasMatch()) {
                dropping = false;
                skipBlank = true;
            }
            continue;
        }
        if (kMasterMark.match(line).hasMatch()) {
            continue;
        }
        const QRegularExpressionMatch header = kStructHeader.match(line);
        // Only the hw_version and barcode kinds are dropped; every other struct is kept even when
        // dropDeviceStructs is set.
        if (dropDeviceStructs && header.hasMatch() &&
            (header.captured(2) == QLatin1String("hw_version") ||
             header.captured(2) == QLatin1String("barcode"))) {
            dropping = true;
            continue;
        }
        out << line;
    }
    return out;
}

}  // namespace

class DefinitionVariantsTest : public QObject {
    Q_OBJECT
private slots:
    void variantDiffersOnlyInItsLimits_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("withoutDeviceStructs");
        QTest::addColumn<QString>("bulkI");
        QTest::addColumn<QString>("nominalFullV");
        QTest::addColumn<QString>("maxV");
        QTest::addColumn<QString>("fullV");
        QTest::newRow("48V_FSv1") << "48V_FSv1.vx" << true << "8"
                                  << "48"
                                  << "63"
                                  << "63";
        QTest::newRow("48V_FSv2") << "48V_FSv2.vx" << false << "8"
                                  << "48"
                                  << "63"
                                  << "63";
        QTest::newRow("24V_rev7") << "24V_rev7.vx" << false << "15"
                                  << "24"
                                  << "34"
                                  << "34";
        QTest::newRow("72V_rev7") << "72V_rev7.vx" << false << "5"
                                  << "72"
                                  << "103"
                                  << "103";
    }

    // The variant is compared line by line with the skeleton, so both must have the same number of
    // lines. A member line that limits lists for its struct must split into 12 comma-separated
    // columns. Column 3, trimmed, must equal the variant's maximum, and every other column must be
    // identical to the master's. Every other line must equal the master's line exactly.
    void variantDiffersOnlyInItsLimits() {
        QFETCH(QString, file);
        QFETCH(bool, withoutDeviceStructs);
        QFETCH(QString, bulkI);
        QFETCH(QString, nominalFullV);
        QFETCH(QString, maxV);
        QFETCH(QString, fullV);

        const QStringList master = readLines("resources/definitions/master.vx");
        const QStringList variant = readLines("resources/definitions/" + file);
        QVERIFY(master.size() > 100);
        const QStringList expected = expectedSkeleton(master, withoutDeviceStructs);
        QCOMPARE(variant.size(), expected.size());

        // Maxima by chemistry and member.
        QMap<QString, QMap<QString, QString>> limits;
        limits["Nickel"] = {{"bulk_I", bulkI}, {"nominal_full_V", nominalFullV}, {"max_V", maxV}};
        limits["Lead"] = {{"bulk_I", bulkI}, {"full_V", fullV}};
        limits["Lithium"] = {{"bulk_I", bulkI}, {"full_V", fullV}};

        QString structName;
        int limitedSeen = 0;
        QStringList kinds;
        for (int i = 0; i < variant.size(); ++i) {
            const QString& want = expected.at(i);
            const QString& got = variant.at(i);
            const QString where = QStringLiteral("%1:%2").arg(file).arg(i + 1);
            QVERIFY2(!kMasterMark.match(got).hasMatch(), qPrintable(where));
            // Struct boundaries come from the expected line, not the variant's, so a broken header
            // in the variant shows up as a mismatch instead of shifting the struct tracking.
            const QRegularExpressionMatch header = kStructHeader.match(want);
            if (header.hasMatch()) {
                structName = header.captured(1);
                kinds << header.captured(2);
            } else if (kStructEnd.match(want).hasMatch()) {
                structName.clear();
            }
            const QString name = memberName(want);
            // structName holds the descriptive name between a header and its closing line and is
            // empty outside any struct. Lines outside a struct are therefore never treated as
            // limited, even if their member name matches.
            const bool limited = !structName.isEmpty() && limits.value(structName).contains(name);
            if (!limited) {
                QVERIFY2(got == want, qPrintable(where + ": differs from master.vx"));
                continue;
            }
            ++limitedSeen;
            const QStringList wantColumns = want.split(QLatin1Char(','));
            const QStringList gotColumns = got.split(QLatin1Char(','));
            QCOMPARE(gotColumns.size(), 12);
            QCOMPARE(wantColumns.size(), 12);
            for (int c = 0; c < 12; ++c) {
                if (c == 3) {
                    QVERIFY2(gotColumns.at(c).trimmed() == limits[structName][name],
                             qPrintable(where + ": maximum of " + name));
                } else {
                    QVERIFY2(gotColumns.at(c) == wantColumns.at(c),
                             qPrintable(where + ": column " + QString::number(c)));
                }
            }
        }
        // bulk_I in three chemistries, nominal_full_V and max_V in Nickel, full_V in Lead
        // and Lithium.
        QCOMPARE(limitedSeen, 7);
        // The kinds must appear in exactly this order, one entry per struct header. The three
        // chemistries appear as three entries.
        const QStringList allKinds = {
            "global_settings", "global_stats", "profile_stats", "page_counter", "version",
            "hw_version",      "barcode",      "chemistry",     "chemistry",    "chemistry"};
        QStringList wantKinds = allKinds;
        if (withoutDeviceStructs) {
            wantKinds.removeAll("hw_version");
            wantKinds.removeAll("barcode");
        }
        QCOMPARE(kinds, wantKinds);
    }

    // The master itself carries the 48 V maxima and the master mark right after the defines.
    void masterCarries48VoltLimitsAndMark() {
        const QStringList master = readLines("resources/definitions/master.vx");
        QVERIFY(master.size() > 3);
        // The first two lines are fixed defines, and the mark must be the third line and appear
        // only once. Every bulk_I in the master has 8 in column 3, the same value the 48V_FSv1 and
        // 48V_FSv2 rows expect.
        QCOMPARE(master.at(0), QStringLiteral("#define PROFILESTARTADDRESS 0x9C00"));
        QCOMPARE(master.at(1), QStringLiteral("#define NUMPROFILETYPES 3"));
        QVERIFY(kMasterMark.match(master.at(2)).hasMatch());
        QCOMPARE(master.filter(kMasterMark).size(), 1);
        int bulk = 0;
        for (const QString& line : master) {
            if (memberName(line) == QLatin1String("bulk_I")) {
                QCOMPARE(line.split(QLatin1Char(',')).value(3).trimmed(), QStringLiteral("8"));
                ++bulk;
            }
        }
        QCOMPARE(bulk, 3);
    }
};

VANTOREL_TEST_MAIN(DefinitionVariantsTest)
#include "test_definition_variants.moc"
