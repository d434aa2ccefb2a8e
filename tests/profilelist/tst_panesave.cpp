// The settings pane's save of the device settings, end to end: a simulated charger on a
// pseudo-terminal is read through the device link, the device settings are edited in the
// pane's view and saved with the pane's button or with Save Data; the charger's flash is
// checked afterwards, and the unsaved marks follow the outcome of the write.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>
#include <memory>

#include "HEXGeneratorParser/manager/hexmanager.h"
#include "ImportProfiles/importprofilesmain.h"
#include "device_link/core/resetframe.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"
#include "device_link/ui/uploaddownloadmanager.h"
#include "profile_editor/unitsettingsdisplay.h"
#include "tests/profilelist/panefixture.h"
#include "tests/support/arearecords.h"
#include "tests/support/testmain.h"
#include "tests/transfers/chargerbench.h"

using namespace EditorTest;
using TransferTests::fixture;
using TransferTests::settle;
using UploadDownload::CommunicationDialog;
using UploadDownload::ConnectDialog;
using UploadDownload::UploadDownloadManager;

namespace {

const QString kPort = "COM7";

// The pane, the list and the selector with the import pipeline, the HEX manager and the
// device link, connected as the main window connects them.
struct Suite : PaneWindow {
    ImportProfiles::ImportProfilesMain importer;
    HEXGeneratorParser::HEXManager hex;
    UploadDownloadManager* link;
    // Save Data, as the menu and the toolbar start it.
    QAction* saveData;
    bool connected = false;

    Suite()
        : importer(window.get(), &generator, nullptr),
          hex(window.get(), form.profileNamesList, &generator, &importer, nullptr),
          link(new UploadDownloadManager(&hex, window.get())),
          saveData(new QAction(QStringLiteral("Save Data"), window.get())) {
        QObject::connect(&generator, SIGNAL(strictVXFileLoaded()), &hex, SLOT(importFSElements()));
        QObject::connect(&generator, SIGNAL(strictVXFileLoaded()), selector, SLOT(disable()));
        QObject::connect(&generator, SIGNAL(masterVXFileLoaded()), selector, SLOT(enable()));
        QObject::connect(pane.get(), SIGNAL(saveUnitSettings()), &importer,
                         SLOT(sendProfilesToUploader()));
        QObject::connect(&importer, SIGNAL(profileReadyForImport(ProfileSettings*, bool, bool)),
                         list.get(), SLOT(on_profileReadyForImport(ProfileSettings*, bool, bool)));
        QObject::connect(&importer, SIGNAL(profilesLastImported(QList<ProfileSettings*>)), link,
                         SLOT(saveUnitSettingsToVan(QList<ProfileSettings*>)));
        QObject::connect(&hex, SIGNAL(deleteAllProfiles()), list.get(),
                         SLOT(deleteAllProfilesNoConfirmation()));
        QObject::connect(&hex, SIGNAL(sortedFSElements()), &generator, SLOT(chooseNewVXFile()));
        QObject::connect(&hex, SIGNAL(unitSettingsRead_hex(bool)), link,
                         SIGNAL(unitSettingsRead(bool)));
        QObject::connect(&hex, SIGNAL(vantorelAndVXMatch(bool)), link,
                         SLOT(continueWithWrite(bool)));
        QObject::connect(link, SIGNAL(deleteAllProfiles()), list.get(),
                         SLOT(deleteAllProfilesNoConfirmation()));
        QObject::connect(link, SIGNAL(settingsWrite(bool)), list.get(),
                         SLOT(profilesWrittenToVantorel(bool)));
        QObject::connect(link, &UploadDownloadManager::settingsWrite, window.get(),
                         [this](bool on) { vantorelConnected(on); });
        QObject::connect(link, SIGNAL(settingsWrite(bool)), pane.get(),
                         SLOT(saveDataWritten(bool)));
        QObject::connect(link, SIGNAL(saveDataRefused()), pane.get(), SLOT(saveDataRefused()));
        QObject::connect(link, &UploadDownloadManager::settingsRead, window.get(),
                         [this](bool on) { vantorelConnected(on); });
        QObject::connect(link, &UploadDownloadManager::unitSettingsWrite, window.get(),
                         [this](bool on) { vantorelConnected(on); });
        QObject::connect(link, SIGNAL(settingsRead(bool)), pane.get(),
                         SLOT(saveUnitSettingsBackup(bool)));
        QObject::connect(link, SIGNAL(settingsRead(bool)), list.get(),
                         SLOT(enableMarkingChanges()));
        // The pane's answers to the import and to the write's outcome.
        QObject::connect(link, SIGNAL(unitSettingsRead(bool)), pane.get(),
                         SLOT(unitSettingsImported(bool)));
        QObject::connect(link, SIGNAL(unitSettingsWrite(bool)), pane.get(),
                         SLOT(unitSettingsWritten(bool)));
        QObject::connect(saveData, SIGNAL(triggered()), pane.get(), SLOT(saveDataRequested()));
        QObject::connect(saveData, SIGNAL(triggered()), link, SLOT(on_writeButtonPressed()));
    }
    ~Suite() { window.reset(); }

