// The main window's wiring and connection state, with the window constructed in this process
// in a temporary start directory: every row of the wiring table is fired and its slot seen to
// run (in row order where rows share an emission), the connection-state switch is checked
// against a table of every action, button and the hardware selector, and the toolbar, the
// firmware-tool flag and the slots that only forward are checked on their own.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaMethod>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/shell/mainwindow.h"
#include "device_link/ui/communicationdialog.h"
#include "device_link/ui/connectdialog.h"
#include "firmware/newfirmwarechecker.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "profile_editor/displayunitstats.h"
#include "profile_editor/settingspanemanager.h"
#include "tests/app/slottrace.h"
#include "tests/support/screenshots.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// One row of the wiring table: who sends what to whom. Senders and receivers are "this" (the
// window), a field of the window ("deviceLink", "connectAction", ...) or an object of the
// form by its object name.
struct Row {
    // One-based, and always one more than the row's index. wiringRows and the functions for rows
    // 67 to 72 look a row up as wiringTable[number - 1], so the table must stay in number order
    // with no gaps.
    int number;
    const char* sender;
    // Full signature with parameter types. It is normalized before lookup, and the part before the
    // parenthesis decides which rows share one emission.
    const char* signal;
    const char* receiver;
    const char* slot;
};

// The connections of the normal mode, in the order they are made (rows 1 to 66), then those
// made for each new update checker (67 to 69) and each new firmware tool window (70 to 72).
// Three more connections of the normal mode tell the settings pane the outcome of a write it
// waits for (its own save's, Save Data's, a Save Data refused); they are checked on their own
// below.
const Row wiringTable[] = {
    {1, "this", "disconnectVantorel()", "generator", "loadMasterVXFile()"},
    {2, "this", "disconnectVantorel()", "settingsPane", "disconnectSettingsChanges()"},
    {3, "this", "disconnectVantorel()", "profileList", "disableMarkingChanges()"},
    {4, "this", "resetVantorelSignal()", "deviceLink", "on_disconnectButtonPressed()"},
    {5, "this", "exportToXML(bool)", "xmlManager", "on_exportAsXMLButtonClicked(bool)"},
    {6, "this", "importFromXML(bool)", "xmlManager", "on_importFromXMLButtonClicked()"},
    {7, "this", "masterConnectVantorelSignal()", "deviceLink", "on_connectButtonPressed()"},
    {8, "this", "resetVantorelWithPort(QString)", "deviceLink", "onResetFromFirmware(QString)"},
    {9, "generator", "strictVXFileLoaded()", "hexManager", "importFSElements()"},
    {10, "generator", "strictVXFileLoaded()", "hardwareSelector", "disable()"},
    {11, "generator", "masterVXFileLoaded()", "hardwareSelector", "enable()"},
    {12, "settingsPane", "resize()", "this", "resizeMainWindow()"},
    {13, "settingsPane", "saveUnitSettings()", "importMain", "sendProfilesToUploader()"},
    {14, "profileList", "settingsPaneUpdateNeeded(ProfileName*)", "settingsPane",
     "updateSettingsPane(ProfileName*)"},
    {15, "profileList", "quickSettingsPaneUpdateNeeded(ProfileName*)", "settingsPane",
     "quickUpdateSettingsPane(ProfileName*)"},
    {16, "profileList", "noMoreProfilesLeft()", "settingsPane", "on_profilesListEmpty()"},
    {17, "profileList", "currentProfileDeleted()", "settingsPane", "currentProfileDeleted()"},
    {18, "profileList", "revertHardwareLimits()", "hardwareSelector", "revertLimits()"},
    {19, "importMain", "profileReadyForImport(ProfileSettings*,bool,bool)", "profileList",
     "on_profileReadyForImport(ProfileSettings*,bool,bool)"},
    {20, "importMain", "profilesLastImported(QList<ProfileSettings*>)", "deviceLink",
     "saveUnitSettingsToVan(QList<ProfileSettings*>)"},
    {21, "xmlManager", "deleteAllProfiles()", "profileList", "deleteAllProfilesNoConfirmation()"},
    {22, "xmlManager", "unitSettingsRead_xml(bool)", "this", "unitSettingsRead(bool)"},
    {23, "hexManager", "deleteAllProfiles()", "profileList", "deleteAllProfilesNoConfirmation()"},
    {24, "hexManager", "sortedFSElements()", "generator", "chooseNewVXFile()"},
    {25, "hexManager", "unitSettingsRead_hex(bool)", "deviceLink", "unitSettingsRead(bool)"},
    {26, "hexManager", "vantorelAndVXMatch(bool)", "deviceLink", "continueWithWrite(bool)"},
    {27, "deviceLink", "deleteAllProfiles()", "profileList", "deleteAllProfilesNoConfirmation()"},
    {28, "deviceLink", "settingsWrite(bool)", "profileList", "profilesWrittenToVantorel(bool)"},
    {29, "deviceLink", "settingsWrite(bool)", "this", "vantorelConnected(bool)"},
    {30, "deviceLink", "settingsRead(bool)", "this", "vantorelConnected(bool)"},
    {31, "deviceLink", "unitSettingsWrite(bool)", "this", "vantorelConnected(bool)"},
    {32, "deviceLink", "unitSettingsRead(bool)", "this", "unitSettingsRead(bool)"},
    {33, "deviceLink", "settingsRead(bool)", "settingsPane", "saveUnitSettingsBackup(bool)"},
    {34, "deviceLink", "settingsRead(bool)", "profileList", "enableMarkingChanges()"},
    {35, "configFile", "parsed()", "this", "checkForUpdates()"},
    {36, "updateManager", "newBundle()", "this", "reloadBundle()"},
    {37, "hardwareSelector", "newLimits()", "profileList", "deleteAllOutOfBoundsProfiles()"},
    {38, "actionExportXMLProfiles", "triggered()", "this", "exportProfilesXML()"},
    {39, "saveProfilesXML", "clicked()", "this", "exportProfilesXML()"},
    {40, "actionExportXMLProfilesAndSettings", "triggered()", "this",
     "exportProfilesSettingsXML()"},
    {41, "openProfilesXML", "clicked()", "this", "on_importFromXMLButtonClicked()"},
    {42, "viewDeviceSettings", "clicked()", "this", "resizeMainWindow()"},
    {43, "actionConnectToVan", "triggered()", "this", "onConnect()"},
    {44, "connectAction", "triggered()", "this", "onConnect()"},
    {45, "actionDisconnectAndRestart", "triggered()", "this", "onDisconnectAndReset()"},
    {46, "disconnectAction", "triggered()", "this", "onDisconnectAndReset()"},
    {47, "actionHelp_2", "triggered()", "this", "on_actionHelp()"},
    {48, "actionAbout", "triggered()", "this", "on_actionAbout()"},
    {49, "actionAboutDevice", "triggered()", "this", "on_actionAboutDevice()"},
    {50, "actionFlashFirmware", "triggered()", "this", "on_flashFirmware()"},
    {51, "actionExit", "triggered()", "this", "on_actionExit()"},
    {52, "actionImportXML", "triggered()", "this", "on_importFromXMLButtonClicked()"},
    {53, "actionImportHEX", "triggered()", "hexManager", "on_importFromHEXButtonClicked()"},
    {54, "actionEditGlobalSettings", "triggered()", "settingsPane",
     "on_viewDeviceSettingsClicked()"},
    {55, "viewDeviceSettings", "clicked(bool)", "settingsPane",
     "on_viewDeviceSettingsClicked(bool)"},
    {56, "actionWriteProfiles", "triggered()", "settingsPane", "saveDataRequested()"},
    {57, "saveAction", "triggered()", "settingsPane", "saveDataRequested()"},
    {58, "actionWriteProfiles", "triggered()", "deviceLink", "on_writeButtonPressed()"},
    {59, "saveAction", "triggered()", "deviceLink", "on_writeButtonPressed()"},
    {60, "actionReadProfiles", "triggered()", "deviceLink", "on_readButtonPressed()"},
    {61, "readAction", "triggered()", "deviceLink", "on_readButtonPressed()"},
    {62, "actionDeleteAllProfiles", "triggered()", "profileList",
     "deleteAllProfilesAskConfirmation()"},
    {63, "deleteAllProfiles", "clicked()", "profileList", "deleteAllProfilesAskConfirmation()"},
    {64, "actionChangeAutoUpdates", "triggered()", "configFile", "editFile()"},
    {65, "actionCheckNewFirmware", "triggered()", "updateManager",
     "on_checkFirmwareButtonPressed()"},
    {66, "actionCheckNewSoftware", "triggered()", "updateManager", "onCheckForSoftwareUpdates()"},
    {67, "updateChecker", "infoDownloaded(QMap<QString,QString>,QMap<QString,QString>)", "this",
     "newUpdateInfo()"},
    {68, "updateChecker", "firmwareDownloaded()", "this", "newFirmware()"},
    {69, "updateChecker", "error()", "this", "errorDownloadingUpdates()"},
    {70, "toolWindow", "flashed()", "this", "reloadBundle()"},
    {71, "toolWindow", "resetVantorelSignalFT(QString)", "this",
     "onDisconnectAndResetWithPort(QString)"},
    {72, "toolWindow", "connectVantorelSignalFT()", "this", "onConnect()"},
};

