// The message-box runner: every shared box reaches it fully built, and what it returns (or
// clicks) is the box's answer, without a modal event loop.
#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>

#include "app/boxes/messageboxes.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"

class BoxRunnerTest : public QObject {
    Q_OBJECT
private slots:
    // Clears the runner after each test, because the lambda installed below captures locals that
    // end with the test function.
    void cleanup() { MessageBoxes::setBoxRunner({}); }

    // With no click text, the runner only returns Yes. Otherwise it clicks the matching button and
    // that click decides the answer, so the replace row gives No even though the runner still
    // returns Yes.
    void answersWithoutEventLoop_data() {
        QTest::addColumn<QString>("clickText");  // empty: the runner returns Yes
        QTest::addColumn<int>("box");            // 0 delete-all question, 1 add-or-replace
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("result");
        QTest::newRow("returned answer")
            << QString() << 0 << "Delete All Profiles?" << int(QMessageBox::Yes);
        QTest::newRow("clicked custom button")
            << "&Add Profiles" << 1 << "Add Profiles to List?" << int(QMessageBox::Yes);
        QTest::newRow("clicked other custom button")
            << "&Replace Profiles" << 1 << "Add Profiles to List?" << int(QMessageBox::No);
    }
    void answersWithoutEventLoop() {
        QFETCH(QString, clickText);
        QFETCH(int, box);
        QWidget parent;
        QStringList seen;
        // Records the title, and "shown" if the box is visible when handed over. The comparison
        // below requires exactly one title and no "shown".
        MessageBoxes::setBoxRunner([&](QMessageBox& b) {
            seen << b.windowTitle();
            if (b.isVisible()) {
                seen << "shown";
            }
            for (QAbstractButton* button : b.buttons()) {
                if (!clickText.isEmpty() && button->text() == clickText) {
                    button->click();
                }
            }
            return int(QMessageBox::Yes);
        });
        const int result = box == 0 ? MessageBoxes::askDeleteAllProfiles(&parent)
                                    : MessageBoxes::askAddOrReplaceProfiles(&parent);
        // Built with its title, handed over once, never shown.
        QFETCH(QString, title);
        QCOMPARE(seen, QStringList{title});
        QTEST(result, "result");
    }

    // Setting an empty runner after a real one must bring back the normal modal path, which the
    // recorder sees once and answers with No.
    void emptyRunnerShowsTheBoxAgain() {
        MessageBoxes::setBoxRunner([](QMessageBox&) { return int(QMessageBox::Yes); });
        MessageBoxes::setBoxRunner({});
        QWidget parent;
        TestSupport::ModalBoxRecorder recorder;
        recorder.answer(QMessageBox::No);
        QCOMPARE(MessageBoxes::askDeleteAllProfiles(&parent), int(QMessageBox::No));
        QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
        QCOMPARE(recorder.seen().size(), 1);
    }
};

VANTOREL_TEST_MAIN(BoxRunnerTest)
#include "tst_boxrunner.moc"
