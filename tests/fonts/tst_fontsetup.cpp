// The font set-up a screen check runs under (named by FONTCONFIG_FILE): "Arial" resolves to
// the family the set-up stands for, both for fontconfig's own matcher and for Qt, and the
// other Arial-metric families are left out of it.
#include <QFileInfo>
#include <QFontDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"

class FontSetupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!TestFonts::expectedArial().isEmpty(), "VANTOREL_EXPECTED_ARIAL is not set");
        const QString file = qEnvironmentVariable("FONTCONFIG_FILE");
        QVERIFY2(QFileInfo(file).isFile(), qPrintable("no fontconfig file: " + file));
    }

    void fontconfigMatchesArialToTheSetUpsFamily() {
        const QString fcMatch = QStandardPaths::findExecutable(QStringLiteral("fc-match"));
        QVERIFY2(!fcMatch.isEmpty(), "fc-match is missing (package fontconfig)");
        QProcess p;
        p.start(fcMatch, {QStringLiteral("-f"), QStringLiteral("%{family[0]}"),
                          QStringLiteral("Arial")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
                 TestFonts::expectedArial());
    }

    void qtShowsArialInTheSetUpsFamily() {
        QCOMPARE(TestFonts::shownArial(), TestFonts::expectedArial());
    }

    // Each set-up holds DejaVu Sans and at most the one Arial-metric family it stands for.
    void onlyTheSetUpsFamiliesAreThere() {
        const QStringList families = QFontDatabase().families();
        QVERIFY(families.contains(QStringLiteral("DejaVu Sans")));
        for (const char* other : {"Liberation Sans", "Nimbus Sans"}) {
            const QString family = QString::fromLatin1(other);
            QCOMPARE(families.contains(family), family == TestFonts::expectedArial());
        }
    }
};

VANTOREL_TEST_MAIN(FontSetupTest)
#include "tst_fontsetup.moc"