// Cuts a signature at its first parenthesis, so "settingsRead(bool)" gives "settingsRead". Rows
// are grouped by this bare name, which makes "clicked()" and "clicked(bool)" of viewDeviceSettings
// (rows 42 and 55) one emission. SlotTrace is given the bare name as well.
QByteArray bareName(const char* signature) {
    const QByteArray text(signature);
    return text.left(text.indexOf('('));
}

// Closes every modal box and dialog that appears while a row fires (its escape button, or
// reject), and remembers their titles.
class ModalCloser : public QObject {
public:
    // Polls every 10 ms. A box opened with exec() runs its own event loop, and the timer keeps
    // firing inside it, so the box gets answered and exec() returns to the code under test. The
    // polling lasts as long as the object, so each function keeps one on its stack for the span it
    // needs.
    ModalCloser() {
        timer.setInterval(10);
        connect(&timer, &QTimer::timeout, this, [this] { closeModal(); });
        timer.start();
    }
    // Titles of every modal seen, in the order they appeared. updateCheckerRows and
    // reloadKeepsTheChosenVariant count boxes by these.
    QStringList titles;

private:
    void closeModal() {
        // Returns at once when nothing modal is up, so most ticks do nothing.
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            return;
        }
        titles << modal->windowTitle();
        // A message box is answered as Escape would answer it. Without an escape button the
        // default button is used, then the first button. A box with no buttons at all falls
        // through to reject below, since a QMessageBox is a QDialog.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            QAbstractButton* button = box->escapeButton();
            if (!button) {
                button = box->defaultButton();
            }
            if (!button && !box->buttons().isEmpty()) {
                button = box->buttons().first();
            }
            if (button) {
                button->click();
                return;
            }
        }
        // Other dialogs are rejected. A modal widget that is not a dialog is closed.
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
    }
    // Owned by the closer and started in its constructor, so polling ends when the closer leaves
    // its scope.
    QTimer timer;
};

}  // namespace

// Runs against one MainWindow built in initTestCase and kept for every function. State a function
// leaves behind (connection state, chosen hardware variant, the import flag) carries into the
// next, so functions that change it put it back, mostly with setConnected(false).
class MainWindowWiringTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void noConnectWarningAtStart();
    // Rows 1 to 66, one data row each. wiringRows fires that row's signal once.
    void wiringRows_data();
    void wiringRows();
    void paneHearsTheOutcomeOfItsWrite();
    void paneHearsTheOutcomeOfSaveData();

    void updateCheckerRows();
    void toolWindowRows();

    void connectionStates_data();
    void connectionStates();
    void connectedTwiceChangesNothing();
    void failedTransferLeavesConnectedState_data();
    void failedTransferLeavesConnectedState();
    void connectActionFollowsState();
    void reloadBundleLeavesConnectedState();
    void reloadKeepsTheChosenVariant_data();
    void reloadKeepsTheChosenVariant();
    void disconnectAndResetOrder();
    void deviceStatsOpensANewWindowEachTime();

    void toolbar();
    void firmwareToolFlag_data();
    void firmwareToolFlag();
    void forwardingSlots();
    void disableToolbarActions();

private:
    QObject* find(const QString& name) const;
    // Fires the row's signal as a user or the sender would.
    void fire(QObject* sender, const Row& row);
    // Calls the window's vantorelConnected slot directly, the same slot rows 29 to 31 reach from
    // the device link. This switches the connection state with no device attached.
    void setConnected(bool on) {
        QMetaObject::invokeMethod(window.get(), "vantorelConnected", Qt::DirectConnection,
                                  Q_ARG(bool, on));
    }

    // Created in initTestCase, because the start directory and its config.txt must exist before
    // the window is built.
    std::unique_ptr<TestSupport::TempWorkDir> start;
    std::unique_ptr<MainWindow> window;
    int labelPointSize = 0;  // of a label before the entry function sets the font
};

