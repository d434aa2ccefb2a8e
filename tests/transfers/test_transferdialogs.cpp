// The connect and progress dialogs driven with QTest against the simulated charger: the live
// port list, button states, each mode's steps and looks, every failure's box, every way of
// closing them, with and without a run going, and runs that hang: each ends, the uploader
// is gone and the next run on the port starts.
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "device_link/core/downloadprofiles.h"
#include "device_link/core/uploaderruns.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"
#include "tests/support/widgettexts.h"
#include "tests/transfers/chargerbench.h"

using TestSupport::ModalBoxRecorder;
using TransferTests::ChargerBench;
using TransferTests::settle;
using TransferTests::shot;
using TransferTests::UploaderPids;
using UploadDownload::CommunicationDialog;
using UploadDownload::ConnectDialog;
using UploadDownload::UploaderRuns;

namespace {
// Word 0x9C00 = 11 22 33, word 0x9C02 = 44 55 66, written by hand.
const QByteArray kImage = ":020000040001F9\n:0838000011223300445566005B\n:00000001FF\n";
// The exact text the progress dialog's errorMessage label must show after showMismatch. It is
// compared whole, so a change to the wording has to be made here as well.
const QString kMismatch =
    "This Vantorel doesn't match either the hardware version or the barcode of the Vantorel "
    "previously connected!";

// Searches every level below w for a child of type T with that object name. It gives null for a
// null w, or when neither the name nor the type matches. Callers that dereference the result at
// once, such as okButton(...)->, depend on the name staying as it is.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QString::fromLatin1(name)) : nullptr;
}
// The dropdown's entries in the order shown. Comparing these with a QStringList checks the order
// as well as the contents.
QStringList items(QWidget* dialog) {
    return TestSupport::entries(child<QComboBox>(dialog, "comPortsDropdown"));
}
QString text(QWidget* w, const char* name) {
    auto* label = child<QLabel>(w, name);
    return label ? label->text() : QString("<none>");
}
// Both dialogs call their main button okButton, so this one helper serves the connect dialog and
// the progress dialog.
QPushButton* okButton(QWidget* w) {
    return child<QPushButton>(w, "okButton");
}
// "min..max@value" of a progress bar.
QString bar(QWidget* w, const char* name) {
    // Examples: an idle bar reads "0..100@0" and a finished one reads "0..100@100". A busy bar has
    // the range 0..0, so it starts "0..0@", and the tests compare only left(5) because its value
    // is not fixed.
    auto* b = child<QProgressBar>(w, name);
    return b ? QString("%1..%2@%3").arg(b->minimum()).arg(b->maximum()).arg(b->value())
             : QString("<none>");
}
// Collects the first argument of each emission. A spy on settingsWrite(bool) gives {false} for one
// failed transfer, {true} for one success and {} for no report, so a comparison checks the count
// and the values together.
QList<bool> bools(const QSignalSpy& spy) {
    QList<bool> out;
    for (const QList<QVariant>& args : spy) {
        out << args.value(0).toBool();
    }
    return out;
}
// For a write dialog: the device check after its first read passes, so the dialog is told
// to write, and the read-back after the write shows that the charger holds it, as the
// controller finds them.
void passDeviceCheck(CommunicationDialog* dialog) {
    // The counter must outlive this function and be shared by every copy of the lambda. Holding it
    // in the capture keeps it alive as long as the connection, which ends with the dialog because
    // the dialog is also the context object.
    auto reads = std::make_shared<int>(0);
    // A queued connection delivers the call on a later pass of the event loop. The dialog is
    // therefore not re-entered through write() while it is still inside its own settingsRead
    // emission.
    QObject::connect(
        dialog, &CommunicationDialog::settingsRead, dialog,
        [dialog, reads]() {
            // The first read is the device check, so reads becomes 1 and the dialog is told to
            // write. The read-back after the write makes it 2, and the write is then accepted.
            if (++*reads == 1) {
                dialog->write();
            } else {
                dialog->writeVerified();
            }
        },
        Qt::QueuedConnection);
}
// What a read leaves under the window it ran for: its worker and its uploader process. Once
// the read has ended, nothing should be left.
int leftUnder(QWidget* window) {
    // Both searches are recursive. A sum of 0 means the read's worker and its process have been
    // deleted, not only that they have finished.
    return window->findChildren<UploadDownload::DownloadProfiles*>().size() +
           window->findChildren<QProcess*>().size();
}
// Polls of the port watcher come every 1000 ms.
constexpr int kPollWait = 3000;
// The run time limit of the tests with runs that hang.
constexpr int kShortLimit = 1500;
}  // namespace

// QtTest runs init before, and cleanup after, every test function and every data row. Each case
// therefore gets a fresh simulated charger bench and a fresh parent window, and no dialog or run
// carries over.
class TransferDialogsTest : public QObject {
    Q_OBJECT
    ChargerBench* bench = nullptr;
    QWidget* window = nullptr;  // stands in for the main window

