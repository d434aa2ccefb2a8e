// Checks of the shared test helpers themselves: every later test relies on them to notice
// boxes that did or did not appear and connections that failed.
#include <QDir>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "tests/support/modalboxrecorder.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using TestSupport::ModalBoxRecorder;

// A test object as the shards see it: four functions among set-up slots, a data function, a
// slot with an argument and a public slot, none of which are test functions.
class ShardedObject : public QObject {
    Q_OBJECT
public slots:
    void notATest() {}

private slots:
    void initTestCase() {}
    void first() {}
    void second_data() {}
    void second() {}
    void init() {}
    void withArgument(int) {}
    void third() {}
    void cleanup() {}
    void fourth() {}
    void cleanupTestCase() {}
};

class HarnessTest : public QObject {
    Q_OBJECT
private slots:
    void tempWorkDirIsCurrentAndRestored() {
        const QString before = QDir::currentPath();
        QString inside;
        {
            TestSupport::TempWorkDir dir;
            QVERIFY(dir.isValid());
            inside = QDir::currentPath();
            QCOMPARE(QFileInfo(inside).canonicalFilePath(),
                     QFileInfo(dir.path()).canonicalFilePath());
            QVERIFY(dir.writeFile("a/b.txt", QByteArray("x\0y", 3)));
            QCOMPARE(dir.readFile("a/b.txt"), QByteArray("x\0y", 3));
        }
        QCOMPARE(QDir::currentPath(), before);
        QVERIFY(!QFileInfo::exists(inside));
    }

