#pragma once

#include <QMainWindow>
#include <QStringList>

class QAction;
class QCloseEvent;
class QResizeEvent;
class Ui_MainWindow;
class BundleLoader;
class ConfigFile;
class HardwareDropdown;
class ProfileNamesListManager;
class SettingsPaneManager;

namespace HParser {
class Generator;
}
namespace NewFirmwareChecker {
class NewFirmwareChecker;
class NewFirmwareCheckerManager;
}  // namespace NewFirmwareChecker
namespace ImportProfiles {
class ImportProfilesMain;
}
namespace XMLGeneratorParser {
class XMLManager;
}
namespace HEXGeneratorParser {
class HEXManager;
}
namespace UploadDownload {
class UploadDownloadManager;
}
namespace MessageBoxes {
enum class ListLeavingStep;
}

// The suite's one main window. Its constructor runs the whole start-up before the window is
// first shown: the self-checks, the working directory, the embedded suite files, the newest
// bundle, the installation check, the master definitions and the form; then it creates every
// manager, wires them together, builds the toolbar, and either runs the firmware tool alone
// ("-f") or schedules the configuration read for the first turn of the event loop.
//
// The window holds no profile or device data itself: it forwards requests to the managers
// and follows the connection state that the device transfers report.
//
// While the list waits to be written again (a write to the charger failed after its erase
// had begun, or its read-back differed: the charger does not hold the list), Disconnect,
// Exit, closing the window and the firmware tool first ask whether to save the list to a
// file, to go on anyway or to cancel. The file is the one File > "Save Profiles and Device
// Settings to File..." writes, for the failed write carried the device settings too; the step
// goes on only once it is written. Cancel leaves everything as it was, so that Save Data can
// still write the list. The firmware tool's own reset after a flash does not ask again: the
// question came when the tool was opened.
//
// A bundle downloaded meanwhile is not loaded then: reloading the definitions leaves the
// connected state, which the list needs to be written. A box says so, and the bundle is
// loaded once the wait has ended (the list written, or left by one of the steps above), after
// the outcome that ended it has been handled.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up steps, in the order the constructor runs them.
    void runUnitTests();
    void setUpWorkingDirectory();
    void checkInstallation();

    // True when one of the arguments is exactly "-f": the firmware tool runs alone.
    static bool firmwareToolRequested(const QStringList& arguments);

    // The object held in the named field ("generator", "deviceLink", "connectAction", ...),
    // or null when there is no such field or it is not set; for inspecting the wiring.
    QObject* wiredObject(const QString& field) const;

signals:
    void importFromXML(bool unitSettingsAvailable);
    void exportToXML(bool withDeviceSettings);
    void disconnectVantorel();
    void resetVantorelSignal();
    void resetVantorelWithPort(QString port);
    void masterConnectVantorelSignal();

public slots:
    void readConfigFile();
    void checkForUpdates();
    void newUpdateInfo();
    void newFirmware();
    void errorDownloadingUpdates();
    void on_actionHelp();
    void on_actionAbout();
    void on_actionAboutDevice();
    void on_actionExit();
    void on_flashFirmware();
    void disableToolbarActions(bool disable);
    void vantorelConnected(bool connected);
    void unitSettingsRead(bool available);
    void on_importFromXMLButtonClicked();
    void exportProfilesXML();
    void exportProfilesSettingsXML();
    void resizeMainWindow();
    void onDisconnectAndReset();
    void onDisconnectAndResetWithPort(QString port);
    void onConnect();
    void reloadBundle();

protected:
    void resizeEvent(QResizeEvent* event) override;
    // Asks first while the list waits to be written again (see above); cancelled, the window
    // stays open.
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether the step may leave the list behind: nothing waits to be written, or the user
    // saved the list to a file or chose to go on anyway.
    bool mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep step);
    // Loads the bundle that came while the list waited, once nothing waits any more.
    void loadWaitingBundle();
    void installSuiteFiles();
    void loadMasterDefinitions();
    void setButtonIcons();
    void createManagers();
    // The connections between the components, then those of the menus, buttons and toolbar.
    void connectComponents();
    void setupToolBar();
    void connectCommands();
    // Runs the firmware tool window alone and ends the process when it closes.
    [[noreturn]] void runFirmwareToolAlone();
    // Objects without a Qt parent that live until the process ends (the generator, the
    // bundle loader, the data-side managers) are registered here, so they stay reachable to
    // the end instead of being lost when the window is destroyed.
    static void keepForProcessLifetime(const void* object);
    // Ends the process with the exit code: the start-up runs before the event loop, where
    // asking the application to exit would do nothing.
    [[noreturn]] void endStartUp(int exitCode);

    Ui_MainWindow* ui = nullptr;
    NewFirmwareChecker::NewFirmwareChecker* updateChecker = nullptr;
    ProfileNamesListManager* profileList = nullptr;
    SettingsPaneManager* settingsPane = nullptr;
    ImportProfiles::ImportProfilesMain* importMain = nullptr;
    XMLGeneratorParser::XMLManager* xmlManager = nullptr;
    HEXGeneratorParser::HEXManager* hexManager = nullptr;
    UploadDownload::UploadDownloadManager* deviceLink = nullptr;
    NewFirmwareChecker::NewFirmwareCheckerManager* updateManager = nullptr;
    BundleLoader* bundleLoader = nullptr;
    HardwareDropdown* hardwareSelector = nullptr;
    HParser::Generator* generator = nullptr;
    QAction* saveAction = nullptr;
    QAction* readAction = nullptr;
    QAction* connectAction = nullptr;
    QAction* disconnectAction = nullptr;
    // True once the generator and the form exist; the resize layout and the bundle reload
    // do nothing before.
    bool ready = false;
    bool unitSettingsAvailable = false;
    bool connected = false;
    // Set while a bundle downloaded during the wait for the list's rewrite is not loaded yet.
    bool bundleWaiting = false;
    ConfigFile* configFile = nullptr;
};
