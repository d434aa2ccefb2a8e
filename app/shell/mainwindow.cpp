#include "app/shell/mainwindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QResizeEvent>
#include <QStandardPaths>
#include <QStyle>
#include <cstdio>
#include <cstdlib>

#include "HEXGeneratorParser/hexutility.h"
#include "IntelHexFile/fatalcheck.h"
#include "VXGenerator/generator.h"
#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "app/selfcheck/unittests.h"
#include "app/shell/mainwindowlayout.h"
#include "app/shell/suiteinstaller.h"
#include "device_link/ui/bundleloader.h"
#include "firmware/newfirmwarecheckerdialog.h"
#include "app/form/mainwindowform.h"

namespace {

const char windowTitleText[] = "Vantorel Software Suite";
const char windowTitleSuffix[] = " For Firmware v1.0+";
const char newProfileIcon[] = ":/new/images/new_file.ico";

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

    // The managers, their connections, the toolbar, the "-f" mode and the deferred
    // configuration read continue the construction from here.
}

MainWindow::~MainWindow() {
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
