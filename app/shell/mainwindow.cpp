#include "app/shell/mainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QList>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QSizePolicy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <cstdio>
#include <cstdlib>

#include "HEXGeneratorParser/hexutility.h"
#include "HEXGeneratorParser/manager/hexmanager.h"
#include "ImportProfiles/importprofilesmain.h"
#include "IntelHexFile/fatalcheck.h"
#include "VXGenerator/generator.h"
#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "app/form/mainwindowform.h"
#include "app/selfcheck/unittests.h"
#include "app/shell/mainwindowlayout.h"
#include "app/shell/suiteinstaller.h"
#include "device_link/ui/bundleloader.h"
#include "device_link/ui/uploaddownloadmanager.h"
#include "firmware/configfile.h"
#include "firmware/newfirmwarechecker.h"
#include "firmware/newfirmwarecheckerdialog.h"
#include "firmware/newfirmwarecheckermanager.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "profile_editor/displayunitstats.h"
#include "profile_editor/hardwaredropdown.h"
#include "profile_editor/profilenameslistmanager.h"
#include "profile_editor/settingspanemanager.h"
#include "xml_profiles/xmlmanager.h"

namespace {

const char windowTitleText[] = "Vantorel Software Suite";
const char windowTitleSuffix[] = " For Firmware v1.0+";
const char newProfileIcon[] = ":/new/images/new_file.ico";
const char firmwareToolFlag[] = "-f";

const char connectText[] = "Connect";
const char connectTip[] = "Connect to Vantorel";
const char connectedText[] = "Connected!";

// True when path names an existing regular file (a folder of that name does not count).
bool isInstalledFile(const QString& path) {
    return QFileInfo(path).isFile();
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent), ui(new Ui_MainWindow) {
    runUnitTests();
    setUpWorkingDirectory();
    installSuiteFiles();

    // The bundle's out-of-date question may start a firmware check in the update dialog.
    BundleLoader::setUpdateDialogLauncher(
        &NewFirmwareChecker::UpdateCheckerDialog::runFirmwareCheck);
    bundleLoader = new BundleLoader(this);
    keepForProcessLifetime(bundleLoader);
    bundleLoader->load();

    checkInstallation();
    loadMasterDefinitions();

    ui->setupUi(this);
    // Only now do the generator and the form both exist.
    ready = true;

    setWindowTitle(QString::fromLatin1(windowTitleText) + QString::fromLatin1(windowTitleSuffix));
    setButtonIcons();
    // The HEX commands need a connected device, like the other device commands: they start
    // disabled and follow the connection state.
    ui->actionExportHEX->setEnabled(false);
    ui->actionImportHEX->setEnabled(false);

    createManagers();
    connectComponents();
    setupToolBar();
    connectCommands();

    if (firmwareToolRequested(QCoreApplication::arguments())) {
        runFirmwareToolAlone();
    }
    // Runs on the first turn of the event loop, once the window is shown and styled.
    QTimer::singleShot(0, this, SLOT(readConfigFile()));
}

MainWindow::~MainWindow() {
    // Nothing is reloaded into a window on its way out.
    ready = false;
    // The update checker has no Qt parent; only the current one is left.
    delete updateChecker;
    delete ui;
}

void MainWindow::runUnitTests() {
    UnitTests::runAll();
}

void MainWindow::setUpWorkingDirectory() {
    const QString dir = SuiteInstaller::chooseWorkingDirectory(
        QCoreApplication::applicationDirPath(), QDir::currentPath(),
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (!SuiteInstaller::enterWorkingDirectory(dir)) {
        MessageBoxes::showSuiteFolderMissing(this);
        endStartUp(1);
    }
}

void MainWindow::installSuiteFiles() {
    const QString here = QDir::currentPath();
    SuiteInstaller::copySuiteFiles(SuiteInstaller::suiteFilesResource, here);
    QDir().mkpath(SuiteInstaller::savedProfilesFolder);
    SuiteInstaller::copyDefaultProfiles(
        SuiteInstaller::defaultProfilesResource,
        here + QDir::separator() + SuiteInstaller::savedProfilesFolder);
}

void MainWindow::checkInstallation() {
    if (!isInstalledFile(SharedNames::masterVXFile)) {
        MessageBoxes::showMasterFileMissing(this);
        endStartUp(1);
    }
    QDir().mkpath(SuiteInstaller::savedProfilesFolder);
    if (!isInstalledFile(QStringLiteral("bootlink.exe"))) {
        MessageBoxes::showUploaderMissing(this);
        endStartUp(1);
    }
    if (!isInstalledFile(SharedNames::deviceFile)) {
        MessageBoxes::showDeviceFileMissing(this);
        endStartUp(1);
    }
}

void MainWindow::loadMasterDefinitions() {
    generator = new HParser::Generator(nullptr);
    keepForProcessLifetime(generator);
    generator->setVXFilePath(SharedNames::masterVXFile);
    generator->setTooltipsFilePath(SharedNames::tooltipsFile);
    generator->loadVXAndTooltips();
    connect(this, SIGNAL(disconnectVantorel()), generator, SLOT(loadMasterVXFile()));
}

void MainWindow::setButtonIcons() {
    ui->addProfileButton->setIcon(QIcon(QPixmap(QString::fromLatin1(newProfileIcon))));
    ui->openProfilesXML->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    ui->saveProfilesXML->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->deleteAllProfiles->setIcon(style()->standardIcon(QStyle::SP_DialogDiscardButton));
}

bool MainWindow::firmwareToolRequested(const QStringList& arguments) {
    return arguments.contains(QString::fromLatin1(firmwareToolFlag), Qt::CaseSensitive);
}

QObject* MainWindow::wiredObject(const QString& field) const {
    const QList<QPair<const char*, QObject*>> fields = {
        {"updateChecker", updateChecker},
        {"profileList", profileList},
        {"settingsPane", settingsPane},
        {"importMain", importMain},
        {"xmlManager", xmlManager},
        {"hexManager", hexManager},
        {"deviceLink", deviceLink},
        {"updateManager", updateManager},
        {"hardwareSelector", hardwareSelector},
        {"generator", generator},
        {"saveAction", saveAction},
        {"readAction", readAction},
        {"connectAction", connectAction},
        {"disconnectAction", disconnectAction},
        {"configFile", configFile},
    };
    for (const auto& entry : fields) {
        if (field == QLatin1String(entry.first)) {
            return entry.second;
        }
    }
    return nullptr;
}

void MainWindow::createManagers() {
    settingsPane = new SettingsPaneManager(ui, generator, this);
    keepForProcessLifetime(settingsPane);
    profileList = new ProfileNamesListManager(this, ui->profileNamesList, ui->addProfileButton,
                                              ui->unitSettingsDisplay, ui->profileNameUpButton,
                                              ui->profileNameDownButton, generator, settingsPane);
    keepForProcessLifetime(profileList);
    importMain = new ImportProfiles::ImportProfilesMain(this, generator, nullptr);
    keepForProcessLifetime(importMain);
    xmlManager = new XMLGeneratorParser::XMLManager(this, ui->profileNamesList, importMain,
                                                    generator, nullptr);
    keepForProcessLifetime(xmlManager);
    hexManager = new HEXGeneratorParser::HEXManager(this, ui->profileNamesList, generator,
                                                    importMain, nullptr);
    keepForProcessLifetime(hexManager);
    deviceLink = new UploadDownload::UploadDownloadManager(hexManager, this);
    configFile = new ConfigFile(this);
    updateManager = new NewFirmwareChecker::NewFirmwareCheckerManager(this);
    hardwareSelector = new HardwareDropdown(generator, this);
}

// The connections between the components. Where one signal has several rows, the slots run
// in the order they are connected here.
void MainWindow::connectComponents() {
    connect(this, SIGNAL(disconnectVantorel()), settingsPane, SLOT(disconnectSettingsChanges()));
    connect(this, SIGNAL(disconnectVantorel()), profileList, SLOT(disableMarkingChanges()));
    connect(this, SIGNAL(resetVantorelSignal()), deviceLink, SLOT(on_disconnectButtonPressed()));
    connect(this, SIGNAL(exportToXML(bool)), xmlManager, SLOT(on_exportAsXMLButtonClicked(bool)));
    connect(this, SIGNAL(importFromXML(bool)), xmlManager, SLOT(on_importFromXMLButtonClicked()));
    connect(this, SIGNAL(masterConnectVantorelSignal()), deviceLink,
            SLOT(on_connectButtonPressed()));
    connect(this, SIGNAL(resetVantorelWithPort(QString)), deviceLink,
            SLOT(onResetFromFirmware(QString)));
    connect(generator, SIGNAL(strictVXFileLoaded()), hexManager, SLOT(importFSElements()));
    connect(generator, SIGNAL(strictVXFileLoaded()), hardwareSelector, SLOT(disable()));
    connect(generator, SIGNAL(masterVXFileLoaded()), hardwareSelector, SLOT(enable()));
    connect(settingsPane, SIGNAL(resize()), this, SLOT(resizeMainWindow()));
    connect(settingsPane, SIGNAL(saveUnitSettings()), importMain, SLOT(sendProfilesToUploader()));
    connect(profileList, SIGNAL(settingsPaneUpdateNeeded(ProfileName*)), settingsPane,
            SLOT(updateSettingsPane(ProfileName*)));
    connect(profileList, SIGNAL(quickSettingsPaneUpdateNeeded(ProfileName*)), settingsPane,
            SLOT(quickUpdateSettingsPane(ProfileName*)));
    connect(profileList, SIGNAL(noMoreProfilesLeft()), settingsPane, SLOT(on_profilesListEmpty()));
    connect(profileList, SIGNAL(currentProfileDeleted()), settingsPane,
            SLOT(currentProfileDeleted()));
    connect(profileList, SIGNAL(revertHardwareLimits()), hardwareSelector, SLOT(revertLimits()));
    connect(importMain, SIGNAL(profileReadyForImport(ProfileSettings*, bool, bool)), profileList,
            SLOT(on_profileReadyForImport(ProfileSettings*, bool, bool)));
    connect(importMain, SIGNAL(profilesLastImported(QList<ProfileSettings*>)), deviceLink,
            SLOT(saveUnitSettingsToVan(QList<ProfileSettings*>)));
    connect(xmlManager, SIGNAL(deleteAllProfiles()), profileList,
            SLOT(deleteAllProfilesNoConfirmation()));
    connect(xmlManager, SIGNAL(unitSettingsRead_xml(bool)), this, SLOT(unitSettingsRead(bool)));
    connect(hexManager, SIGNAL(deleteAllProfiles()), profileList,
            SLOT(deleteAllProfilesNoConfirmation()));
    connect(hexManager, SIGNAL(sortedFSElements()), generator, SLOT(chooseNewVXFile()));
    // Forwarded signal to signal.
    connect(hexManager, SIGNAL(unitSettingsRead_hex(bool)), deviceLink,
            SIGNAL(unitSettingsRead(bool)));
    connect(hexManager, SIGNAL(vantorelAndVXMatch(bool)), deviceLink,
            SLOT(continueWithWrite(bool)));
    connect(deviceLink, SIGNAL(deleteAllProfiles()), profileList,
            SLOT(deleteAllProfilesNoConfirmation()));
    connect(deviceLink, SIGNAL(settingsWrite(bool)), profileList,
            SLOT(profilesWrittenToVantorel(bool)));
    connect(deviceLink, SIGNAL(settingsWrite(bool)), this, SLOT(vantorelConnected(bool)));
    // Save Data's unsaved marks follow the outcome of its write.
    connect(deviceLink, SIGNAL(settingsWrite(bool)), settingsPane, SLOT(saveDataWritten(bool)));
    // A Save Data refused before it started has no outcome to wait for: the marks stay.
    connect(deviceLink, SIGNAL(saveDataRefused()), settingsPane, SLOT(saveDataRefused()));
    connect(deviceLink, SIGNAL(settingsRead(bool)), this, SLOT(vantorelConnected(bool)));
    connect(deviceLink, SIGNAL(unitSettingsWrite(bool)), this, SLOT(vantorelConnected(bool)));
    // The pane clears its unsaved marks only once the write it asked for has succeeded.
    connect(deviceLink, SIGNAL(unitSettingsWrite(bool)), settingsPane,
            SLOT(unitSettingsWritten(bool)));
    connect(deviceLink, SIGNAL(unitSettingsRead(bool)), this, SLOT(unitSettingsRead(bool)));
    connect(deviceLink, SIGNAL(settingsRead(bool)), settingsPane,
            SLOT(saveUnitSettingsBackup(bool)));
    connect(deviceLink, SIGNAL(settingsRead(bool)), profileList, SLOT(enableMarkingChanges()));
    connect(configFile, SIGNAL(parsed()), this, SLOT(checkForUpdates()));
    connect(updateManager, SIGNAL(newBundle()), this, SLOT(reloadBundle()));
    connect(hardwareSelector, SIGNAL(newLimits()), profileList,
            SLOT(deleteAllOutOfBoundsProfiles()));
    // The wait ends before the outcome that ended it has reached the list and the window (a
    // write's success switches the window to the connected state after it), and the settings
    // pane takes its backup of what was read back on the turn after that. A bundle that waits
    // is loaded once all of it has run, so that the window ends up disconnected with the fresh
    // definitions and without stale unsaved marks.
    connect(
        deviceLink, &UploadDownload::UploadDownloadManager::rewriteAllowanceEnded, this, [this] {
            if (!bundleWaiting) {
                return;
            }
            QTimer::singleShot(
                0, this, [this] { QTimer::singleShot(0, this, &MainWindow::loadWaitingBundle); });
        });
}

void MainWindow::setupToolBar() {
    QToolBar* bar = ui->mainToolBar;
    bar->setIconSize(QSize(20, 20));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Disabled entries keep black text.
    bar->setStyleSheet(QStringLiteral("QToolButton:disabled {   color: black;}"));

    // A disabled Connect (the connected state) shows the lit LED.
    QIcon connectIcon;
    connectIcon.addFile(QStringLiteral(":/new/images/LEDoff.png"), QSize(), QIcon::Normal);
    connectIcon.addFile(QStringLiteral(":/new/images/LEDon.png"), QSize(), QIcon::Disabled);
    connectAction = new QAction(connectIcon, QString::fromLatin1(connectText), this);
    connectAction->setToolTip(QString::fromLatin1(connectTip));
    disconnectAction = new QAction(QIcon(QStringLiteral(":/new/images/redLEDon.png")),
                                   QStringLiteral("Disconnect"), this);
    disconnectAction->setToolTip(QStringLiteral("Disconnect and Restart Vantorel"));
    readAction = new QAction(QIcon(QStringLiteral(":/new/images/download.png")),
                             QStringLiteral("Read Data"), this);
    readAction->setToolTip(QStringLiteral("Read Data from Vantorel"));
    saveAction = new QAction(QIcon(QStringLiteral(":/new/images/upload.png")),
                             QStringLiteral("Save Data"), this);
    saveAction->setToolTip(QStringLiteral("Save Data to Vantorel"));
    disconnectAction->setEnabled(false);
    saveAction->setEnabled(false);
    readAction->setEnabled(false);
    bar->addAction(connectAction);
    bar->addAction(disconnectAction);
    bar->addAction(readAction);
    bar->addAction(saveAction);
    for (QAction* a : {connectAction, disconnectAction, readAction, saveAction}) {
        MainWindowLayout::fitToolButton(bar, a);
    }

    // Everything after the expanding spacer stands at the right end of the toolbar.
    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    bar->addWidget(spacer);
    auto* modelLabel = new QLabel(QStringLiteral("Vantorel Model:"), bar);
    QFont modelFont = modelLabel->font();
    modelFont.setPointSize(modelFont.pointSize() + 1);
    modelLabel->setFont(modelFont);
    MainWindowLayout::followApplicationFontFamily(modelLabel);
    bar->addWidget(modelLabel);
    auto* gap = new QWidget(bar);
    gap->setFixedSize(8, 0);
    bar->addWidget(gap);
    bar->addWidget(hardwareSelector);
    auto* logoGap = new QWidget(bar);
    logoGap->setFixedSize(15, 0);
    bar->addWidget(logoGap);
    auto* logo = new QLabel(bar);
    logo->setPixmap(QPixmap(QStringLiteral(":/new/images/kestrom_logo.png")));
    bar->addWidget(logo);

    bar->setFloatable(false);
    bar->setMovable(false);
    setWindowIcon(QIcon(QStringLiteral(":/new/images/icon_linux.png")));
    ui->statusBar->hide();
}

// The menus, buttons and toolbar actions. "Save Data" first tells the settings pane, whose
// unsaved marks then wait for the write's outcome, then starts the write; "View Device
// Settings" first runs the layout again, then toggles the pane.
void MainWindow::connectCommands() {
    connect(ui->actionExportXMLProfiles, SIGNAL(triggered()), this, SLOT(exportProfilesXML()));
    connect(ui->saveProfilesXML, SIGNAL(clicked()), this, SLOT(exportProfilesXML()));
    connect(ui->actionExportXMLProfilesAndSettings, SIGNAL(triggered()), this,
            SLOT(exportProfilesSettingsXML()));
    connect(ui->openProfilesXML, SIGNAL(clicked()), this, SLOT(on_importFromXMLButtonClicked()));
    connect(ui->viewDeviceSettings, SIGNAL(clicked()), this, SLOT(resizeMainWindow()));
    connect(ui->actionConnectToVan, SIGNAL(triggered()), this, SLOT(onConnect()));
    connect(connectAction, SIGNAL(triggered()), this, SLOT(onConnect()));
    connect(ui->actionDisconnectAndRestart, SIGNAL(triggered()), this,
            SLOT(onDisconnectAndReset()));
    connect(disconnectAction, SIGNAL(triggered()), this, SLOT(onDisconnectAndReset()));
    connect(ui->actionHelp_2, SIGNAL(triggered()), this, SLOT(on_actionHelp()));
    connect(ui->actionAbout, SIGNAL(triggered()), this, SLOT(on_actionAbout()));
    connect(ui->actionAboutDevice, SIGNAL(triggered()), this, SLOT(on_actionAboutDevice()));
    connect(ui->actionFlashFirmware, SIGNAL(triggered()), this, SLOT(on_flashFirmware()));
    connect(ui->actionExit, SIGNAL(triggered()), this, SLOT(on_actionExit()));
    connect(ui->actionImportXML, SIGNAL(triggered()), this, SLOT(on_importFromXMLButtonClicked()));
    connect(ui->actionImportHEX, SIGNAL(triggered()), hexManager,
            SLOT(on_importFromHEXButtonClicked()));
    connect(ui->actionEditGlobalSettings, SIGNAL(triggered()), settingsPane,
            SLOT(on_viewDeviceSettingsClicked()));
    connect(ui->viewDeviceSettings, SIGNAL(clicked(bool)), settingsPane,
            SLOT(on_viewDeviceSettingsClicked(bool)));
    connect(ui->actionWriteProfiles, SIGNAL(triggered()), settingsPane, SLOT(saveDataRequested()));
    connect(saveAction, SIGNAL(triggered()), settingsPane, SLOT(saveDataRequested()));
    connect(ui->actionWriteProfiles, SIGNAL(triggered()), deviceLink,
            SLOT(on_writeButtonPressed()));
    connect(saveAction, SIGNAL(triggered()), deviceLink, SLOT(on_writeButtonPressed()));
    connect(ui->actionReadProfiles, SIGNAL(triggered()), deviceLink, SLOT(on_readButtonPressed()));
    connect(readAction, SIGNAL(triggered()), deviceLink, SLOT(on_readButtonPressed()));
    connect(ui->actionDeleteAllProfiles, SIGNAL(triggered()), profileList,
            SLOT(deleteAllProfilesAskConfirmation()));
    connect(ui->deleteAllProfiles, SIGNAL(clicked()), profileList,
            SLOT(deleteAllProfilesAskConfirmation()));
    connect(ui->actionChangeAutoUpdates, SIGNAL(triggered()), configFile, SLOT(editFile()));
    connect(ui->actionCheckNewFirmware, SIGNAL(triggered()), updateManager,
            SLOT(on_checkFirmwareButtonPressed()));
    connect(ui->actionCheckNewSoftware, SIGNAL(triggered()), updateManager,
            SLOT(onCheckForSoftwareUpdates()));
}

void MainWindow::runFirmwareToolAlone() {
    // Only the closing is connected: the tool's requests to reload, reset or connect reach
    // nothing in this mode.
    QPointer<FirmwareTool::VantorelFirmwareToolWindow> tool =
        new FirmwareTool::VantorelFirmwareToolWindow(this);
    auto* loop = new QEventLoop(this);
    connect(tool, SIGNAL(closing()), loop, SLOT(quit()));
    loop->exec();
    // The process ends here, before the window's deferred deletion could run: the window is
    // destroyed now, so that a flash still going ends with its uploader and puts the
    // installed bundle's files back.
    delete tool.data();
    endStartUp(0);
}

void MainWindow::readConfigFile() {
    configFile->readConfigFile();
}

void MainWindow::checkForUpdates() {
    if (!configFile->automaticUpdates()) {
        return;
    }
    // One checker at a time: the previous one's late answers must not reach this window.
    if (updateChecker) {
        disconnect(updateChecker, nullptr, this, nullptr);
        updateChecker->deleteLater();
    }
    updateChecker = new NewFirmwareChecker::NewFirmwareChecker(nullptr);
    connect(updateChecker, SIGNAL(infoDownloaded(QMap<QString, QString>, QMap<QString, QString>)),
            this, SLOT(newUpdateInfo()));
    connect(updateChecker, SIGNAL(firmwareDownloaded()), this, SLOT(newFirmware()));
    connect(updateChecker, SIGNAL(error()), this, SLOT(errorDownloadingUpdates()));
    updateChecker->checkForUpdates();
}

void MainWindow::newUpdateInfo() {
    // The answers belong to the checker that sent them; it may be replaced while a box is
    // open, and then its download is no longer wanted.
    QPointer<NewFirmwareChecker::NewFirmwareChecker> checker = updateChecker;
    if (!checker) {
        return;
    }
    if (checker->isNewSoftwareAvailable()) {
        MessageBoxes::showNewSoftwareAvailable(this);
    }
    if (!checker || checker != updateChecker) {
        return;
    }
    if (checker->isNewFirmwareAvailable()) {
        QMessageBox box(this);
        box.setIcon(QMessageBox::Question);
        box.setWindowTitle(QStringLiteral("New Firmware!"));
        box.setText(QStringLiteral(
            "There is a new version of firmware available! Would you like to download it?"));
        box.addButton(QMessageBox::Yes);
        box.addButton(QMessageBox::No);
        const int answer = box.exec();
        if (answer == QMessageBox::Yes && checker && checker == updateChecker) {
            checker->downloadFirmware();
        }
    }
}

void MainWindow::newFirmware() {
    MessageBoxes::showNewFirmwareDownloaded(this);
    reloadBundle();
}

void MainWindow::errorDownloadingUpdates() {
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Error!"));
    box.setText(QStringLiteral(
        "There was an error while attempting to check for and download updates! Check your "
        "internet connection or try again later."));
    box.exec();
}

void MainWindow::on_actionHelp() {
    MessageBoxes::showBasicUsageHelp(this);
}

void MainWindow::on_actionAbout() {
    MessageBoxes::showAbout(this);
}

void MainWindow::on_actionAboutDevice() {
    auto* stats = new DisplayUnitStats(generator, this);
    stats->setWindowTitle(QStringLiteral("Device Stats"));
    stats->show();
}

void MainWindow::on_actionExit() {
    if (!mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep::Exit)) {
        return;
    }
    // Ends the event loop without closing the window: closeEvent does not ask a second time.
    QCoreApplication::exit(0);
}

void MainWindow::on_flashFirmware() {
    // Asked here rather than at the reset that ends a flash: once the tool is open the user
    // has chosen to go on.
    if (!mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep::FirmwareUpdate)) {
        return;
    }
    // Shows itself, application-modal, and is disposed of when closed. A connected charger's
    // port is the one selected in its port list.
    auto* tool = new FirmwareTool::VantorelFirmwareToolWindow(
        this, connected ? deviceLink->getPort() : QString());
    connect(tool, SIGNAL(flashed()), this, SLOT(reloadBundle()));
    connect(tool, SIGNAL(resetVantorelSignalFT(QString)), this,
            SLOT(onDisconnectAndResetWithPort(QString)));
    connect(tool, SIGNAL(connectVantorelSignalFT()), this, SLOT(onConnect()));
}