    // Waits until the dialog has gone (deleted on close).
    static bool gone(const QPointer<QDialog>& d, int timeoutMs = 15000) {
        // A QPointer clears only when the object is deleted, not when it is hidden. This therefore
        // checks that the dialog really went away, which relies on the dialogs deleting themselves
        // on close. The 15 s default covers a full read.
        return settle([&]() { return d.isNull(); }, timeoutMs);
    }

private slots:
    // The bench must report itself valid before any test uses it. The window is never shown; it
    // only parents the dialogs and anything they create.
    void init() {
        bench = new ChargerBench;
        QVERIFY(bench->isValid());
        window = new QWidget;
        window->resize(400, 300);
    }
    // The run time limit is reset first, so a short limit set by a hang test cannot carry into the
    // next test. The window is deleted before the bench, so any run still going is ended while the
    // bench that serves it still exists.
    void cleanup() {
        UploaderRuns::setRunTimeLimitMs(0);
        delete window;  // ends any run still going (the connect dialog's worker lives here)
        window = nullptr;
        delete bench;
        bench = nullptr;
    }

    // ---- connect dialog ----------------------------------------------------------------

    void portListOrder_data() {
        // present is what gets plugged into the bench, in that order. shown is what the dropdown
        // must list.
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("shown");
        // Ports are sorted by number, highest first. Descending string order would give COM2,
        // COM10, COM1. The expected list is COM10, COM2, COM1, so 10 is compared as a number.
        QTest::newRow("reverse port order")
            << QStringList{"COM1", "COM2", "COM10"} << QStringList{"COM10", "COM2", "COM1"};
        // Same ports in a different plug order: the result does not depend on the order the system
        // reports them in.
        QTest::newRow("whatever the system's order")
            << QStringList{"COM10", "COM1", "COM2"} << QStringList{"COM10", "COM2", "COM1"};
        // Every ttyS port is dropped, whatever its number. ttyUSB0 still appears, ahead of COM3.
        QTest::newRow("legacy ttyS ports left out")
            << QStringList{"ttyS0", "ttyUSB0", "COM3", "ttyS31"} << QStringList{"ttyUSB0", "COM3"};
        // A list of only legacy ports ends up empty, and the dialog must behave exactly as it does
        // with no ports at all.
        QTest::newRow("only legacy ports") << QStringList{"ttyS0"} << QStringList{};
        QTest::newRow("no ports") << QStringList{} << QStringList{};
    }
    // Checks the first fill of the list, and the dialog's fixed looks, for each set of plugged
    // ports.
    void portListOrder() {
        QFETCH(QStringList, present);
        QFETCH(QStringList, shown);
        // The ports are plugged before the dialog exists, so its first fill sees them and no poll
        // wait is needed.
        for (const QString& name : present) {
            bench->plug(name);
        }
        QPointer<QDialog> dialog = new ConnectDialog(window);
        dialog->show();
        QCOMPARE(items(dialog), shown);
        auto* combo = child<QComboBox>(dialog, "comPortsDropdown");
        // An empty combo box has index -1; otherwise the first entry is selected.
        QCOMPARE(combo->currentIndex(), shown.isEmpty() ? -1 : 0);
        QCOMPARE(okButton(dialog)->isEnabled(), !shown.isEmpty());
        // The "No COM Port available!" message appears only when the list is empty; otherwise the
        // label is blank.
        QCOMPARE(text(dialog, "errorMessage"),
                 shown.isEmpty() ? QString("No COM Port available!") : QString());
        QCOMPARE(dialog->windowTitle(), QString("Connect"));
        QCOMPARE(text(dialog, "dialogTitleLabel"), QString("Connect to Vantorel"));
        QCOMPARE(okButton(dialog)->text(), QString("Connect"));
        QCOMPARE(okButton(dialog)->focusPolicy(), Qt::NoFocus);
        QCOMPARE(text(dialog, "statusLabel"), QString("Stopped"));
        QCOMPARE(bar(dialog, "progressBar"), QString("0..100@0"));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        // The dialog must have this exact size.
        QCOMPARE(dialog->size(), QSize(353, 236));
        // Screenshots are taken only for one populated row and for the row with nothing plugged,
        // so the shots are not duplicated.
        if (QTest::currentDataTag() == QByteArray("reverse port order")) {
            shot(dialog, "connect-ports");
        } else if (shown.isEmpty() && present.isEmpty()) {
            shot(dialog, "connect-no-ports");
        }
    }

