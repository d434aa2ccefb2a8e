// The settings pane's save of the device settings, end to end: a simulated charger on a
// pseudo-terminal is read through the device link, the device settings are edited in the
// pane's view and saved with the pane's button; the charger's flash is checked afterwards.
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
#include "tests/support/testmain.h"
#include "tests/transfers/chargerbench.h"

using namespace EditorTest;
using TransferTests::area;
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
    bool connected = false;

    Suite()
        : importer(window.get(), &generator, nullptr),
          hex(window.get(), form.profileNamesList, &generator, &importer, nullptr),
          link(new UploadDownloadManager(&hex, window.get())) {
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
        for (HParser::StructSetting* m : suite->pane->getDeviceSettingsBackup()) {
            if (m->getName() == "brightness") {
                QCOMPARE(m->getValueString(), QStringLiteral("9"));
            }
        }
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
        suite->press(suite->form.saveChangesButton);
        QPointer<CommunicationDialog> dialog = progressDialog();
        QVERIFY(dialog);
        // While the charger is written the marks stay.
        QCOMPARE(suite->form.saveChangesButton->text().right(1), QStringLiteral("*"));
        QVERIFY(settle([&]() { return unitWrites.count() > 0; }));
        QCOMPARE(unitWrites.at(0).at(0).toBool(), true);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        shoot(dialog, "panesave-dialog-success");
        dialog->close();
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings"));
        QVERIFY(suite->pane->isSaved());

        QByteArray expected = TestSupport::readAll(fixture("save_fsv2.bin"));
        QCOMPARE(uchar(expected.at(9)), uchar(0x09));
        QCOMPARE(uchar(expected.at(36)), uchar(0x18));
        expected[9] = char(0x03);
        expected[36] = char(0x1E);
        QCOMPARE(bench->profileArea(kPort).toHex(' '), area(expected).toHex(' '));

        // The written values are the new backup: a change and Cancel come back to 3.
        typeBrightness("6");
        suite->press(suite->form.cancelChangesButton);
        QCOMPARE(brightness(), QStringLiteral("3"));
        shoot(suite->window.get(), "panesave-saved");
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

    // A failed write keeps the marks and the backup of what the charger holds.
    void failedWriteKeepsTheMarks() {
        suite->press(suite->form.viewDeviceSettings);
        typeBrightness("2");
        const QByteArray before = bench->profileArea(kPort);
        QVERIFY(bench->queueFaults(kPort, {"exit:3"}));  // the erase run fails
        QSignalSpy unitWrites(suite->link, SIGNAL(unitSettingsWrite(bool)));
        TestSupport::ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        suite->press(suite->form.saveChangesButton);
        QVERIFY(settle([&]() { return unitWrites.count() > 0 && boxes.seen().size() == 1; }));
        QCOMPARE(unitWrites.at(0).at(0).toBool(), false);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QStringLiteral("Failed!"));
        if (QPointer<CommunicationDialog> dialog = progressDialog()) {
            dialog->close();
        }
        QCOMPARE(bench->profileArea(kPort), before);
        QVERIFY(!suite->pane->isSaved());
        QCOMPARE(suite->form.unitSettingsTitle->text(), QStringLiteral("Device Settings*"));
        QVERIFY(!suite->pane->isDeviceSettingsEditable());
        QVERIFY(!suite->form.saveChangesButton->isEnabled());
        QCOMPARE(suite->pane->getDisplayedSettings(), suite->generator.getGlobalSettings());
        shoot(suite->window.get(), "panesave-failed");
    }
};

VANTOREL_TEST_MAIN(PaneSaveTest)
#include "tst_panesave.moc"