void MainWindow::disableToolbarActions(bool disable) {
    ui->menuBar->setEnabled(!disable);
    ui->mainToolBar->setEnabled(!disable);
    ui->addProfileButton->setEnabled(!disable);
    ui->viewDeviceSettings->setEnabled(!disable);
}

void MainWindow::vantorelConnected(bool nowConnected) {
    if (nowConnected == connected) {
        return;
    }
    connected = nowConnected;
    for (QAction* action :
         {ui->actionExportHEX, ui->actionImportHEX, ui->actionDisconnectAndRestart,
          ui->actionWriteProfiles, ui->actionReadProfiles, ui->actionAboutDevice, saveAction,
          readAction}) {
        action->setEnabled(connected);
    }
    connectAction->setEnabled(!connected);
    ui->actionConnectToVan->setEnabled(!connected);
    disconnectAction->setEnabled(connected);
    if (connected) {
        connectAction->setToolTip(QString::fromLatin1(connectedText));
        connectAction->setText(QString::fromLatin1(connectedText));
    } else {
        connectAction->setToolTip(QString::fromLatin1(connectTip));
        connectAction->setText(QString::fromLatin1(connectText));
        emit disconnectVantorel();
    }
}

void MainWindow::unitSettingsRead(bool available) {
    unitSettingsAvailable = available;
}