void MainWindowWiringTest::initTestCase() {
    Q_INIT_RESOURCE(vantorel_images);
    Q_INIT_RESOURCE(vantorel_suite_files);
    // Update checks of this test reach nothing: a refused local port.
    NewFirmwareChecker::UpdateServer::setBaseAddress(QStringLiteral("https://127.0.0.1:9"));
    // The base address is already set here, so any update checker the window makes during start-up
    // aims at the refused port.
    start = std::make_unique<TestSupport::TempWorkDir>();
    // The window reads this file from the Vantorel_Suite_Files folder of its start directory. With
    // false, neither the start-up nor the deferred read makes an update checker; updateCheckerRows
    // shows no checker exists until it turns checks on.
    QVERIFY(start->writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
    // Taken before QApplication::setFont below changes the application font, so toolbar() can
    // check that the model label is one point above a default label.
    labelPointSize = QLabel().font().pointSize();
    window = std::make_unique<MainWindow>();
    window->show();
    // As the entry function does after construction.
    QApplication::setFont(QFont(QStringLiteral("Arial"), 9));
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    // The deferred configuration read runs on the first turn of the event loop.
    QTest::qWait(20);
}

// The window goes first, so it is destroyed while the folder it works in still exists.
void MainWindowWiringTest::cleanupTestCase() {
    window.reset();
    start.reset();
}

// A transfer that a function started (Save Data, Read Data or Connect fired through their
// rows) goes on after it, on a port with no charger; it ends here, its boxes closed, so that
// none of them turns up in a later function.
void MainWindowWiringTest::cleanup() {
    // This closer answers the boxes that a still-running transfer raises while the wait lasts.
    ModalCloser closer;
    // Waits up to 20 s, with the event loop turning, until the window has no communication or
    // connect dialog child and no modal is active.
    QTRY_VERIFY_WITH_TIMEOUT(
        window->findChildren<UploadDownload::CommunicationDialog*>().isEmpty() &&
            window->findChildren<UploadDownload::ConnectDialog*>().isEmpty() &&
            QApplication::activeModalWidget() == nullptr,
        20000);
}

// Resolves a table name in this order: "this" is the window, then a field the window exposes
// through wiredObject, then any descendant with that object name. Returns null when nothing
// matches, which callers turn into a failed check.
QObject* MainWindowWiringTest::find(const QString& name) const {
    if (name == QLatin1String("this")) {
        return window.get();
    }
    if (QObject* field = window->wiredObject(name)) {
        return field;
    }
    return window->findChild<QObject*>(name);
}

// Emits as the real sender would: an action is triggered and a button clicked. Each is enabled for
// the moment and then put back to its former state, so disabled controls such as Save Data while
// disconnected still fire. For these two kinds only the sender counts, not the row.
void MainWindowWiringTest::fire(QObject* sender, const Row& row) {
    if (auto* action = qobject_cast<QAction*>(sender)) {
        const bool wasEnabled = action->isEnabled();
        action->setEnabled(true);
        action->trigger();
        action->setEnabled(wasEnabled);
        return;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(sender)) {
        const bool wasEnabled = button->isEnabled();
        button->setEnabled(true);
        button->click();
        button->setEnabled(wasEnabled);
        return;
    }
    // Any other sender has the row's signal looked up by normalized signature and emitted through
    // invoke. Its default arguments are built from the parameter types.
    const QMetaObject* meta = sender->metaObject();
    const int index = meta->indexOfSignal(QMetaObject::normalizedSignature(row.signal));
    QVERIFY2(index >= 0, row.signal);
    const QMetaMethod signal = meta->method(index);
    // Plain default values; pointers are null, lists of pointers empty.
    QList<QVariant> values;
    // Up to four arguments. Each pointer parameter points at its own null slot. Every
    // list-of-pointers parameter (row 20's QList<ProfileSettings*>) shares the one empty list.
    // Both stay alive until invoke below returns.
    void* nulls[4] = {nullptr, nullptr, nullptr, nullptr};
    QList<void*> emptyList;
    QGenericArgument args[4];
    const QList<QByteArray> types = signal.parameterTypes();
    // First pass: pointers and pointer lists get their argument now. Any other type is
    // default-constructed into values, and its argument place is left with null data. For row 19,
    // profileReadyForImport(ProfileSettings*,bool,bool), place 0 points at nulls[0] and two false
    // bools go into values.
    for (int i = 0; i < types.size() && i < 4; ++i) {
        const QByteArray& type = types.at(i);
        if (type.endsWith('*')) {
            args[i] = QGenericArgument(type.constData(), &nulls[i]);
        } else if (type.startsWith("QList<") && type.endsWith("*>")) {
            args[i] = QGenericArgument(type.constData(), &emptyList);
        } else {
            // An unregistered parameter type fails the row, named in the message, instead of
            // emitting with a wrong argument.
            QVERIFY2(QMetaType::type(type) != QMetaType::UnknownType, type.constData());
            values.append(QVariant(QMetaType::type(type), nullptr));
        }
    }
    // Second pass fills the empty places from values in order, with v counting the values used.
    // Addresses are taken only after every value is appended, so no append can move a value
    // already pointed at. For row 19, args[1] and args[2] get values 0 and 1.
    for (int i = 0, v = 0; i < types.size() && i < 4; ++i) {
        if (!args[i].data()) {
            args[i] = QGenericArgument(types.at(i).constData(), values.at(v++).constData());
        }
    }
    // Invoking a signal's method emits it. With DirectConnection every connected slot runs before
    // invoke returns, so traces and boxes are seen at once.
    QVERIFY(signal.invoke(sender, Qt::DirectConnection, args[0], args[1], args[2], args[3]));
}

// The support's count of connect warnings must still be zero after initTestCase built the window
// and made its connections.
void MainWindowWiringTest::noConnectWarningAtStart() {
    QCOMPARE(TestSupport::connectWarningCount(), 0);
}

// Besides the table: the settings pane clears its unsaved marks only when told the outcome of
// the write it asked for, after the window has followed the connection state.
void MainWindowWiringTest::paneHearsTheOutcomeOfItsWrite() {
    QObject* deviceLink = find(QStringLiteral("deviceLink"));
    QObject* settingsPane = find(QStringLiteral("settingsPane"));
    QVERIFY(deviceLink && settingsPane);
    ModalCloser closer;
    QList<QPair<const QObject*, QByteArray>> calls;
    {
        // Emits the device link's unitSettingsWrite(true) by name and records every slot the
        // emission reaches, in call order.
        TestSupport::SlotTrace trace(deviceLink, "unitSettingsWrite");
        QVERIFY(QMetaObject::invokeMethod(deviceLink, "unitSettingsWrite", Qt::DirectConnection,
                                          Q_ARG(bool, true)));
        QCOMPARE(trace.emissions(), 1);
        calls = trace.calls();
    }
    // The pane's slot is outside the table. The window's vantorelConnected (row 31) must run
    // before it, so the pane hears the outcome once the connection state has been followed; the
    // true outcome also leaves the window connected.
    const QPair<const QObject*, QByteArray> pane{settingsPane, "unitSettingsWritten(bool)"};
    const QPair<const QObject*, QByteArray> state{window.get(), "vantorelConnected(bool)"};
    QVERIFY(calls.contains(pane));
    QVERIFY(calls.indexOf(state) < calls.indexOf(pane));
}

// Besides the table: Save Data's request makes the pane's unsaved marks wait, and the pane
// hears the outcome of Save Data's write after the list and the window have followed it.
void MainWindowWiringTest::paneHearsTheOutcomeOfSaveData() {
    QObject* deviceLink = find(QStringLiteral("deviceLink"));
    // Cast to the manager type so its outstanding-request query and saveDataWritten can be called
    // directly.
    auto* settingsPane = qobject_cast<SettingsPaneManager*>(find(QStringLiteral("settingsPane")));
    QVERIFY(deviceLink && settingsPane);
    ModalCloser closer;
    // Both Save Data requests, the menu action (row 56) and the toolbar action (row 57), must make
    // the pane wait.
    for (const char* request : {"actionWriteProfiles", "saveAction"}) {
        // Clears anything left outstanding, so the check below proves the request itself set the
        // flag.
        settingsPane->saveDataWritten(false);  // nothing outstanding before
        QVERIFY(!settingsPane->isSaveDataOutstanding());
        QObject* sender = find(QLatin1String(request));
        QVERIFY(sender);
        // For an action, fire uses only the sender, so the row passed does not matter here;
        // wiringTable[55] is row 56.
        fire(sender, wiringTable[55]);
        QVERIFY2(settingsPane->isSaveDataOutstanding(), request);
        QList<QPair<const QObject*, QByteArray>> calls;
        {
            // settingsWrite(true) is the outcome of Save Data's write and must clear the pane's
            // outstanding flag.
            TestSupport::SlotTrace trace(deviceLink, "settingsWrite");
            QVERIFY(QMetaObject::invokeMethod(deviceLink, "settingsWrite", Qt::DirectConnection,
                                              Q_ARG(bool, true)));
            QCOMPARE(trace.emissions(), 1);
            calls = trace.calls();
        }
        QVERIFY(!settingsPane->isSaveDataOutstanding());
        const QPair<const QObject*, QByteArray> pane{settingsPane, "saveDataWritten(bool)"};
        const QPair<const QObject*, QByteArray> list{find("profileList"),
                                                     "profilesWrittenToVantorel(bool)"};
        const QPair<const QObject*, QByteArray> state{window.get(), "vantorelConnected(bool)"};
        QVERIFY(calls.contains(pane));
        // The required order is the list's profilesWrittenToVantorel (row 28), then the window's
        // vantorelConnected (row 29), then the pane's saveDataWritten, which is outside the table.
        QVERIFY(calls.indexOf(list) < calls.indexOf(state));
        QVERIFY(calls.indexOf(state) < calls.indexOf(pane));
        // The successful write switched the window to connected. This switches it back, so the
        // next request and later functions start disconnected.
        setConnected(false);
    }
    // A Save Data refused before it began (too many profiles) has no outcome to come: the
    // pane stops waiting for one.
    fire(find(QStringLiteral("saveAction")), wiringTable[56]);
    // The refused case starts with a request outstanding, set by firing the toolbar's Save Data
    // just above.
    QVERIFY(settingsPane->isSaveDataOutstanding());
    {
        // saveDataRefused takes no arguments and must reach the pane's slot of the same name.
        TestSupport::SlotTrace trace(deviceLink, "saveDataRefused");
        QVERIFY(QMetaObject::invokeMethod(deviceLink, "saveDataRefused", Qt::DirectConnection));
        QCOMPARE(trace.emissions(), 1);
        QVERIFY(trace.calls().contains(
            QPair<const QObject*, QByteArray>{settingsPane, "saveDataRefused()"}));
    }
    QVERIFY(!settingsPane->isSaveDataOutstanding());
}

void MainWindowWiringTest::wiringRows_data() {
    QTest::addColumn<int>("row");
    for (const Row& row : wiringTable) {
        // Rows 67 to 72 are made for update checkers and tool windows created later.
        if (row.number <= 66) {
            // Tags read like "28 deviceLink.settingsWrite": number, sender and bare signal name.
            // The only data carried is the row number.
            QTest::addRow("%d %s.%s", row.number, row.sender, bareName(row.signal).constData())
                << row.number;
        }
    }
}

void MainWindowWiringTest::wiringRows() {
    QFETCH(int, row);
    // Row numbers are one-based, so row 28 is wiringTable[27].
    const Row& r = wiringTable[row - 1];
    QObject* sender = find(QString::fromLatin1(r.sender));
    QObject* receiver = find(QString::fromLatin1(r.receiver));
    // A manager renamed or missing from the window fails its rows.
    QVERIFY2(sender, r.sender);
    QVERIFY2(receiver, r.receiver);
    // Every row of the same emission, in row order: their slots run in this order.
    QList<QPair<const QObject*, QByteArray>> expected;
    // Collects, in table order, every row whose sender resolves to the same object and whose bare
    // signal name matches. Firing row 28 (settingsWrite) expects
    // profileList.profilesWrittenToVantorel then window.vantorelConnected (rows 28 and 29). Firing
    // row 29 expects the same pair, so each row of a group checks the whole group.
    for (const Row& other : wiringTable) {
        if (other.number <= 66 && find(QString::fromLatin1(other.sender)) == sender &&
            bareName(other.signal) == bareName(r.signal)) {
            QObject* to = find(QString::fromLatin1(other.receiver));
            // A row whose receiver resolves to nothing is left out here. Its own data row fails at
            // the receiver check above.
            if (to) {
                // Slots are compared in normalized form, the form the trace reports them in.
                expected.append({to, QMetaObject::normalizedSignature(other.slot)});
            }
        }
    }

    // Answers any modal a fired slot opens, so the emission can return.
    ModalCloser closer;
    QList<QPair<const QObject*, QByteArray>> seen;
    {
        // Traces the sender's signal by bare name, so overloads such as clicked() and
        // clicked(bool) fall under one trace.
        TestSupport::SlotTrace trace(sender, bareName(r.signal));
        if (QByteArray(r.slot) == "on_actionExit()") {
            // Exit ends the application's event loop with code 0: fire it from inside one.
            QTimer::singleShot(0, this, [&] { fire(sender, r); });
            // If the exit never comes, the fallback ends the loop after 5 s with code 99. The
            // comparison then fails instead of the test hanging.
            QTimer fallback;
            fallback.setSingleShot(true);
            connect(&fallback, &QTimer::timeout, [] { QCoreApplication::exit(99); });
            fallback.start(5000);
            QCOMPARE(QCoreApplication::exec(), 0);
        } else {
            fire(sender, r);
        }
        // Each firing must emit the traced signal exactly once.
        QCOMPARE(trace.emissions(), 1);
        // Only the slots of the table count; the managers' own connections may follow.
        for (const auto& call : trace.calls()) {
            if (expected.contains(call)) {
                seen.append(call);
            }
        }
    }
    // Lets queued work from the fired slots run before new windows are looked for.
    QCoreApplication::processEvents();
    // Windows the row opened (a statistics window, a tool window) are closed again.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top != window.get() && top->isVisible()) {
            top->close();
        }
    }
    // Deletes whatever the closes and slots scheduled with deleteLater, so nothing lingers into
    // the next row.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Readable form for the failure message, class name and slot, for example
    // "MainWindow::vantorelConnected(bool)".
    auto describe = [this](const QList<QPair<const QObject*, QByteArray>>& calls) {
        QStringList out;
        for (const auto& call : calls) {
            out << QString::fromLatin1(call.first->metaObject()->className()) +
                       QLatin1String("::") + QString::fromLatin1(call.second);
        }
        return out.join(QStringLiteral(", "));
    };
    QCOMPARE(describe(seen), describe(expected));
    // The texts alone cannot tell two receivers of the same class apart, so the pointers must
    // match too.
    QCOMPARE(seen, expected);
}