    // Follows the port watcher's polls while the dialog stays open: items removed, added, and what
    // happens to the selection each time.
    void portListFollowsPlugging() {
        bench->plug("COM3");
        QPointer<QDialog> dialog = new ConnectDialog(window);
        dialog->show();
        auto* combo = child<QComboBox>(dialog, "comPortsDropdown");
        QCOMPARE(items(dialog), QStringList{"COM3"});

        // Unplugging the only port.
        bench->unplug("COM3");
        // The change is seen only at the watcher's next poll, so this waits up to kPollWait
        // instead of comparing at once.
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), QStringList{}, kPollWait);
        QVERIFY(!okButton(dialog)->isEnabled());
        QCOMPARE(text(dialog, "errorMessage"), QString("No COM Port available!"));

        // Plugging it in again.
        bench->plug("COM3");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), QStringList{"COM3"}, kPollWait);
        QVERIFY(okButton(dialog)->isEnabled());
        QCOMPARE(text(dialog, "errorMessage"), QString());
        QCOMPARE(combo->currentIndex(), 0);

        // A new port refills the list; the first item is selected, whatever was before.
        bench->plug("COM5");
        bench->plug("COM10");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), (QStringList{"COM10", "COM5", "COM3"}), kPollWait);
        // Index 2 is COM3 in the list COM10, COM5, COM3.
        combo->setCurrentIndex(2);
        bench->plug("COM4");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), (QStringList{"COM10", "COM5", "COM4", "COM3"}),
                                  kPollWait);
        // Adding a port refills the list and selects the first entry. The earlier COM3 selection
        // is lost.
        QCOMPARE(combo->currentText(), QString("COM10"));

        // Unplugging one of several leaves the others and the button as they are.
        combo->setCurrentIndex(3);
        bench->unplug("COM5");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), (QStringList{"COM10", "COM4", "COM3"}), kPollWait);
        QVERIFY(okButton(dialog)->isEnabled());
        // Removing a port keeps the selection by name. COM3 moves from index 3 to index 2 and
        // stays selected, unlike the reset that happens when a port is added.
        QCOMPARE(combo->currentText(), QString("COM3"));
        // Watching ports never starts an uploader run.
        QVERIFY(bench->runs().isEmpty());
    }

    // A successful Connect: the chosen port is announced, a read runs, and the dialog deletes
    // itself after reporting the read.
    void connectReadsAndCloses() {
        bench->addCharger("COM3");
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy chosen(dialog, SIGNAL(COMPortChosen(QString)));
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QString statusAtRead;
        // Records the status at the moment settingsRead is emitted, which shows that "Connected!"
        // is set before the report.
        connect(dialog, &ConnectDialog::settingsRead, this,
                [&]() { statusAtRead = text(dialog, "statusLabel"); });

        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        // COMPortChosen is checked straight after the click with no wait, so it must be emitted
        // synchronously with the selected name.
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toString(), QString("COM3"));
        QVERIFY(!okButton(dialog)->isEnabled());
        QCOMPARE(text(dialog, "statusLabel"), QString("Working..."));
        // The bar switches to its busy range as soon as the read starts.
        QCOMPARE(bar(dialog, "progressBar").left(5), QString("0..0@"));
        shot(dialog, "connect-working");

        // The dialog must delete itself once the read has succeeded.
        QVERIFY(gone(guard));
        QCOMPARE(read.count(), 1);
        QCOMPARE(write.count(), 0);
        QCOMPARE(statusAtRead, QString("Connected!"));
        // The bench records each uploader run's arguments. The C++ literal is the text -l
        // \\.\COM3, the port's device path.
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\COM3"});
        // The read leaves its file in the bench's work directory.
        QVERIFY(bench->work().exists("fs_to_read.hex"));
        // The read's worker and process do not stay behind under the window.
        QVERIFY(settle([&]() { return leftUnder(window) == 0; }, 2000));
    }

    // A failed Connect shows a box, leaves the dialog open, and Try Again reads whichever port is
    // selected at that moment.
    void failedReadThenTryAgain() {
        bench->addCharger("COM3");
        bench->addCharger("COM4");
        // Queued faults are used one per run on that port, so only the first run on COM4 exits
        // with 3.
        QVERIFY(bench->queueFaults("COM4", {"exit:3"}));
        ModalBoxRecorder boxes;
        // Answers OK to the box that is expected next.
        boxes.answer(QMessageBox::Ok);
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        // COM4 is listed first and is therefore selected, so the first click reads the failing
        // port.
        QCOMPARE(items(dialog), (QStringList{"COM4", "COM3"}));

        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(boxes.waitForBoxes(1, 15000));
        // The button is enabled again only after the box has been answered, so the check polls.
        QVERIFY(settle([&]() { return okButton(dialog)->isEnabled(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        const ModalBoxRecorder::Box& box = boxes.seen().at(0);
        QCOMPARE(box.title, QString("Failed!"));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.text, ConnectDialog::failureText());
        QVERIFY(box.text.contains("select \"Connect to PC\".</p>"));
        // Only the set of buttons matters, not their order, so both sides are compared as sets.
        QCOMPARE(QSet<QMessageBox::StandardButton>(box.standardButtons.begin(),
                                                   box.standardButtons.end()),
                 (QSet<QMessageBox::StandardButton>{QMessageBox::Cancel, QMessageBox::Ok}));
        // OK leaves the dialog open for another try.
        QVERIFY(!guard.isNull());
        // A failed Connect read reports settingsWrite(false) once and never emits settingsRead.
        QCOMPARE(bools(write), QList<bool>{false});
        QCOMPARE(read.count(), 0);
        QCOMPARE(text(dialog, "statusLabel"), QString("Failed!"));
        // The bar goes back to its idle range after a failure.
        QCOMPARE(bar(dialog, "progressBar"), QString("0..100@0"));
        QCOMPARE(okButton(dialog)->text(), QString("Try Again"));
        shot(dialog, "connect-failed");
        QVERIFY(settle([&]() { return leftUnder(window) == 0; }, 2000));

        // Try Again reads the port selected now.
        child<QComboBox>(dialog, "comPortsDropdown")->setCurrentIndex(1);
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(gone(guard));
        QCOMPARE(read.count(), 1);
        QCOMPARE(bools(write), QList<bool>{false});
        // The second run is on COM3, so Try Again used the current selection and not the port of
        // the failed run.
        QCOMPARE(bench->runs(), (QStringList{"-l \\\\.\\COM4", "-l \\\\.\\COM3"}));
        QVERIFY(settle([&]() { return leftUnder(window) == 0; }, 2000));
    }

    // Cancel in the failure box closes the dialog, and there is still exactly one false report.
    void cancelInTheFailureBoxCloses() {
        bench->addCharger("COM3");
        QVERIFY(bench->queueFaults("COM3", {"crash"}));
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Cancel);
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(gone(guard));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(bools(write), QList<bool>{false});
    }

    // Closing the connect dialog, idle or during its read (slow or hung): a read still going
    // is ended and reported once as failed, its uploader is gone, and the next Connect reads
    // the port afresh.
    void closeConnectDialog_data() {
        // way is either closing through the window frame or pressing Escape.
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("fault");  // of the read; empty: no read started
        // Each way gets three rows: idle, during a slow read, and during a hung read.
        for (const QString way : {"window frame", "Escape"}) {
            QTest::newRow(qPrintable(way + ", idle")) << way << QString();
            QTest::newRow(qPrintable(way + ", during a slow read")) << way << "slow:150";
            QTest::newRow(qPrintable(way + ", during a hung read")) << way << "hang";
        }
    }
    void closeConnectDialog() {
        QFETCH(QString, way);
        QFETCH(QString, fault);
        // An empty fault means no Connect is clicked, so the close finds the dialog idle.
        const bool duringRead = !fault.isEmpty();
        bench->addCharger("COM3");
        if (duringRead) {
            QVERIFY(bench->queueFaults("COM3", {fault}));
        }
        // pids.seen() and pids.allGone() are used below to check the uploader processes started
        // under window.
        UploaderPids pids(window);
        ModalBoxRecorder boxes;
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        if (duringRead) {
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
            // The run has begun and taken its fault: closing cannot leave the fault behind.
            QVERIFY(settle([&]() { return pids.seen().size() == 1 && bench->runs().size() == 1; },
                           5000));
        }
        if (way == "Escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        // No time limit is set here, yet the dialog must be gone within 2 s. The close itself ends
        // a hung read.
        QVERIFY(gone(guard, 2000));
        QCOMPARE(read.count(), 0);
        // Closing during a read reports one false; closing an idle dialog reports nothing.
        QCOMPARE(bools(write), duringRead ? QList<bool>{false} : QList<bool>{});
        // Closing never shows a box, even when a read is cut off.
        QVERIFY(boxes.seen().isEmpty());
        QVERIFY(pids.allGone());
        // The port must be free again, so the next run is not refused as busy.
        QVERIFY(settle([&]() { return !UploaderRuns::isBusy("\\\\.\\COM3"); }, 5000));
        // Closing does not start another run.
        QCOMPARE(bench->runs().size(), duringRead ? 1 : 0);

        // The next Connect starts a fresh read, which goes through.
        auto* next = new ConnectDialog(window);
        QPointer<QDialog> nextGuard = next;
        next->show();
        QSignalSpy nextRead(next, SIGNAL(settingsRead()));
        QTest::mouseClick(okButton(next), Qt::LeftButton);
        QVERIFY(gone(nextGuard));
        QCOMPARE(nextRead.count(), 1);
        QCOMPARE(bench->runs().size(), duringRead ? 2 : 1);
        QVERIFY(pids.allGone());
    }

    // A read that hangs is ended at the time limit: a box that says it did not finish in time
    // (not the port advice), and Try Again reads the port afresh.
    void hungConnectReadFailsAtTheLimit() {
        // A short limit, so the hung read ends without the test waiting for a long timeout.
        UploaderRuns::setRunTimeLimitMs(kShortLimit);
        bench->addCharger("COM3");
        QVERIFY(bench->queueFaults("COM3", {"hang"}));
        UploaderPids pids(window);
        ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        // The box may take up to the limit plus the time to end the run and show it.
        QVERIFY(boxes.waitForBoxes(1, kShortLimit + 10000));
        QVERIFY(settle([&]() { return okButton(dialog)->isEnabled(); }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
        // A run ended at the limit uses timedOutText, not failureText with its port advice.
        QCOMPARE(boxes.seen().at(0).text, ConnectDialog::timedOutText());
        QVERIFY(boxes.seen().at(0).text.contains("did not finish in time"));
        QVERIFY(boxes.seen().at(0).text.contains("after 1.5 seconds"));
        QCOMPARE(bools(write), QList<bool>{false});
        QCOMPARE(text(dialog, "statusLabel"), QString("Failed!"));
        QCOMPARE(okButton(dialog)->text(), QString("Try Again"));
        // Only one uploader was started, and it has gone after the failure.
        QCOMPARE(pids.seen().size(), 1);
        QVERIFY(settle([&]() { return leftUnder(window) == 0; }, 2000));
        QVERIFY(pids.allGone());

        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(gone(guard));
        QCOMPARE(read.count(), 1);
        QCOMPARE(bools(write), QList<bool>{false});
        // Try Again ran the same port afresh, and this time the read succeeded.
        QCOMPARE(bench->runs(), (QStringList{"-l \\\\.\\COM3", "-l \\\\.\\COM3"}));
        QVERIFY(pids.allGone());
    }

    // A port plugged in while the read is going must not enable the button: a second run
    // would be started beside the first.
    void portPluggedInDuringReadKeepsButtonDisabled() {
        // COM4 exists as a charger but starts unplugged, so the dialog first lists only COM3.
        bench->addCharger("COM3");
        bench->addCharger("COM4");
        bench->unplug("COM4");
        // The slowed read keeps the run going while the port list changes.
        QVERIFY(bench->queueFaults("COM3", {"slow:700"}));
        auto* dialog = new ConnectDialog(window);
        QPointer<QDialog> guard = dialog;
        dialog->show();
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);

        // Every port gone, then two back: the list follows, the button stays off.
        bench->unplug("COM3");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), QStringList{}, kPollWait);
        bench->plug("COM3");
        bench->plug("COM4");
        QTRY_COMPARE_WITH_TIMEOUT(items(dialog), (QStringList{"COM4", "COM3"}), kPollWait);
        QVERIFY(!okButton(dialog)->isEnabled());
        // With ports present, errorMessage is blank while the button stays disabled.
        QCOMPARE(text(dialog, "errorMessage"), QString());
        // Not even a direct press starts a second run.
        dialog->on_okButtonPressed();
        QVERIFY(gone(guard));
        QCOMPARE(read.count(), 1);
        // One run only: the direct press started nothing.
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\COM3"});
    }

    // ---- progress dialog ---------------------------------------------------------------

    void progressLooks_data() {
        // Mode 0 reads, mode 1 writes settings, and mode 3 writes profiles. Mode 2 is treated as
        // unknown in unknownModeStartsNothing.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("okShown");
        QTest::newRow("read") << 0 << "Reading from Vantorel" << false;
        QTest::newRow("write settings") << 1 << "Writing Settings" << true;
        QTest::newRow("write profiles") << 3 << "Writing to Vantorel" << true;
    }
    void progressLooks() {
        QFETCH(int, mode);
        QFETCH(QString, heading);
        QFETCH(bool, okShown);
        // The constructor shows the dialog itself, with no show() call needed.
        auto* dialog = new CommunicationDialog(window, mode);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowTitle(), QString("Progress"));
        QCOMPARE(text(dialog, "title"), heading);
        QCOMPARE(text(dialog, "status"), QString("Working..."));
        // The bar is busy from the start.
        QCOMPARE(bar(dialog, "bar").left(5), QString("0..0@"));
        // The Ok button is hidden in read mode and shown in both write modes.
        QCOMPARE(okButton(dialog)->isVisible(), okShown);
        QCOMPARE(okButton(dialog)->text(), QString("Ok"));
        QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
        // Deleting on close is what gone() depends on in every progress test.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->minimumWidth() >= 460);
        shot(dialog, QString("progress-mode%1-working").arg(mode));
        // Nothing was started, so closing only deletes the dialog.
        dialog->close();
    }

    // An unknown mode starts no run. start() returns false, and the button stays enabled so the
    // dialog can still be closed.
    void unknownModeStartsNothing() {
        bench->addCharger("COM3");
        auto* dialog = new CommunicationDialog(window, 2);
        dialog->setPort("\\\\.\\COM3");
        QVERIFY(!dialog->start());
        QVERIFY(okButton(dialog)->isEnabled());
        // Waits a little so a run started late would still show up in runs().
        QTest::qWait(300);
        QVERIFY(bench->runs().isEmpty());
        dialog->close();
    }

    // In read mode the dialog has already closed by the time it reports the read.
    void readModeClosesBeforeReporting() {
        bench->addCharger("COM3");
        auto* dialog = new CommunicationDialog(window, 0);
        QPointer<QDialog> guard = dialog;
        dialog->setPort("\\\\.\\COM3");
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        // Starts true, so the check below fails if the dialog is still visible at the emission.
        bool visibleAtRead = true;
        connect(dialog, &CommunicationDialog::settingsRead, this,
                [&]() { visibleAtRead = dialog->isVisible(); });
        QVERIFY(dialog->start());
        QVERIFY(!okButton(dialog)->isEnabled());
        QVERIFY(gone(guard));
        QCOMPARE(read.count(), 1);
        QCOMPARE(write.count(), 0);
        QVERIFY(!visibleAtRead);
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\COM3"});
    }

    // Both write modes read first, for the device check, then erase and write, then read
    // back. The dialog shows no success and reports none until the controller has found that
    // the charger holds the write (writeVerified); if it does not (writeNotVerified), the
    // write has failed: the failure look, one false, and no box of the dialog's own (the
    // controller says what that means), then the dialog goes.
    void writeModesSucceedOnlyWhenTheReadBackHoldsTheWrite_data() {
        // Each write mode, once with a read-back the controller accepts and once with one it
        // rejects.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("held");
        QTest::newRow("settings, held") << 1 << true;
        QTest::newRow("settings, not held") << 1 << false;
        QTest::newRow("profiles, held") << 3 << true;
        QTest::newRow("profiles, not held") << 3 << false;
    }
    void writeModesSucceedOnlyWhenTheReadBackHoldsTheWrite() {
        QFETCH(int, mode);
        QFETCH(bool, held);
        bench->addCharger("COM3");
        // The write step uploads this file from the work directory.
        QVERIFY(bench->work().writeFile("fs_to_write.hex", kImage));
        ModalBoxRecorder boxes;
        auto* dialog = new CommunicationDialog(window, mode);
        QPointer<QDialog> guard = dialog;
        dialog->setPort("\\\\.\\COM3");
        QSignalSpy read(dialog, SIGNAL(settingsRead()));
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QVERIFY(dialog->start());
        QVERIFY(!okButton(dialog)->isEnabled());
        // The first read is the device check. The dialog stops after it until write() is called.
        QVERIFY(settle([&]() { return read.count() > 0; }));
        // The first read waits for the device check.
        QCOMPARE(read.count(), 1);
        QCOMPARE(write.count(), 0);
        QCOMPARE(text(dialog, "status"), QString("Working..."));
        QVERIFY(!okButton(dialog)->isEnabled());
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\COM3"});

        // Plays the controller's part once the device check has passed.
        dialog->write();
        // Waits for the read-back that follows the erase and the write.
        QVERIFY(settle([&]() { return read.count() > 1; }));
        // Written and read back: still working until the controller has judged the read-back.
        QCOMPARE(read.count(), 2);
        QCOMPARE(write.count(), 0);
        QCOMPARE(text(dialog, "status"), QString("Working..."));
        QCOMPARE(bar(dialog, "bar").left(5), QString("0..0@"));
        QVERIFY(!okButton(dialog)->isEnabled());
        // No run is going and the write went through, yet no outcome is shown until the controller
        // judges the read-back.
        QVERIFY(!dialog->isRunGoing());
        QVERIFY(dialog->writeRanThrough());
        // The four runs in order: device-check read, erase, write, and read-back.
        QCOMPARE(bench->runs(), (QStringList{"-l \\\\.\\COM3", "-E \\\\.\\COM3", "-w \\\\.\\COM3",
                                             "-l \\\\.\\COM3"}));
        // The profile area must begin with the bytes the image carries. This shows that the write
        // reached the bench, not only that the uploader exited.
        QCOMPARE(bench->profileArea("COM3").left(12),
                 QByteArray::fromHex("1122330044556600FFFFFF00"));
        // The read-back file must hold the written data.
        QVERIFY(bench->work().readFile("fs_to_read.hex").contains(":1038000011223300445566"));

        if (held) {
            // The controller accepts the read-back: exactly one true report, the success look, and
            // a full bar.
            dialog->writeVerified();
            QCOMPARE(bools(write), QList<bool>{true});
            QCOMPARE(text(dialog, "status"), QString("Success!"));
            QCOMPARE(bar(dialog, "bar"), QString("0..100@100"));
            QVERIFY(okButton(dialog)->isEnabled());
            // profilesMayBeErased is false after a verified write and true before
            // writeNotVerified.
            QVERIFY(!dialog->profilesMayBeErased());
            shot(dialog, QString("progress-mode%1-success").arg(mode));
            // OK closes it, and a close after the outcome reports nothing more.
            QTest::mouseClick(okButton(dialog), Qt::LeftButton);
            QVERIFY(gone(guard, 2000));
            QCOMPARE(write.count(), 1);
        } else {
            QStringList looks;
            // Records the status text at the moment of the report.
            connect(dialog, &CommunicationDialog::settingsWrite, this,
                    [&]() { looks << text(dialog, "status"); });
            QVERIFY(dialog->profilesMayBeErased());
            // The rejected write reports false with "Failed!" already shown, then the dialog
            // closes itself.
            dialog->writeNotVerified();
            QCOMPARE(bools(write), QList<bool>{false});
            QCOMPARE(looks, QStringList{"Failed!"});
            QVERIFY(gone(guard, 2000));
            QCOMPARE(write.count(), 1);
        }
        // Neither outcome shows a box of the dialog's own.
        QVERIFY(boxes.seen().isEmpty());
    }

    // Without passDeviceCheck, mode 3 stops after its first read. showMismatch is then called as
    // the controller would call it.
    void mismatchLook() {
        bench->addCharger("COM3");
        ModalBoxRecorder boxes;
        auto* dialog = new CommunicationDialog(window, 3);
        QPointer<QDialog> guard = dialog;
        dialog->setPort("\\\\.\\COM3");
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QVERIFY(dialog->start());
        // Waits for the first read to end, so the mismatch look is not overwritten by a running
        // step.
        QVERIFY(settle([&]() { return !dialog->isRunGoing(); }));
        dialog->showMismatch();
        QCOMPARE(text(dialog, "status"), QString("Failed!"));
        QCOMPARE(bar(dialog, "bar"), QString("0..100@0"));
        QCOMPARE(text(dialog, "errorIcon"), QString("Communication Error!"));
        QCOMPARE(text(dialog, "errorMessage"), kMismatch);
        QVERIFY(okButton(dialog)->isEnabled());
        shot(dialog, "progress-mode3-mismatch");
        QTest::mouseClick(okButton(dialog), Qt::LeftButton);
        QVERIFY(gone(guard, 2000));
        // A mismatch reports no settingsWrite at all.
        QCOMPARE(write.count(), 0);
        QVERIFY(boxes.seen().isEmpty());
        // Only the device-check read ran; nothing was erased or written.
        QCOMPARE(bench->runs(), QStringList{"-l \\\\.\\COM3"});
    }

    // Every failing step: one false, never the success look, then the dialog goes, its
    // uploader gone and the port free. Before the erase the "Failed!" box gives the port
    // advice; a step that hangs (or lingers after its last words) is ended at the time limit
    // and its box says that it did not finish in time instead. Once the erase has begun the
    // dialog shows no box: the controller says in one box of its own what that means for the
    // charger's profiles. After a good write the reports are true, then false.
    void failures_data() {
        QTest::addColumn<int>("mode");
        // Faults are used in order, one per run. "none" lets that run succeed.
        QTest::addColumn<QStringList>("faults");  // one per run
        QTest::addColumn<QStringList>("runs");
        QTest::addColumn<QList<bool>>("reports");
        // "port" means the box with the port advice, "time" the timed-out box, and "none" no box.
        QTest::addColumn<QString>("box");  // "port", "time" or "none"
        // Short names for the three kinds of run, used in the runs column.
        const QString l = "-l \\\\.\\COM3", e = "-E \\\\.\\COM3", w = "-w \\\\.\\COM3";
        QTest::newRow("read, exit 3")
            << 0 << QStringList{"exit:3"} << QStringList{l} << QList<bool>{false} << "port";
        QTest::newRow("read, no file")
            << 0 << QStringList{"nofile"} << QStringList{l} << QList<bool>{false} << "port";
        QTest::newRow("settings, first read fails")
            << 1 << QStringList{"marker:comport"} << QStringList{l} << QList<bool>{false} << "port";
        // The erase has already begun, so the failure shows no box.
        QTest::newRow("settings, erase crashes")
            << 1 << QStringList{"none", "crash"} << QStringList{l, e} << QList<bool>{false}
            << "none";
        QTest::newRow("settings, write fails")
            << 1 << QStringList{"none", "none", "exit:6"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
        QTest::newRow("settings, write cut off")
            << 1 << QStringList{"none", "none", "cut:1"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
        QTest::newRow("profiles, first read times out")
            << 3 << QStringList{"exit:9"} << QStringList{l} << QList<bool>{false} << "port";
        QTest::newRow("profiles, erase fails") << 3 << QStringList{"none", "marker:stx"}
                                               << QStringList{l, e} << QList<bool>{false} << "none";
        QTest::newRow("profiles, write crashes")
            << 3 << QStringList{"none", "none", "crash"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
        // The write run went through, the read-back did not: a failed write, whose box is
        // the controller's.
        QTest::newRow("profiles, read-back fails")
            << 3 << QStringList{"none", "none", "none", "marker:comport"} << QStringList{l, e, w, l}
            << QList<bool>{false} << "none";
        QTest::newRow("settings, read-back leaves no file")
            << 1 << QStringList{"none", "none", "none", "nofile"} << QStringList{l, e, w, l}
            << QList<bool>{false} << "none";
        // Hangs before the erase give the timed-out box.
        QTest::newRow("read hangs")
            << 0 << QStringList{"hang"} << QStringList{l} << QList<bool>{false} << "time";
        QTest::newRow("settings, first read hangs")
            << 1 << QStringList{"hang"} << QStringList{l} << QList<bool>{false} << "time";
        // Hangs from the erase on show no box, the same as other failures after the erase has
        // begun.
        QTest::newRow("settings, erase hangs") << 1 << QStringList{"none", "hang"}
                                               << QStringList{l, e} << QList<bool>{false} << "none";
        QTest::newRow("settings, write hangs")
            << 1 << QStringList{"none", "none", "hang"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
        QTest::newRow("profiles, first read hangs")
            << 3 << QStringList{"hang"} << QStringList{l} << QList<bool>{false} << "time";
        QTest::newRow("profiles, erase hangs") << 3 << QStringList{"none", "hang"}
                                               << QStringList{l, e} << QList<bool>{false} << "none";
        QTest::newRow("profiles, write hangs")
            << 3 << QStringList{"none", "none", "hang"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
        QTest::newRow("profiles, read-back hangs")
            << 3 << QStringList{"none", "none", "none", "hang"} << QStringList{l, e, w, l}
            << QList<bool>{false} << "none";
        // Contains "linger", so the short limit applies to this row too.
        QTest::newRow("profiles, write silent and lingering")
            << 3 << QStringList{"none", "none", "silent,linger"} << QStringList{l, e, w}
            << QList<bool>{false} << "none";
    }
    void failures() {
        QFETCH(int, mode);
        QFETCH(QStringList, faults);
        QFETCH(QStringList, runs);
        QFETCH(QList<bool>, reports);
        QFETCH(QString, box);
        // Matches any fault naming hang or linger. For example, {"none", "none", "silent,linger"}
        // matches, so the short limit is set.
        const bool hangs = !faults.filter(QRegularExpression("hang|linger")).isEmpty();
        if (hangs) {
            UploaderRuns::setRunTimeLimitMs(kShortLimit);
        }
        bench->addCharger("COM3");
        QVERIFY(bench->work().writeFile("fs_to_write.hex", kImage));
        QVERIFY(bench->queueFaults("COM3", faults));
        UploaderPids pids(window);
        ModalBoxRecorder boxes;
        // An answer is set only when a box is expected. For "none" rows, boxes.seen() is checked
        // to be empty below.
        if (box != "none") {
            boxes.answer(QMessageBox::Ok);
        }
        auto* dialog = new CommunicationDialog(window, mode);
        QPointer<QDialog> guard = dialog;
        dialog->setPort("\\\\.\\COM3");
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        QStringList looks;
        // Records the status at each report, and takes a screenshot whenever the report is false.
        connect(dialog, &CommunicationDialog::settingsWrite, this, [&](bool ok) {
            looks << text(dialog, "status");
            if (!ok) {
                shot(dialog,
                     QString("progress-mode%1-%2").arg(mode).arg(hangs ? "hung" : "failed"));
            }
        });
        // Read mode has no device check. The write modes get one that passes, so every row reaches
        // the step that fails.
        if (mode != 0) {
            passDeviceCheck(dialog);
        }
        QVERIFY(dialog->start());
        // Each run may take up to the limit. For four runs that is 1500 * 4 + 15000 = 21000 ms.
        QVERIFY(gone(guard, kShortLimit * int(runs.size()) + 15000));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        if (box == "none") {
            QVERIFY(boxes.seen().isEmpty());
        } else {
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Failed!"));
            QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Warning);
            QCOMPARE(boxes.seen().at(0).text,
                     box == "time" ? ConnectDialog::timedOutText() : ConnectDialog::failureText());
            // The progress dialog's box offers only Ok, unlike the connect dialog's Ok and Cancel.
            QCOMPARE(boxes.seen().at(0).standardButtons,
                     QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        }
        QCOMPARE(bools(write), reports);
        QVERIFY(!looks.contains("Success!"));
        // The last status recorded at a report must be the failure look.
        QCOMPARE(looks.last(), QString("Failed!"));
        QCOMPARE(bench->runs(), runs);
        // At least one uploader was seen, and each of them has ended.
        QVERIFY(!pids.seen().isEmpty());
        QVERIFY(pids.allGone());
        // The port must be free once the dialog has gone.
        QVERIFY(settle([&]() { return !UploaderRuns::isBusy("\\\\.\\COM3"); }, 5000));
    }

    // Closing while a run is going ends the run (its uploader gone) and reports one failed
    // transfer; closing after the outcome reports nothing.
    void closeWhileRunning_data() {
        QTest::addColumn<int>("mode");
        // Faults to queue: "hang" stalls the step at which the dialog is closed.
        QTest::addColumn<QStringList>("faults");
        // The number of runs recorded by the time of the close, counting the run that hangs.
        QTest::addColumn<int>("runsBeforeClose");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QList<bool>>("reports");
        for (const QString way : {"window frame", "Escape"}) {
            QTest::newRow(qPrintable("read, " + way))
                << 0 << QStringList{"hang"} << 1 << way << QList<bool>{false};
            QTest::newRow(qPrintable("settings first read, " + way))
                << 1 << QStringList{"hang"} << 1 << way << QList<bool>{false};
            QTest::newRow(qPrintable("settings erase, " + way))
                << 1 << QStringList{"none", "hang"} << 2 << way << QList<bool>{false};
            QTest::newRow(qPrintable("settings write, " + way))
                << 1 << QStringList{"none", "none", "hang"} << 3 << way << QList<bool>{false};
            QTest::newRow(qPrintable("profiles first read, " + way))
                << 3 << QStringList{"hang"} << 1 << way << QList<bool>{false};
            QTest::newRow(qPrintable("profiles erase, " + way))
                << 3 << QStringList{"none", "hang"} << 2 << way << QList<bool>{false};
            QTest::newRow(qPrintable("profiles write, " + way))
                << 3 << QStringList{"none", "none", "hang"} << 3 << way << QList<bool>{false};
            QTest::newRow(qPrintable("settings read-back, " + way))
                << 1 << QStringList{"none", "none", "none", "hang"} << 4 << way
                << QList<bool>{false};
            QTest::newRow(qPrintable("profiles read-back, " + way))
                << 3 << QStringList{"none", "none", "none", "hang"} << 4 << way
                << QList<bool>{false};
        }
        // After a verified write, closing adds nothing to the single true report.
        QTest::newRow("settings, after success")
            << 1 << QStringList{} << 4 << "window frame" << QList<bool>{true};
        // Closing while the dialog waits for a device check that never comes reports nothing.
        QTest::newRow("settings, waiting for the device check")
            << 1 << QStringList{} << 1 << "window frame" << QList<bool>{};
        QTest::newRow("profiles, waiting for the device check")
            << 3 << QStringList{} << 1 << "window frame" << QList<bool>{};
    }
    void closeWhileRunning() {
        QFETCH(int, mode);
        QFETCH(QStringList, faults);
        QFETCH(int, runsBeforeClose);
        QFETCH(QString, way);
        QFETCH(QList<bool>, reports);
        bench->addCharger("COM3");
        QVERIFY(bench->work().writeFile("fs_to_write.hex", kImage));
        if (!faults.isEmpty()) {
            QVERIFY(bench->queueFaults("COM3", faults));
        }
        ModalBoxRecorder boxes;
        UploaderPids pids(window);
        auto* dialog = new CommunicationDialog(window, mode);
        QPointer<QDialog> guard = dialog;
        dialog->setPort("\\\\.\\COM3");
        QSignalSpy write(dialog, SIGNAL(settingsWrite(bool)));
        // Rows whose tag ends in "device check" get no passDeviceCheck, so the dialog stays
        // waiting after its first read.
        if (mode != 0 && !QByteArray(QTest::currentDataTag()).endsWith("device check")) {
            passDeviceCheck(dialog);
        }
        QVERIFY(dialog->start());
        // Wait until the step in question has started (or, without a hang, has ended).
        QVERIFY(settle([&]() {
            return bench->runs().size() == runsBeforeClose &&
                   (faults.isEmpty() ? !dialog->isRunGoing() : dialog->isRunGoing());
        }));
        if (way == "Escape") {
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            dialog->close();
        }
        // The close must end a hung run promptly, without any time limit set.
        QVERIFY(gone(guard, 5000));
        // Gives a late report or a stray run time to appear before the counts are checked.
        QTest::qWait(500);
        QCOMPARE(bools(write), reports);
        QVERIFY(boxes.seen().isEmpty());
        // No further run started after the close.
        QCOMPARE(bench->runs().size(), runsBeforeClose);
        QVERIFY(pids.allGone());
        // The port is checked at once, with no polling: the close must already have freed it.
        QVERIFY(!UploaderRuns::isBusy("\\\\.\\COM3"));
    }
};

VANTOREL_TEST_MAIN(TransferDialogsTest)
#include "test_transferdialogs.moc"