void MainWindow::on_importFromXMLButtonClicked() {
    emit importFromXML(unitSettingsAvailable);
}

void MainWindow::exportProfilesXML() {
    emit exportToXML(false);
}

void MainWindow::exportProfilesSettingsXML() {
    emit exportToXML(true);
}

void MainWindow::resizeMainWindow() {
    const QSize size = this->size();
    resize(size.width() - 1, size.height() - 1);
    // At the minimum size the smaller size is refused and no resize event comes, so the
    // layout runs here: the pane's buttons follow what it shows at every size.
    const bool refused = this->size() == size;
    resize(size);
    if (refused && ready) {
        MainWindowLayout::apply(*ui, size);
    }
}

void MainWindow::onDisconnectAndReset() {
    if (!mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep::Disconnect)) {
        return;
    }
    emit disconnectVantorel();
    emit resetVantorelSignal();
}

void MainWindow::onDisconnectAndResetWithPort(QString port) {
    emit resetVantorelWithPort(port);
    emit disconnectVantorel();
}

bool MainWindow::mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep step) {
    if (!deviceLink->awaitsRewrite()) {
        return true;
    }
    switch (MessageBoxes::askBeforeLeavingUnwrittenList(this, step)) {
        case QMessageBox::Save:
            // What the failed write carried: the device settings with the profiles. The
            // export's own boxes tell of a failure; a cancelled file dialog says nothing.
            return xmlManager->exportToChosenFile(true);
        case QMessageBox::Discard:
            return true;
        default:
            return false;
    }
}