// Rows 67 to 69 for each checker of an automatic update check, and only one checker at a time:
// a second check replaces the first, whose answers no longer reach the window.
void MainWindowWiringTest::updateCheckerRows() {
    ModalCloser closer;
    // Relative path. The start-up made the window's Vantorel_Suite_Files folder the working
    // directory, so this is the file the window reads.
    QFile config("config.txt");
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("automatic_updates true\n");
    config.close();

    // No checker exists yet, because config.txt turned automatic updates off at start.
    QVERIFY(!window->wiredObject("updateChecker"));
    // Reads the file again directly. With checks on, this makes a checker, reachable as the wired
    // object "updateChecker".
    QMetaObject::invokeMethod(window.get(), "readConfigFile", Qt::DirectConnection);
    QPointer<QObject> first = window->wiredObject("updateChecker");
    QVERIFY(first);
    // The check itself fails (nothing listens on the port) and says so.
    QTRY_VERIFY(closer.titles.contains("Error!"));

    QMetaObject::invokeMethod(window.get(), "readConfigFile", Qt::DirectConnection);
    QPointer<QObject> second = window->wiredObject("updateChecker");
    // Each read with checks on makes a fresh checker.
    QVERIFY(second && second != first);
    // Flushing deferred deletions must destroy the first checker, which its QPointer then shows as
    // null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    // Both checks fail against the refused port, giving two error boxes in all.
    QTRY_COMPARE(closer.titles.count("Error!"), 2);

    // Rows 67 to 69 are fired on the surviving checker. Each emission must reach exactly one slot,
    // the window's slot for that row.
    for (int row = 67; row <= 69; ++row) {
        const Row& r = wiringTable[row - 1];
        // Cleared per row, so after the loop only boxes from row 69's error() remain.
        closer.titles.clear();
        TestSupport::SlotTrace trace(second, bareName(r.signal));
        fire(second, r);
        QCOMPARE(trace.calls().size(), 1);
        QCOMPARE(trace.calls().at(0).first, window.get());
        QCOMPARE(trace.calls().at(0).second, QMetaObject::normalizedSignature(r.slot));
    }
    // The last row's box.
    QTRY_COMPARE(closer.titles, QStringList{"Error!"});

    // Checks switched off: no new checker.
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("automatic_updates false\n");
    config.close();
    // With checks off, the read makes no checker and leaves the second one in place.
    QMetaObject::invokeMethod(window.get(), "readConfigFile", Qt::DirectConnection);
    QCOMPARE(window->wiredObject("updateChecker"), second.data());
}