    void recorderAnswersAndRecords_data() {
        QTest::addColumn<int>("how");  // 0 standard, 1 text, 2 escape, 3 close
        QTest::addColumn<int>("expectedResult");
        QTest::newRow("standard Yes") << 0 << int(QMessageBox::Yes);
        QTest::newRow("by text &No") << 1 << int(QMessageBox::No);
        QTest::newRow("escape") << 2 << int(QMessageBox::No);
        QTest::newRow("close button") << 3 << int(QMessageBox::No);
    }
    void recorderAnswersAndRecords() {
        QFETCH(int, how);
        QFETCH(int, expectedResult);
        ModalBoxRecorder rec;
        switch (how) {
            case 0:
                rec.answer(QMessageBox::Yes);
                break;
            case 1:
                rec.answerText("&No");
                break;
            case 2:
                rec.answerEscape();
                break;
            default:
                rec.answerClose();
                break;
        }
        QMessageBox box;
        box.setWindowTitle("Title");
        box.setText("Text<br>");
        box.setIcon(QMessageBox::Question);
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::No);
        const int result = box.exec();
        QCOMPARE(result, expectedResult);
        QVERIFY2(rec.allAnswered(), qPrintable(rec.problems()));
        QCOMPARE(rec.seen().size(), 1);
        const auto& seen = rec.seen().first();
        QCOMPARE(seen.title, QString("Title"));
        QCOMPARE(seen.text, QString("Text<br>"));
        QCOMPARE(seen.icon, QMessageBox::Question);
        QCOMPARE(seen.standardButtons.size(), 2);
        QVERIFY(seen.standardButtons.contains(QMessageBox::Yes));
        QCOMPARE(seen.defaultStandardButton, QMessageBox::No);
    }

    // Every test function runs in exactly one shard, whatever the number of shards; named
    // functions are left alone; a malformed shard runs nothing.
    void shardsDealOutEveryFunctionOnce() {
        ShardedObject object;
        char program[] = "test";
        char named[] = "third";
        char* argv[] = {program, named};
        const QStringList all = {"first", "second", "third", "fourth"};
        for (int n = 1; n <= 6; ++n) {
            QStringList dealt;
            for (int k = 0; k < n; ++k) {
                qputenv("VANTOREL_TEST_SHARD", QString("%1/%2").arg(k).arg(n).toLatin1());
                bool ok = false;
                QStringList arguments = TestSupport::testArguments(object, 1, argv, &ok);
                QVERIFY(ok);
                QCOMPARE(arguments.takeFirst(), QString("test"));
                if (arguments == QStringList{"-functions"}) {
                    QVERIFY(k >= all.size());  // an empty shard only when shards outnumber
                    continue;
                }
                dealt << arguments;
            }
            QCOMPARE(dealt.size(), all.size());
            for (const QString& f : all) {
                QCOMPARE(dealt.count(f), 1);
            }
        }
        qputenv("VANTOREL_TEST_SHARD", "1/3");
        bool ok = false;
        QCOMPARE(TestSupport::testArguments(object, 2, argv, &ok), QStringList({"test", "third"}));
        QVERIFY(ok);
        for (const char* bad : {"3/3", "-1/3", "1", "a/b", "0/0"}) {
            qputenv("VANTOREL_TEST_SHARD", bad);
            TestSupport::testArguments(object, 1, argv, &ok);
            QVERIFY2(!ok, bad);
        }
        qunsetenv("VANTOREL_TEST_SHARD");
        QCOMPARE(TestSupport::testArguments(object, 1, argv, &ok), QStringList({"test"}));
        QVERIFY(ok);
    }

    void recorderFlagsUnexpectedAndMissingBoxes() {
        {
            ModalBoxRecorder rec;
            QMessageBox::information(nullptr, "Surprise", "nobody asked");
            QVERIFY(!rec.allAnswered());
            QVERIFY(rec.problems().contains("unexpected box \"Surprise\""));
        }
        {
            ModalBoxRecorder rec;
            rec.answer(QMessageBox::Ok);
            QVERIFY(!rec.waitForBoxes(1, 50));
            QVERIFY(!rec.allAnswered());
            QVERIFY(rec.problems().contains("did not appear"));
        }
    }

    // A box that nobody answers fails its test within the guard's limit, naming the box, and
    // is closed, so that the program goes on to its end instead of waiting for the test
    // runner's watchdog. Run in a child process of this program, whose failure is the point.
    void unansweredBoxFailsItsTest() {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTOREL_HARNESS_LONELY_BOX", "1");
        env.insert("VANTOREL_TEST_BOX_LIMIT_MS", "1500");
        env.remove("VANTOREL_TEST_SHARD");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QElapsedTimer clock;
        clock.start();
        child.start(QCoreApplication::applicationFilePath(), {"lonelyBox", "afterTheLonelyBox"});
        QVERIFY2(child.waitForFinished(60000), "the child program did not end");
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitCode() != 0, qPrintable(out));
        QVERIFY2(out.contains("FAIL!  : HarnessTest::lonelyBox()"), qPrintable(out));
        QVERIFY2(out.contains("nobody answered the box \"Lonely\" within 1 s: no recorder here"),
                 qPrintable(out));
        QVERIFY2(out.contains("PASS   : HarnessTest::afterTheLonelyBox()"), qPrintable(out));
        QVERIFY(clock.elapsed() < 50000);
    }
    // A box that the last test function leaves pending, to be shown from a timer once it has
    // returned (as a failed write's box is), has nobody to answer it: the run fails, naming
    // the box and that function, instead of ending with the box never shown. Run in a child.
    // Named functions and a whole run both know which function ran last.
    void boxLeftByTheLastFunctionFailsTheRun_data() {
        QTest::addColumn<QStringList>("functions");
        QTest::addColumn<QString>("last");
        QTest::newRow("named") << QStringList{"afterTheLonelyBox", "leavesABox"} << "leavesABox";
        QTest::newRow("with a data tag")
            << QStringList{"afterTheLonelyBox", "leavesABox:tagged"} << "leavesABox";
    }
    void boxLeftByTheLastFunctionFailsTheRun() {
        QFETCH(QStringList, functions);
        QFETCH(QString, last);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VANTOREL_HARNESS_LEFT_BOX", "1");
        env.remove("VANTOREL_TEST_SHARD");
        env.remove("VANTOREL_TEST_AFTER_RUN_MS");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(), functions);
        QVERIFY2(child.waitForFinished(60000), "the child program did not end");
        const QString out = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitCode() != 0, qPrintable(out));
        // Every function passed: the failure is the box's alone.
        QVERIFY2(!out.contains("FAIL!  : HarnessTest::"), qPrintable(out));
        QVERIFY2(out.contains("a box was still pending once the last test function "
                              "(HarnessTest::" +
                              last +
                              "()) had run, and nobody answered it: "
                              "\"Left behind\": shown once its function had returned"),
                 qPrintable(out));
        QCOMPARE(out.count("a box was still pending"), 1);

        // Without the box, the same run passes.
        env.remove("VANTOREL_HARNESS_LEFT_BOX");
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), functions);
        QVERIFY2(child.waitForFinished(60000), "the child program did not end");
        const QString clean = QString::fromLocal8Bit(child.readAll());
        QVERIFY2(child.exitCode() == 0, qPrintable(clean));
    }
    void lastTestFunctionOfARun() {
        ShardedObject object;
        const auto last = [&object](const QStringList& arguments) {
            return TestSupport::lastTestFunction(object, QStringList{"test"} + arguments);
        };
        QCOMPARE(last({}), QString("fourth"));
        QCOMPARE(last({"second", "first"}), QString("first"));
        QCOMPARE(last({"third:a tag"}), QString("third"));
        QCOMPARE(last({"-v2", "second"}), QString("second"));
        QCOMPARE(last({"-functions"}), QString());
        QCOMPARE(last({"init", "notATest"}), QString("fourth"));
    }

    // The child's functions; they do nothing in a run of their own.
    void leavesABox_data() {
        QTest::addColumn<int>("unused");
        QTest::newRow("tagged") << 0;
    }
    void leavesABox() {
        if (qEnvironmentVariableIsEmpty("VANTOREL_HARNESS_LEFT_BOX")) {
            return;
        }
        QTimer::singleShot(0, qApp, []() {
            QMessageBox::information(nullptr, "Left behind",
                                     "shown once its function had returned");
        });
    }
    void lonelyBox() {
        if (qEnvironmentVariableIsEmpty("VANTOREL_HARNESS_LONELY_BOX")) {
            return;
        }
        QMessageBox::information(nullptr, "Lonely", "no recorder here");
    }
    void afterTheLonelyBox() {}
};

VANTOREL_TEST_MAIN(HarnessTest)
#include "test_harness.moc"