void MainWindow::onConnect() {
    emit masterConnectVantorelSignal();
}

void MainWindow::reloadBundle() {
    if (!ready) {
        return;
    }
    if (deviceLink->awaitsRewrite()) {
        // Leaving the connected state now would keep Save Data from writing the list, the
        // only copy of the profiles: the bundle waits until the list has been written or left.
        bundleWaiting = true;
        // A flash's own reload comes right before the reset that ends the wait.
        if (!qobject_cast<FirmwareTool::VantorelFirmwareToolWindow*>(sender())) {
            MessageBoxes::showBundleLoadedLater(this);
        }
        return;
    }
    bundleWaiting = false;
    // Definitions reloaded under a connected device would turn its settings into defaults
    // that a later save writes: leave the connected state first.
    vantorelConnected(false);
    bundleLoader->load();
    // Loaded as on leaving the device: the hardware selector hears of it and writes the
    // limits of the variant it shows into the fresh definitions, which carry the 48 V ones.
    generator->loadMasterVXFile();
}

void MainWindow::loadWaitingBundle() {
    if (bundleWaiting && !deviceLink->awaitsRewrite()) {
        reloadBundle();
    }
}

void MainWindow::keepForProcessLifetime(const void* object) {
    // Never destroyed: what it holds stays reachable until the process has ended.
    static QList<const void*>* const objects = new QList<const void*>;
    objects->append(object);
}

void MainWindow::endStartUp(int exitCode) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exitCode);
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (!ready) {
        return;
    }
    MainWindowLayout::apply(*ui, event->size());
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!mayLeaveUnwrittenList(MessageBoxes::ListLeavingStep::CloseWindow)) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