// Rows 70 to 72 for each tool window opened from the menu; each opening makes another window.
void MainWindowWiringTest::toolWindowRows() {
    auto* flash = qobject_cast<QAction*>(find("actionFlashFirmware"));
    QVERIFY(flash);
    using ToolWindow = FirmwareTool::VantorelFirmwareToolWindow;
    // Flushes deletions still pending from earlier functions, such as windows wiringRows closed,
    // so the count starts at zero.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->findChildren<ToolWindow*>().size(), 0);
    // Two triggers of Flash Firmware give two distinct windows. Each is a child of the main
    // window, shown and application-modal.
    flash->trigger();
    flash->trigger();
    const QList<ToolWindow*> tools = window->findChildren<ToolWindow*>();
    QCOMPARE(tools.size(), 2);
    for (ToolWindow* tool : tools) {
        QVERIFY(tool->isVisible());
        QCOMPARE(tool->windowModality(), Qt::ApplicationModal);
    }
    TestSupport::saveShot(tools.at(1), "wiring-toolwindow");

    // Created after the windows are counted and checked. It answers boxes the rows' slots open.
    ModalCloser closer;
    for (ToolWindow* tool : tools) {
        // Rows 70 to 72 are connected per window. Each window's signal must reach the main
        // window's slot for that row, and no other slot of the main window.
        for (int row = 70; row <= 72; ++row) {
            const Row& r = wiringTable[row - 1];
            TestSupport::SlotTrace trace(tool, bareName(r.signal));
            fire(tool, r);
            QList<QByteArray> toWindow;
            for (const auto& call : trace.calls()) {
                // Only calls on the main window count; the tool window's own connections are
                // ignored.
                if (call.first == window.get()) {
                    toWindow << call.second;
                }
            }
            QCOMPARE(toWindow, QList<QByteArray>{QMetaObject::normalizedSignature(r.slot)});
        }
    }
    QPointer<ToolWindow> first = tools.at(0);
    QPointer<ToolWindow> second = tools.at(1);
    // Closing must destroy each tool window, which the QPointers show by becoming null.
    first->close();
    second->close();
    QTRY_VERIFY(!first && !second);
}

// ---------------------------------------------------------------------------------------------

namespace {

// How an object follows the connection state.
enum class Follows { Always, Connected, Disconnected, Unchanged };

}  // namespace

// Registers Follows with the meta-type system so it can serve as a QTest data column.
Q_DECLARE_METATYPE(Follows)

void MainWindowWiringTest::connectionStates_data() {
    QTest::addColumn<QString>("object");
    QTest::addColumn<Follows>("follows");
    const struct {
        const char* name;
        Follows follows;
    } table[] = {
        // The form's actions, in declaration order.
        {"actionHelp", Follows::Always},
        {"actionAbout", Follows::Always},
        {"actionExit", Follows::Always},
        {"actionExportXMLProfiles", Follows::Always},
        {"actionImportXML", Follows::Always},
        {"actionExportHEX", Follows::Connected},
        {"actionImportHEX", Follows::Connected},
        {"actionEditGlobalSettings", Follows::Always},
        {"actionWriteProfiles", Follows::Connected},
        {"actionReadProfiles", Follows::Connected},
        {"actionFlashFirmware", Follows::Always},
        {"actionDeleteAllProfiles", Follows::Always},
        {"actionHelp_2", Follows::Always},
        {"actionNew_firmware_tool", Follows::Always},
        {"actionCheckNewFirmware", Follows::Always},
        {"actionAboutDevice", Follows::Connected},
        {"actionConnectToVan", Follows::Disconnected},
        {"actionDisconnectAndRestart", Follows::Connected},
        {"actionExportXMLProfilesAndSettings", Follows::Always},
        {"actionCheckNewSoftware", Follows::Always},
        {"actionEditAutoUpdates", Follows::Always},
        {"actionChangeAutoUpdates", Follows::Always},
        // The toolbar, from the left.
        {"connectAction", Follows::Disconnected},
        {"disconnectAction", Follows::Connected},
        {"readAction", Follows::Connected},
        {"saveAction", Follows::Connected},
        // The form's buttons and the hardware selector: the switch leaves them alone.
        {"addProfileButton", Follows::Unchanged},
        {"profileNameUpButton", Follows::Unchanged},
        {"profileNameDownButton", Follows::Unchanged},
        {"editProfileButton", Follows::Unchanged},
        {"saveChangesButton", Follows::Unchanged},
        {"viewDeviceSettings", Follows::Unchanged},
        {"profileActiveButton", Follows::Unchanged},
        {"profileDefaultButton", Follows::Unchanged},
        {"profileModifiableButton", Follows::Unchanged},
        {"resetDefaults", Follows::Unchanged},
        {"openProfilesXML", Follows::Unchanged},
        {"saveProfilesXML", Follows::Unchanged},
        {"deleteAllProfiles", Follows::Unchanged},
        {"cancelChangesButton", Follows::Unchanged},
        {"hardwareSelector", Follows::Unchanged},
    };
    // Data row tags are the object names, found through find() like the wiring rows.
    for (const auto& entry : table) {
        QTest::newRow(entry.name) << QString::fromLatin1(entry.name) << entry.follows;
    }
}

