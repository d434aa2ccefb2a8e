// The start-up checks pass, print their start lines, and a failing check stops the process
// with its condition and source path even in a build without Q_ASSERT.
#include <QProcess>
#include <QtTest>

#include "app/selfcheck/unittests.h"
#include "tests/support/testmain.h"

class SelfCheckTest : public QObject {
    Q_OBJECT
private slots:
    // Calls each check group directly in the test process; there is no verify here, so the test
    // passes when every group returns.
    void checksPassInThisProcess() {
        UnitTests::runWriteToHEXTests();
        UnitTests::runHEXBufferTests();
        UnitTests::runHexUtilityTests();
        UnitTests::runVersionStringTests();
    }

    void releaseBuildRunsEveryGroupInOrder() {
        QProcess p;
        // The probe is expected beside this test binary. With "run" it runs every group, so its
        // whole standard output must be the four start lines in exactly this order.
        p.start(QCoreApplication::applicationDirPath() + "/selfcheck_probe", {"run"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()),
                 QString("Running WriteToHEX tests\nRunning HEXBufferTests\n"
                         "Running HexUtility tests\nRunning VersionString tests\n"));
    }

    void failedCheckStopsTheProcess() {
        QProcess p;
        p.start(QCoreApplication::applicationDirPath() + "/selfcheck_probe", {"fail"});
        QVERIFY(p.waitForFinished(30000));
        // A stop counts either as a crash exit or as a non-zero exit code; the probe's own return
        // 0 after the check gives neither.
        QVERIFY(p.exitStatus() == QProcess::CrashExit || p.exitCode() != 0);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains("\"size == 4\""), qPrintable(err));
        QVERIFY2(err.contains("UnitTests/HEXBufferTests"), qPrintable(err));
    }
};

VANTOREL_TEST_MAIN(SelfCheckTest)
#include "tst_selfcheck.moc"