    // The main window's connection-state switch: leaving the connected state reloads the
    // master definitions and lets the pane and the list know.
    void vantorelConnected(bool on) {
        if (on) {
            connected = true;
        } else if (connected) {
            connected = false;
            generator.loadMasterVXFile();
            pane->disconnectSettingsChanges();
            list->disableMarkingChanges();
        }
    }
};

}  // namespace

class PaneSaveTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TransferTests::ChargerBench> bench;
    std::unique_ptr<Suite> suite;

    CommunicationDialog* progressDialog() const {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<CommunicationDialog*>(w); d && d->isVisible()) {
                return d;
            }
        }
        return nullptr;
    }
    bool connectCharger() {
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_connectButtonPressed();
        QPointer<ConnectDialog> dialog = suite->window->findChild<ConnectDialog*>();
        if (!dialog) {
            return false;
        }
        auto* combo = dialog->findChild<QComboBox*>("comPortsDropdown");
        combo->setCurrentIndex(combo->findText(kPort));
        QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
        return settle([&]() { return dialog.isNull() && reads.count() == 1; }) && suite->connected;
    }
    static QString status(QWidget* dialog) {
        auto* label = dialog ? dialog->findChild<QLabel*>("status") : nullptr;
        return label ? label->text() : QString();
    }
    // Types a value into the spin box of the view's first slider ("Brightness").
    void typeBrightness(const QString& text) {
        auto* display = suite->pane->getDeviceSettingsDisplay();
        QVERIFY(display);
        QDoubleSpinBox* spin = display->findChild<QDoubleSpinBox*>();
        QVERIFY(spin);
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, text);
        QTest::keyClick(spin, Qt::Key_Return);
    }
    QString brightness() const {
        return suite->generator.getGlobalSettings()->getSetting("brightness")->getValueString();
    }
    // A member's value in the pane's backup of the device settings; "<none>" when the backup
    // holds no such member.
    QString backupValue(const QString& name) const {
        for (HParser::StructSetting* m : suite->pane->getDeviceSettingsBackup()) {
            if (m->getName() == name) {
                return m->getValueString();
            }
        }
        return QStringLiteral("<none>");
    }
    // Save Data with brightness 9 edited to 2: the charger then holds the list with it, and the
    // marks go. Brightness is image byte 9; the global settings checksum (image byte 36) goes
    // from 0x18 to 0x1F.
    void saveDataWritesBrightness2(TestSupport::ModalBoxRecorder& boxes) {
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        suite->saveData->trigger();
        QVERIFY(settle([&]() { return writes.count() > 0; }, 30000));
        QCOMPARE(writes.at(0).at(0).toBool(), true);
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(settle([&]() { return status(dialog) == "Success!"; }));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        dialog->close();
        QByteArray expected = TestSupport::readAll(fixture("save_fsv2.bin"));
        expected[9] = char(0x02);
        expected[36] = char(0x1F);
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(expected, TestSupport::kProfileAreaBytes).toHex(' '));
        QVERIFY(suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings"));
    }