void MainWindowWiringTest::connectionStates() {
    QFETCH(QString, object);
    QFETCH(Follows, follows);
    QObject* target = find(object);
    QVERIFY2(target, qPrintable(object));
    // A pair of enabled and visible, read from the action or, for buttons and the selector, from
    // the widget.
    auto state = [target]() -> QPair<bool, bool> {
        if (auto* action = qobject_cast<QAction*>(target)) {
            return {action->isEnabled(), action->isVisible()};
        }
        auto* widget = qobject_cast<QWidget*>(target);
        return {widget->isEnabled(), widget->isVisible()};
    };

    // The state at start is the disconnected one.
    const QPair<bool, bool> atStart = state();
    // Connects, then disconnects, so the window ends in the disconnected state it started in and
    // the next data row starts the same way.
    setConnected(true);
    const QPair<bool, bool> connected = state();
    setConnected(false);
    const QPair<bool, bool> disconnected = state();

    // Always means enabled and visible in all three states. Connected means visible throughout but
    // enabled only while connected. Disconnected is the reverse. Unchanged means both flags keep
    // their start values in both states, so the switch touches neither.
    switch (follows) {
        case Follows::Always:
            QCOMPARE(atStart, qMakePair(true, true));
            QCOMPARE(connected, qMakePair(true, true));
            QCOMPARE(disconnected, qMakePair(true, true));
            break;
        case Follows::Connected:
            QCOMPARE(atStart, qMakePair(false, true));
            QCOMPARE(connected, qMakePair(true, true));
            QCOMPARE(disconnected, qMakePair(false, true));
            break;
        case Follows::Disconnected:
            QCOMPARE(atStart, qMakePair(true, true));
            QCOMPARE(connected, qMakePair(false, true));
            QCOMPARE(disconnected, qMakePair(true, true));
            break;
        case Follows::Unchanged:
            QCOMPARE(connected, atStart);
            QCOMPARE(disconnected, atStart);
            break;
    }
}

void MainWindowWiringTest::connectedTwiceChangesNothing() {
    QSignalSpy disconnects(window.get(), SIGNAL(disconnectVantorel()));
    // Asking for the same state again emits no disconnectVantorel.
    setConnected(false);  // already disconnected
    QCOMPARE(disconnects.count(), 0);
    setConnected(true);
    auto* read = qobject_cast<QAction*>(find("actionReadProfiles"));
    read->setEnabled(false);  // a change the second call would undo
    // A repeated connected call must not re-enable Read Data, so the slot acts only on a real
    // change of state.
    setConnected(true);
    QVERIFY(!read->isEnabled());
    QCOMPARE(disconnects.count(), 0);
    // A real change still emits once, and Read Data stays disabled, as the disconnected state
    // requires.
    setConnected(false);
    QCOMPARE(disconnects.count(), 1);
    QVERIFY(!read->isEnabled());
}

// Any transfer of the device link that reports failure returns to the disconnected state, and
// the switch tells the components once.
void MainWindowWiringTest::failedTransferLeavesConnectedState_data() {
    QTest::addColumn<QByteArray>("signal");
    QTest::newRow("read") << QByteArray("settingsRead");
    QTest::newRow("write") << QByteArray("settingsWrite");
    QTest::newRow("settings write") << QByteArray("unitSettingsWrite");
}

void MainWindowWiringTest::failedTransferLeavesConnectedState() {
    QFETCH(QByteArray, signal);
    QObject* link = find("deviceLink");
    QVERIFY(link);
    // Succeeding first puts the window in the connected state, with Read Data enabled.
    QVERIFY(QMetaObject::invokeMethod(link, signal.constData(), Qt::DirectConnection,
                                      Q_ARG(bool, true)));
    QVERIFY(qobject_cast<QAction*>(find("actionReadProfiles"))->isEnabled());
    QSignalSpy disconnects(window.get(), SIGNAL(disconnectVantorel()));
    // Then the same transfer reports failure.
    QVERIFY(QMetaObject::invokeMethod(link, signal.constData(), Qt::DirectConnection,
                                      Q_ARG(bool, false)));
    QCOMPARE(disconnects.count(), 1);
    QVERIFY(!qobject_cast<QAction*>(find("actionReadProfiles"))->isEnabled());
    // Connect is enabled again, and the window ends disconnected for the next data row.
    QVERIFY(qobject_cast<QAction*>(find("connectAction"))->isEnabled());
}

