// Checks of the shared test helpers themselves: every later test relies on them to notice
// boxes that did or did not appear and connections that failed.
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "tests/support/modalboxrecorder.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using TestSupport::ModalBoxRecorder;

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
};

VANTOREL_TEST_MAIN(HarnessTest)
#include "test_harness.moc"