private slots:
    void initTestCase() {
        // The test command installs socat: without it the charger cannot be simulated.
        QVERIFY2(!QStandardPaths::findExecutable("socat").isEmpty(), "socat is not installed");
        qRegisterMetaType<ProfileName*>();
        UploadDownload::ResetFrame::setPause([](int) {});
    }
    void cleanupTestCase() { UploadDownload::ResetFrame::setPause({}); }
    void init() {
        bench = std::make_unique<TransferTests::ChargerBench>();
        QVERIFY(bench->isValid());
        for (const QString f : {"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx",
                                "72V_rev7.vx", "setting_tooltips.txt"}) {
            QVERIFY(QFile::copy(definitionFile(f), bench->work().filePath(f)));
        }
        suite = std::make_unique<Suite>();
        QVERIFY(bench->addScriptCharger(kPort, fixture("save_fsv2.hex")));
        QVERIFY(connectCharger());
        QVERIFY(!suite->generator.isMasterLoaded());
    }
    void cleanup() {
        suite.reset();
        bench.reset();
    }

    // After the read the backup and the view hold the device's values (brightness 9).
    void readShowsTheDeviceSettings() {
        QVERIFY(suite->count() > 0);
        QCOMPARE(brightness(), QStringLiteral("9"));
        QCOMPARE(suite->selector->currentText(), QStringLiteral("48V"));
        QVERIFY(!suite->selector->isEnabled());
        suite->press(suite->form.viewDeviceSettings);
        QCOMPARE(suite->pane->getDisplayedSettings(), suite->generator.getGlobalSettings());
        QVERIFY(suite->form.saveChangesButton->isEnabled());
        QCOMPARE(backupValue("brightness"), QStringLiteral("9"));
        shoot(suite->window.get(), "panesave-read");
    }

    // Brightness 9 becomes 3: in the flash the brightness byte (image byte 9) and the global
    // settings checksum (image byte 36, 0x18 + 6) change, nothing else.
    void saveWritesTheCharger() {
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("3");
        QCOMPARE(brightness(), QStringLiteral("3"));
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        TestSupport::ModalBoxRecorder boxes;
        const int runsBefore = bench->runs().size();
        suite->press(suite->form.saveChangesButton);
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        // While the charger is written the marks stay.
        QCOMPARE(suite->form.saveChangesButton->text().right(1), QStringLiteral("*"));
        QVERIFY(settle([&]() { return unitWrites.count() > 0; }));
        QCOMPARE(unitWrites.at(0).at(0).toBool(), true);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // The charger was read and found to be the one connected before it was erased, and
        // read back after the write.
        QCOMPARE(bench->runs().mid(runsBefore), (QStringList{"-l \\\\.\\COM7", "-E \\\\.\\COM7",
                                                             "-w \\\\.\\COM7", "-l \\\\.\\COM7"}));
        shoot(dialog, "panesave-dialog-success");
        dialog->close();
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings"));
        QVERIFY(suite->pane->isSaved());

        QByteArray expected = TestSupport::readAll(fixture("save_fsv2.bin"));
        QCOMPARE(uchar(expected.at(9)), uchar(0x09));
        QCOMPARE(uchar(expected.at(36)), uchar(0x18));
        expected[9] = char(0x03);
        expected[36] = char(0x1E);
        QCOMPARE(bench->profileArea(kPort).toHex(' '),
                 TestSupport::flashOrder(expected, TestSupport::kProfileAreaBytes).toHex(' '));

        // The written values are the new backup: a change and Cancel come back to 3.
        typeBrightness("6");
        suite->press(suite->form.cancelChangesButton);
        QCOMPARE(brightness(), QStringLiteral("3"));
        shoot(suite->window.get(), "panesave-saved");
    }

    // Another charger has taken the port under the same name: the pane's save reads it, finds
    // it is not the charger connected, shows the mismatch look and erases nothing. The marks
    // stay, and the suite is no longer connected.
    void saveOnAnotherCharger_data() {
        QTest::addColumn<QString>("other");
        QTest::newRow("another barcode") << fixture("other_fsv2.hex");
        QTest::newRow("another hardware version") << fixture("other_hw_fsv2.hex");
    }
    void saveOnAnotherCharger() {
        QFETCH(QString, other);
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("3");
        QVERIFY(bench->addScriptCharger(kPort, other));
        const QByteArray flash = bench->flash(kPort);
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        TestSupport::ModalBoxRecorder boxes;
        const int runsBefore = bench->runs().size();
        suite->press(suite->form.saveChangesButton);
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        QVERIFY(settle([&]() { return unitWrites.count() > 0; }));
        QCOMPARE(unitWrites.at(0).at(0).toBool(), false);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(status(dialog), QStringLiteral("Failed!"));
        QCOMPARE(dialog->findChild<QLabel*>("errorIcon")->text(),
                 QStringLiteral("Communication Error!"));
        shoot(dialog, "panesave-another-charger");
        QCOMPARE(bench->runs().mid(runsBefore), QStringList{"-l \\\\.\\COM7"});
        QCOMPARE(bench->flash(kPort), flash);
        QVERIFY(!suite->connected);
        QVERIFY(!suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QVERIFY(suite->form.saveChangesButton->text().endsWith('*'));
        dialog->close();
        shoot(suite->window.get(), "panesave-another-charger-window");
    }

    // Save Data with unsaved device settings: the marks stay while the charger is written and
    // go only when the write succeeded. Refused for too many profiles, refused for another
    // charger on the port, failed, or closed while the uploader hangs: they stay, and the
    // charger keeps what it held. A write that fails once its erase has begun keeps the
    // connection, so that Save Data can write the list again: its outcome is the next Save
    // Data's.
    void saveDataMarksFollowTheWrite_data() {
        QTest::addColumn<QString>("outcome");
        QTest::newRow("written") << "written";
        QTest::newRow("too many profiles") << "refused";
        QTest::newRow("another charger") << "mismatch";
        QTest::newRow("erase fails") << "failed";
        QTest::newRow("the charger does not hold the write") << "not held";
        QTest::newRow("closed while erasing") << "closed";
        QTest::newRow("the image cannot be exported") << "export";
    }
    void saveDataMarksFollowTheWrite() {
        QFETCH(QString, outcome);
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("3");
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QVERIFY(suite->form.saveChangesButton->text().endsWith('*'));
        const QString view = suite->form.viewDeviceSettings->text();
        QVERIFY(view.endsWith('*'));
        const QByteArray before = bench->profileArea(kPort);

        TestSupport::ModalBoxRecorder boxes;
        if (outcome == "refused") {
            while (suite->count() <= suite->hex.getNumProfilesAllowed()) {
                suite->import("Nickel", "Extra");
            }
            boxes.answer(QMessageBox::Ok);
        } else if (outcome == "mismatch") {
            QVERIFY(bench->addScriptCharger(kPort, fixture("other_fsv2.hex")));
        } else if (outcome == "failed") {
            QVERIFY(bench->queueFaults(kPort, {"none", "exit:3"}));  // the erase run fails
            boxes.answer(QMessageBox::Ok);                           // the profiles may be erased
        } else if (outcome == "not held") {
            // The write exits 0 with one byte other than the image's: the read-back shows it.
            QVERIFY(bench->queueFaults(kPort, {"none", "none", "flip:3"}));
            boxes.answer(QMessageBox::Ok);
        } else if (outcome == "closed") {
            QVERIFY(bench->queueFaults(kPort, {"none", "hang"}));
            boxes.answer(QMessageBox::Ok);  // the profiles may be erased
        } else if (outcome == "export") {
            QVERIFY(QDir().mkpath(bench->work().filePath("fs_to_write.hex/in-the-way")));
            boxes.answer(QMessageBox::Ok);  // "Error while uploading!"
        }
        const bool eraseBegan = outcome == "failed" || outcome == "closed" || outcome == "not held";
        QByteArray held = bench->profileArea(kPort);
        if (outcome == "not held") {
            // Brightness 9 became 3 (image byte 9, checksum byte 36), as written, and byte 32
            // of the area (the first data byte of the third record) changed by the write.
            QByteArray sent = TestSupport::readAll(fixture("save_fsv2.bin"));
            sent[9] = char(0x03);
            sent[36] = char(0x1E);
            held = TestSupport::flashOrder(sent, TestSupport::kProfileAreaBytes);
            held[32] = char(held.at(32) ^ 0x01);
        }
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        suite->saveData->trigger();
        // Asked for, not written yet: the marks stay.
        QVERIFY(!suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QPointer<CommunicationDialog> dialog = progressDialog();
        if (outcome == "refused") {
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QCOMPARE(boxes.seen().value(0).title, QStringLiteral("Upload profiles status"));
            QVERIFY(!dialog);
            QTest::qWait(300);
            QCOMPARE(writes.count(), 0);
        } else {
            QVERIFY(dialog);
            if (outcome == "closed") {
                QVERIFY(
                    settle([&]() { return bench->runs().size() == 3 && dialog->isRunGoing(); }));
                QVERIFY(!suite->pane->isSaved());
                dialog->close();
            }
            if (eraseBegan) {
                QVERIFY(boxes.waitForBoxes(1, 15000));
                QCOMPARE(boxes.seen().last().title,
                         outcome == "not held"
                             ? UploadDownload::UploadDownloadManager::unverifiedTitle()
                             : UploadDownload::UploadDownloadManager::erasedTitle());
                QTest::qWait(300);
                QCOMPARE(writes.count(), 0);
            } else if (outcome == "export") {
                QVERIFY(boxes.waitForBoxes(1, 15000));
                QCOMPARE(boxes.seen().last().title, QStringLiteral("Error while uploading!"));
                QTest::qWait(300);
                QCOMPARE(writes.count(), 0);
            } else {
                QVERIFY(settle([&]() { return writes.count() > 0; }));
            }
            if (outcome == "written") {
                QVERIFY(settle([&]() { return status(dialog) == "Success!"; }));
            }
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            shoot(suite->window.get(), "panesave-savedata-" + outcome);
            if (dialog) {
                shoot(dialog, "panesave-savedata-dialog-" + outcome);
                dialog->close();
            }
            if (!eraseBegan && outcome != "export") {
                QCOMPARE(writes.at(0).at(0).toBool(), outcome == "written");
            }
        }

        if (outcome == "written") {
            QVERIFY(suite->pane->isSaved());
            QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings"));
            QVERIFY(!suite->form.saveChangesButton->text().contains('*'));
            QCOMPARE(suite->form.viewDeviceSettings->text(), view.chopped(1));
            // Brightness 9 became 3: its byte (image byte 9) and the global settings
            // checksum (image byte 36, 0x18 + 6).
            QByteArray expected = TestSupport::readAll(fixture("save_fsv2.bin"));
            expected[9] = char(0x03);
            expected[36] = char(0x1E);
            QCOMPARE(bench->profileArea(kPort).toHex(' '),
                     TestSupport::flashOrder(expected, TestSupport::kProfileAreaBytes).toHex(' '));
            QCOMPARE(brightness(), QStringLiteral("3"));
            QVERIFY(suite->connected);
        } else {
            QVERIFY(!suite->pane->isSaved());
            QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
            QVERIFY(suite->form.saveChangesButton->text().endsWith('*'));
            QCOMPARE(suite->form.viewDeviceSettings->text(), view);
            QCOMPARE(bench->profileArea(kPort), held);
            QCOMPARE(suite->connected, outcome == "refused" || outcome == "export" || eraseBegan);
            if (outcome == "refused") {
                QCOMPARE(held, before);
            }
        }
        // A refused Save Data, or one whose image could not be exported, has no outcome to
        // wait for; one whose erase began leaves it to the next Save Data.
        QCOMPARE(suite->pane->isSaveDataOutstanding(), eraseBegan);
    }

    // Read Data while a profile is being edited: the list is replaced by what the charger
    // holds, the pane lets go of the edited row and the rows read are not in editing mode.
    void readDataDuringAnEdit() {
        suite->click(0);
        suite->press(suite->form.editProfileButton);
        QVERIFY(suite->pane->isEditing());
        const QString held = valueOf(suite->profileAt(0), "bulk_I");
        setNum(suite->profileAt(0), "bulk_I", 2.5);
        QVERIFY(suite->row(0)->getTitleText().endsWith("**"));
        const QStringList titles = suite->titles();
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        TestSupport::ModalBoxRecorder boxes;
        suite->link->on_readButtonPressed();
        QVERIFY(settle([&]() { return reads.count() == 1; }));
        if (QPointer<CommunicationDialog> dialog = progressDialog()) {
            dialog->close();
        }
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(reads.at(0).at(0).toBool(), true);
        QVERIFY(!suite->pane->getCurrentProfileName());
        QVERIFY(!suite->form.containerScroll->isVisible());
        QCOMPARE(suite->count(), titles.size());
        for (int i = 0; i < suite->count(); ++i) {
            QVERIFY(!suite->row(i)->isEditing());
        }
        // The charger still holds the value from before the edit.
        QCOMPARE(valueOf(suite->profileAt(0), "bulk_I"), held);
        suite->click(0);
        QVERIFY(!suite->pane->isEditing());
        QVERIFY(!suite->form.cancelChangesButton->isEnabled());
        shoot(suite->window.get(), "panesave-read-during-edit");
    }

    // An edited profile keeps its "**" while Save Data runs and after a Save Data that failed
    // once its erase had begun (the connection stays); only a written list loses the mark.
    void editedRowsKeepTheirMarkUntilWritten_data() {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<bool>("written");
        QTest::newRow("the erase fails") << QStringList{"none", "exit:3"} << false;
        QTest::newRow("the write dies") << QStringList{"none", "none", "crash"} << false;
        QTest::newRow("written") << QStringList{} << true;
    }
    void editedRowsKeepTheirMarkUntilWritten() {
        QFETCH(QStringList, faults);
        QFETCH(bool, written);
        QVERIFY(suite->count() > 0);
        const QString title = suite->row(0)->getTitleText();
        suite->profileAt(0)
            ->getSettings()
            ->getSetting("description")
            ->setValue(QStringLiteral("edited"));
        QCOMPARE(suite->row(0)->getTitleText(), title + "**");
        if (!faults.isEmpty()) {
            QVERIFY(bench->queueFaults(kPort, faults));
        }
        TestSupport::ModalBoxRecorder boxes;
        if (!written) {
            boxes.answer(QMessageBox::Ok);  // the profiles may be erased
        }
        QSignalSpy writes(suite->link, SIGNAL(settingsWrite(bool)));
        suite->saveData->trigger();
        QCOMPARE(suite->row(0)->getTitleText(), title + "**");
        if (written) {
            QVERIFY(settle([&]() { return writes.count() > 0; }));
            QCOMPARE(writes.at(0).at(0).toBool(), true);
            QCOMPARE(suite->row(0)->getTitleText(), title);
        } else {
            QVERIFY(boxes.waitForBoxes(1, 15000));
            QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
            QVERIFY(suite->connected);
            QTest::qWait(300);
            QCOMPARE(suite->row(0)->getTitleText(), title + "**");
        }
        if (QPointer<CommunicationDialog> dialog = progressDialog()) {
            dialog->close();
        }
    }

    // The pane's save fails once its erase has begun: the charger may hold no profiles. The
    // marks stay, and so does the backup of what the charger held; the connection stays, a box
    // says so, and Save Data then writes the list and the edited device settings to that same
    // charger.
    void failedWriteAfterEraseLeavesSaveDataToTheCharger_data() {
        QTest::addColumn<QStringList>("faults");  // of the pane save's runs: read, erase, write
        QTest::addColumn<QString>("left");        // the profile area after the failure
        QTest::newRow("the erase fails") << QStringList{"none", "exit:3"} << "as it was";
        QTest::newRow("the write dies") << QStringList{"none", "none", "crash"} << "erased";
        // The write exits 0 but changed byte 32 of the area: the read-back shows it.
        QTest::newRow("the charger does not hold the write")
            << QStringList{"none", "none", "flip:3"} << "written, one byte changed";
    }
    void failedWriteAfterEraseLeavesSaveDataToTheCharger() {
        QFETCH(QStringList, faults);
        QFETCH(QString, left);
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("2");
        const QByteArray before = bench->profileArea(kPort);
        QVERIFY(bench->queueFaults(kPort, faults));
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        TestSupport::ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);  // the profiles may be erased: the one box
        suite->press(suite->form.saveChangesButton);
        QVERIFY(boxes.waitForBoxes(1, 15000));
        QTest::qWait(300);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QByteArray expected = before;
        if (left == "erased") {
            expected = TestSupport::flashOrder(QByteArray(), TestSupport::kProfileAreaBytes);
        } else if (left != "as it was") {
            // Brightness 9 became 2 (image byte 9, checksum byte 36 from 0x18 to 0x1F).
            QByteArray sent = TestSupport::readAll(fixture("save_fsv2.bin"));
            sent[9] = char(0x02);
            sent[36] = char(0x1F);
            expected = TestSupport::flashOrder(sent, TestSupport::kProfileAreaBytes);
            expected[32] = char(expected.at(32) ^ 0x01);
        }
        const bool readBack = left.startsWith("written");
        QCOMPARE(boxes.seen().at(0).title,
                 readBack ? UploadDownload::UploadDownloadManager::unverifiedTitle()
                          : UploadDownload::UploadDownloadManager::erasedTitle());
        // The pane's save wrote the device settings too: its box names them.
        QCOMPARE(boxes.seen().at(0).text,
                 readBack ? UploadDownload::UploadDownloadManager::unverifiedText(true, false, true)
                          : UploadDownload::UploadDownloadManager::erasedText(false));
        QVERIFY(boxes.seen().at(0).text.contains("device settings"));
        QTest::qWait(300);
        QCOMPARE(unitWrites.count(), 0);
        QCOMPARE(bench->profileArea(kPort).toHex(' '), expected.toHex(' '));
        QVERIFY(suite->connected);
        QVERIFY(!suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QVERIFY(suite->form.saveChangesButton->isEnabled());
        QCOMPARE(suite->pane->getDisplayedSettings(), suite->generator.getGlobalSettings());
        shoot(suite->window.get(), "panesave-failed-" + QString(QTest::currentDataTag()));

        saveDataWritesBrightness2(boxes);
    }

    // The pane's save is cut mid-write: the charger holds the first part of its image. A Read
    // Data then imports nothing: of what the cut left, or of a read whose file cannot be read.
    // The "*" marks, the edited values and the backup of what the charger held stay, and Save
    // Data then writes the edited values.
    void readDataAfterACutPaneSaveKeepsTheMarks_data() {
        QTest::addColumn<QString>("fault");  // of Read Data's read
        QTest::newRow("what the cut left") << "none";
        QTest::newRow("a corrupt read") << "corrupt";
    }
    void readDataAfterACutPaneSaveKeepsTheMarks() {
        QFETCH(QString, fault);
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("2");
        QVERIFY(bench->queueFaults(kPort, {"none", "none", "cut:8"}));
        TestSupport::ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);  // the profiles may be erased
        suite->press(suite->form.saveChangesButton);
        QVERIFY(boxes.waitForBoxes(1, 15000));
        QTest::qWait(300);
        QCOMPARE(boxes.seen().at(0).title, UploadDownload::UploadDownloadManager::erasedTitle());
        QVERIFY(suite->connected);
        QVERIFY(suite->link->awaitsRewrite());

        QVERIFY(bench->queueFaults(kPort, {fault}));
        boxes.answer(QMessageBox::Ok);  // nothing imported: the one box says why
        QSignalSpy reads(suite->link, SIGNAL(settingsRead(bool)));
        suite->link->on_readButtonPressed();
        QVERIFY(boxes.waitForBoxes(2, 15000));
        QTest::qWait(300);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(1).title,
                 fault == "none" ? UploadDownload::UploadDownloadManager::unwrittenAreaTitle()
                                 : QStringLiteral("Failed!"));
        QCOMPARE(reads.count(), 0);
        QVERIFY(suite->connected);
        QVERIFY(!suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QVERIFY(suite->form.saveChangesButton->text().endsWith('*'));
        QVERIFY(suite->form.viewDeviceSettings->text().endsWith('*'));
        QCOMPARE(brightness(), QStringLiteral("2"));
        QCOMPARE(backupValue("brightness"), QStringLiteral("9"));
        shoot(suite->window.get(), "panesave-cut-then-read-" + fault);

        saveDataWritesBrightness2(boxes);
    }
};

VANTOREL_TEST_MAIN(PaneSaveTest)
#include "tst_panesave.moc"