void MainWindowWiringTest::connectActionFollowsState() {
    auto* connect = qobject_cast<QAction*>(find("connectAction"));
    QCOMPARE(connect->text(), QString("Connect"));
    QCOMPARE(connect->toolTip(), QString("Connect to Vantorel"));
    // The disabled look is the lit LED, the normal look the dark one.
    const QImage dark = connect->icon().pixmap(QSize(20, 20), QIcon::Normal).toImage();
    const QImage lit = connect->icon().pixmap(QSize(20, 20), QIcon::Disabled).toImage();
    // Both sides are converted to one pixel format, so the images compare by pixels rather than by
    // format.
    QCOMPARE(
        dark.convertToFormat(QImage::Format_ARGB32_Premultiplied),
        QImage(":/new/images/LEDoff.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(lit.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(":/new/images/LEDon.png").convertToFormat(QImage::Format_ARGB32_Premultiplied));

    // While connected, the action reads "Connected!" in both text and tooltip. Disconnecting
    // restores both.
    setConnected(true);
    QCOMPARE(connect->text(), QString("Connected!"));
    QCOMPARE(connect->toolTip(), QString("Connected!"));
    TestSupport::saveShot(window.get(), "wiring-connected");
    setConnected(false);
    QCOMPARE(connect->text(), QString("Connect"));
    QCOMPARE(connect->toolTip(), QString("Connect to Vantorel"));
    TestSupport::saveShot(window.get(), "wiring-disconnected");
}

void MainWindowWiringTest::reloadBundleLeavesConnectedState() {
    ModalCloser closer;
    setConnected(true);
    QSignalSpy disconnects(window.get(), SIGNAL(disconnectVantorel()));
    // Reloading while connected emits disconnectVantorel once. It leaves the write action disabled
    // and Connect enabled.
    QMetaObject::invokeMethod(window.get(), "reloadBundle", Qt::DirectConnection);
    QCOMPARE(disconnects.count(), 1);
    QVERIFY(!qobject_cast<QAction*>(find("actionWriteProfiles"))->isEnabled());
    QVERIFY(qobject_cast<QAction*>(find("connectAction"))->isEnabled());
    // Disconnected already: the reload alone.
    QMetaObject::invokeMethod(window.get(), "reloadBundle", Qt::DirectConnection);
    QCOMPARE(disconnects.count(), 1);
    // The reload leaves master.vx in the working directory.
    QVERIFY(QFileInfo::exists("master.vx"));
}

// A bundle reload loads the master definitions again, which carry the 48 V maxima: the
// selector still shows the variant chosen before, and its maxima are the ones in force. The
// reload comes alone (a downloaded bundle), after a firmware download's box, or while
// connected.
void MainWindowWiringTest::reloadKeepsTheChosenVariant_data() {
    QTest::addColumn<QString>("variant");
    QTest::addColumn<QString>("reload");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QList<double>>("maxima");  // nominal, maximum voltage, maximum current
    const QList<double> v24{24, 34, 15};
    QTest::newRow("24V") << "24V"
                         << "reloadBundle" << false << v24;
    QTest::newRow("72V") << "72V"
                         << "reloadBundle" << false << QList<double>{72, 103, 5};
    QTest::newRow("48V") << "48V"
                         << "reloadBundle" << false << QList<double>{48, 63, 8};
    QTest::newRow("24V, new bundle") << "24V"
                                     << "newBundle" << false << v24;
    QTest::newRow("24V, firmware downloaded") << "24V"
                                              << "newFirmware" << false << v24;
    QTest::newRow("24V, reloaded while connected") << "24V"
                                                   << "reloadBundle" << true << v24;
}

void MainWindowWiringTest::reloadKeepsTheChosenVariant() {
    QFETCH(QString, variant);
    QFETCH(QString, reload);
    QFETCH(bool, connected);
    QFETCH(QList<double>, maxima);
    ModalCloser closer;  // the firmware download's box
    auto* selector = qobject_cast<QComboBox*>(find("hardwareSelector"));
    auto* generator = qobject_cast<HParser::Generator*>(find("generator"));
    QVERIFY(selector);
    QVERIFY(generator);
    // Maximum of one member of a chemistry's settings, evaluated from its formula. Returns -1 when
    // the chemistry or member is missing; no expected list holds -1, so a missing one fails the
    // comparison.
    auto maximum = [generator](const char* chemistry, const char* member) {
        HParser::StructSettings* s = generator->structSetting(QLatin1String(chemistry));
        HParser::StructSetting* m = s ? s->getSetting(QLatin1String(member)) : nullptr;
        return m ? m->getMaximum()->evaluate() : -1.0;
    };
    // Seven maxima: nickel's nominal voltage, maximum voltage and bulk current, then the full
    // voltage and bulk current of lead and of lithium.
    auto inForce = [&]() {
        return QList<double>{maximum("Nickel", "nominal_full_V"), maximum("Nickel", "max_V"),
                             maximum("Nickel", "bulk_I"),         maximum("Lead", "full_V"),
                             maximum("Lead", "bulk_I"),           maximum("Lithium", "full_V"),
                             maximum("Lithium", "bulk_I")};
    };
    // Nickel takes all three values, while lead and lithium share the maximum voltage and current.
    // For 72V, {72, 103, 5} gives {72, 103, 5, 103, 5, 103, 5}.
    const QList<double> expected{maxima[0], maxima[1], maxima[2], maxima[1],
                                 maxima[2], maxima[1], maxima[2]};
    QVERIFY(selector->isEnabled());
    // Choosing the variant applies its maxima before any reload, as the check just below confirms.
    selector->setCurrentIndex(selector->findText(variant));
    QCOMPARE(selector->currentText(), variant);
    QCOMPARE(inForce(), expected);
    // Connected rows reload from the connected state, which the reload then leaves.
    if (connected) {
        setConnected(true);
    }
    // newBundle is emitted by the update manager and reaches reloadBundle through row 36. The
    // other reloads are window slots called by name.
    if (reload == QLatin1String("newBundle")) {
        QObject* updateManager = find("updateManager");
        QVERIFY(updateManager);
        QVERIFY(QMetaObject::invokeMethod(updateManager, "newBundle", Qt::DirectConnection));
    } else {
        QVERIFY(QMetaObject::invokeMethod(window.get(), qPrintable(reload), Qt::DirectConnection));
    }
    // Only newFirmware shows a box; the other reloads show none.
    QCOMPARE(closer.titles.size(), reload == QLatin1String("newFirmware") ? 1 : 0);
    QVERIFY(generator->isMasterLoaded());
    QCOMPARE(selector->currentText(), variant);
    QVERIFY(selector->isEnabled());
    QCOMPARE(inForce(), expected);
    // The hardware voltage is the variant's nominal value as an integer, for example 72 for 72V.
    QCOMPARE(generator->getHardwareVoltage(), int(maxima[0]));
    // Puts the selector back to 48V, the variant the master definitions carry, for later
    // functions.
    selector->setCurrentIndex(selector->findText("48V"));
}

void MainWindowWiringTest::disconnectAndResetOrder() {
    ModalCloser closer;  // the device link's answers without a charger
    QStringList order;
    // Lambdas record the order of the window's own signals. They capture the local list, so the
    // connections are removed before the list leaves scope.
    auto a = connect(window.get(), &MainWindow::disconnectVantorel, this,
                     [&order] { order << "disconnect"; });
    auto b = connect(window.get(), &MainWindow::resetVantorelSignal, this,
                     [&order] { order << "reset"; });
    auto c = connect(window.get(), &MainWindow::resetVantorelWithPort, this,
                     [&order](const QString& port) { order << "reset " + port; });
    // Plain disconnect and reset emits disconnectVantorel first, then resetVantorelSignal.
    QMetaObject::invokeMethod(window.get(), "onDisconnectAndReset", Qt::DirectConnection);
    QCOMPARE(order, QStringList({"disconnect", "reset"}));
    order.clear();
    // With a port, as a tool window asks through row 71, the reset with the port goes first and
    // the disconnect after it.
    QMetaObject::invokeMethod(window.get(), "onDisconnectAndResetWithPort", Qt::DirectConnection,
                              Q_ARG(QString, "ttyS7"));
    QCOMPARE(order, QStringList({"reset ttyS7", "disconnect"}));
    disconnect(a);
    disconnect(b);
    disconnect(c);
}

void MainWindowWiringTest::deviceStatsOpensANewWindowEachTime() {
    auto* action = window->findChild<QAction*>("actionAboutDevice");
    QVERIFY(action);
    QCOMPARE(action->text(), QString("View Device Stats..."));
    // Device Stats follows the connected state, so it is enabled only after connecting.
    setConnected(true);
    QVERIFY(action->isEnabled());
    // Stats windows left from earlier functions are taken out, so only the two opened here are
    // counted.
    const QList<DisplayUnitStats*> before = window->findChildren<DisplayUnitStats*>();
    action->trigger();
    action->trigger();
    QList<DisplayUnitStats*> opened = window->findChildren<DisplayUnitStats*>();
    for (DisplayUnitStats* old : before) {
        opened.removeAll(old);
    }
    QCOMPARE(opened.size(), 2);
    QVERIFY(opened.at(0) != opened.at(1));
    // Each is a non-modal, visible child of the main window with the title "Device Stats".
    for (DisplayUnitStats* stats : opened) {
        QCOMPARE(stats->parent(), window.get());
        QCOMPARE(stats->windowTitle(), QString("Device Stats"));
        QVERIFY(stats->isVisible());
        QVERIFY(!stats->isModal());
    }
    TestSupport::saveShot(opened.at(1), "wiring-device-stats");
    // Deleted directly, since as children of the main window they would otherwise live on. Then
    // the state goes back to disconnected.
    qDeleteAll(opened);
    setConnected(false);
}

void MainWindowWiringTest::toolbar() {
    auto* bar = window->findChild<QToolBar*>("mainToolBar");
    QVERIFY(bar);
    QCOMPARE(bar->iconSize(), QSize(20, 20));
    QCOMPARE(bar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    QCOMPARE(bar->styleSheet(), QString("QToolButton:disabled {   color: black;}"));
    QVERIFY(!bar->isFloatable());
    QVERIFY(!bar->isMovable());
    QVERIFY(!window->statusBar()->isVisible());
    QVERIFY(!window->windowIcon().isNull());

    const QList<QAction*> items = bar->actions();
    // Four actions, then a spacer, the model label, an 8-pixel gap, a 15-pixel gap and the logo.
    // That is nine items without the selector.
    QVERIFY(items.size() >= 9);
    const struct {
        const char* text;
        const char* tip;
        const char* icon;
    } actions[] = {
        {"Connect", "Connect to Vantorel", ":/new/images/LEDoff.png"},
        {"Disconnect", "Disconnect and Restart Vantorel", ":/new/images/redLEDon.png"},
        {"Read Data", "Read Data from Vantorel", ":/new/images/download.png"},
        {"Save Data", "Save Data to Vantorel", ":/new/images/upload.png"},
    };
    // Checks the first four items in order: text, tooltip and icon must match the resources, and
    // each must show as a visible tool button.
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(items.at(i)->text(), QString(actions[i].text));
        QCOMPARE(items.at(i)->toolTip(), QString(actions[i].tip));
        QCOMPARE(items.at(i)
                     ->icon()
                     .pixmap(QSize(20, 20))
                     .toImage()
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied),
                 QImage(actions[i].icon).convertToFormat(QImage::Format_ARGB32_Premultiplied));
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(items.at(i)));
        QVERIFY(button && button->isVisible());
    }
    QCOMPARE(items.at(0), find("connectAction"));
    QCOMPARE(items.at(1), find("disconnectAction"));
    QCOMPARE(items.at(2), find("readAction"));
    QCOMPARE(items.at(3), find("saveAction"));

    // Then, pushed to the right end: the model label, the selector and the logo.
    QList<QWidget*> widgets;
    // Widgets behind the remaining items, in toolbar order.
    for (int i = 4; i < items.size(); ++i) {
        widgets << bar->widgetForAction(items.at(i));
    }
    // An expanding spacer pushes everything after it to the right end.
    QWidget* spacer = widgets.value(0);
    QVERIFY(spacer);
    QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    auto* model = qobject_cast<QLabel*>(widgets.value(1));
    QVERIFY(model);
    QCOMPARE(model->text(), QString("Vantorel Model:"));
    // One point above a default label's size, taken in initTestCase before the application font
    // was set.
    QCOMPARE(model->font().pointSize(), labelPointSize + 1);
    // A gap fixed at 8 pixels wide between the label and what follows.
    QCOMPARE(widgets.value(2)->minimumSize(), QSize(8, 0));
    QCOMPARE(widgets.value(2)->maximumSize(), QSize(8, 0));
    int next = 3;
    // The selector is checked in place only when the window has one. Without it, the 15-pixel gap
    // comes right after the 8-pixel one.
    if (QObject* selector = find("hardwareSelector")) {
        QCOMPARE(widgets.value(next), selector);
        ++next;
    }
    // The gap before the logo is at most 15 pixels wide.
    QCOMPARE(widgets.value(next)->maximumSize(), QSize(15, 0));
    auto* logo = qobject_cast<QLabel*>(widgets.value(next + 1));
    QVERIFY(logo);
    QCOMPARE(logo->pixmap(Qt::ReturnByValue)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(":/new/images/kestrom_logo.png")
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // Nothing follows the logo. With the selector, next is 4 and the list holds 6 widgets, so the
    // toolbar has 10 items.
    QCOMPARE(widgets.size(), next + 2);
    // With room enough, the logo stands at the right end of the toolbar.
    const QSize size = window->size();
    // A width of 1100 leaves room, so the spacer puts the logo within 30 px of the bar's right end
    // and after the model label.
    window->resize(1100, size.height());
    QTRY_COMPARE(bar->width(), 1100);
    QTRY_VERIFY(logo->isVisible());
    QVERIFY2(logo->geometry().right() > bar->width() - 30,
             qPrintable(QString::number(logo->geometry().right())));
    QVERIFY(model->geometry().right() < logo->geometry().left());
    TestSupport::saveShot(bar, "toolbar");
    // Restores the former size for later functions.
    window->resize(size);
    QTRY_COMPARE(window->size(), size);
}

void MainWindowWiringTest::firmwareToolFlag_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("alone");
    // Only the exact argument "-f", at any place in the list, asks for the firmware tool. "-F",
    // "--f" and "-fx" do not.
    QTest::newRow("flag") << QStringList{"suite", "-f"} << true;
    QTest::newRow("flag among others") << QStringList{"suite", "x", "-f", "y"} << true;
    QTest::newRow("capital") << QStringList{"suite", "-F"} << false;
    QTest::newRow("double dash") << QStringList{"suite", "--f"} << false;
    QTest::newRow("longer") << QStringList{"suite", "-fx"} << false;
    QTest::newRow("none") << QStringList{"suite"} << false;
}

void MainWindowWiringTest::firmwareToolFlag() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, alone);
    QCOMPARE(MainWindow::firmwareToolRequested(arguments), alone);
}

void MainWindowWiringTest::forwardingSlots() {
    ModalCloser closer;  // the XML manager's file dialogs
    QSignalSpy imports(window.get(), SIGNAL(importFromXML(bool)));
    QSignalSpy exports(window.get(), SIGNAL(exportToXML(bool)));
    QSignalSpy connects(window.get(), SIGNAL(masterConnectVantorelSignal()));
    // The import carries whether device settings are available.
    QMetaObject::invokeMethod(window.get(), "on_importFromXMLButtonClicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(window.get(), "unitSettingsRead", Qt::DirectConnection,
                              Q_ARG(bool, true));
    QMetaObject::invokeMethod(window.get(), "on_importFromXMLButtonClicked", Qt::DirectConnection);
    QMetaObject::invokeMethod(window.get(), "unitSettingsRead", Qt::DirectConnection,
                              Q_ARG(bool, false));
    QCOMPARE(imports.count(), 2);
    QCOMPARE(imports.at(0).at(0).toBool(), false);
    QCOMPARE(imports.at(1).at(0).toBool(), true);
    // Exporting profiles emits exportToXML(false); exporting profiles with settings emits
    // exportToXML(true).
    QMetaObject::invokeMethod(window.get(), "exportProfilesXML", Qt::DirectConnection);
    QMetaObject::invokeMethod(window.get(), "exportProfilesSettingsXML", Qt::DirectConnection);
    QCOMPARE(exports.count(), 2);
    QCOMPARE(exports.at(0).at(0).toBool(), false);
    QCOMPARE(exports.at(1).at(0).toBool(), true);
    // onConnect only forwards, emitting masterConnectVantorelSignal once.
    QMetaObject::invokeMethod(window.get(), "onConnect", Qt::DirectConnection);
    QCOMPARE(connects.count(), 1);

    // The layout runs again at the same size.
    const QSize size = window->size();
    QMetaObject::invokeMethod(window.get(), "resizeMainWindow", Qt::DirectConnection);
    QTRY_COMPARE(window->size(), size);
}

void MainWindowWiringTest::disableToolbarActions() {
    // Menu bar, toolbar and two form buttons. Calling with true turns all four off, and false
    // turns them back on.
    QWidget* targets[] = {window->menuBar(), window->findChild<QToolBar*>("mainToolBar"),
                          window->findChild<QPushButton*>("addProfileButton"),
                          window->findChild<QPushButton*>("viewDeviceSettings")};
    QMetaObject::invokeMethod(window.get(), "disableToolbarActions", Qt::DirectConnection,
                              Q_ARG(bool, true));
    for (QWidget* w : targets) {
        QVERIFY2(!w->isEnabled(), qPrintable(w->objectName()));
    }
    QMetaObject::invokeMethod(window.get(), "disableToolbarActions", Qt::DirectConnection,
                              Q_ARG(bool, false));
    for (QWidget* w : targets) {
        QVERIFY2(w->isEnabled(), qPrintable(w->objectName()));
    }
}

VANTOREL_TEST_MAIN(MainWindowWiringTest)
#include "tst_mainwindowwiring.moc"
