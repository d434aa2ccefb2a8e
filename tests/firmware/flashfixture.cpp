/*
 * Sets up shared fixtures for the flash tests. FlashWorkDir fills a temporary working directory
 * with the simulated uploader, the installed bundle's files, the bundle to flash and a charger
 * flash image. It points the simulator and port enumeration at these through environment variables
 * and a replaced port source, and its destructor restores both. ToolWindow builds the tool window,
 * gives its flasher a clock the test advances by hand, and reads its bars, marks and buttons by
 * object name. waitForPid polls a process until it has a pid.
 */
#include "tests/firmware/flashfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include "device_link/core/portenumerator.h"

namespace FlashTest {

const QByteArray installedMaster = "// master definitions of the installed bundle\n";
const QByteArray flashedMaster = "// master definitions of bundle 2.001\n";
const QByteArray flashedOverwriteDescription =
    "VANTOREL-CHARGER\t0x4D51\t0x0000\t0x0000\t0xA000\t0xA000\t0x0200\t115200\t"
    "bundle=2.001;profiles=overwrite\n";
const QByteArray flashedKeepDescription =
    "VANTOREL-CHARGER\t0x4D51\t0x0000\t0x0000\t0x9C00\t0xA000\t0x0200\t115200\t"
    "bundle=2.001;profiles=keep\n";
const QString flashedImage = QStringLiteral("firmware_2.001.hex");
const QString bundleName = QStringLiteral("v2.001.vantorel");

FlashWorkDir::FlashWorkDir() {
    // Without a temporary directory, ok stays false and nothing else is set up.
    if (!work.isValid()) {
        return;
    }
    const QString device = TestSupport::sourcePath("resources/device/");
    installedDeviceBytes = TestSupport::readAll(device + "device.txt");
    // A charger with profile data: word 0x9C00 (byte 0x13800) holds 11 22 33.
    QByteArray flash = QByteArray::fromHex("FFFFFF00").repeated(0xA000 / 2);
    flash.replace(0x13800, 4, QByteArray::fromHex("11223300"));
    // Each step runs only if all earlier ones succeeded, so the first failed copy or write leaves
    // ok false. Only COM5 gets an entry in ports.txt, backed by COM5.flash.
    ok = QFile::copy(QStringLiteral(BOOTLINK_SIM), work.filePath("bootlink.exe")) &&
         QFile::copy(TestSupport::sourcePath("tests/firmware/fixtures/" + bundleName),
                     work.filePath(bundleName)) &&
         work.writeFile("master.vx", installedMaster) &&
         work.writeFile("device.txt", installedDeviceBytes) &&
         work.writeFile("device_overwrite_profiles.txt",
                        TestSupport::readAll(device + "device_overwrite_profiles.txt")) &&
         work.writeFile("device_keep_profiles.txt",
                        TestSupport::readAll(device + "device_keep_profiles.txt")) &&
         work.writeFile("ports.txt", "COM5\t\tCOM5.flash\n") && work.writeFile("COM5.flash", flash);
    qputenv("VANTOREL_PORTS_FILE", work.filePath("ports.txt").toLocal8Bit());
    qputenv("VANTOREL_SIM_CALL_LOG", work.filePath("calls.log").toLocal8Bit());
    qputenv("VANTOREL_SIM_PAUSE_MS", "20");
    // A fault left over from an earlier test is cleared, so each test sets its own.
    qunsetenv("VANTOREL_SIM_FAULT");
    source.setDevices({port("COM3"), port("COM5")});
    // The previous source is kept so the destructor can put it back.
    previousSource = PortEnumerator::setSource(&source);
}

FlashWorkDir::~FlashWorkDir() {
    PortEnumerator::setSource(previousSource);
    qunsetenv("VANTOREL_PORTS_FILE");
    qunsetenv("VANTOREL_SIM_CALL_LOG");
    qunsetenv("VANTOREL_SIM_PAUSE_MS");
    qunsetenv("VANTOREL_SIM_FAULT");
}

InMemoryPortSource::Device FlashWorkDir::port(const QString& name) {
    InMemoryPortSource::Device d;
    d.portName = name;
    d.friendlyName = "USB Serial Port (" + name + ")";
    d.enumeratorName = "USB";
    d.hardwareId = "USB\\VID_0403&PID_6001";
    return d;
}

QByteArray FlashWorkDir::chargerFlash() const {
    return work.readFile("COM5.flash");
}

bool FlashWorkDir::holdsInstalledFiles() const {
    return work.readFile("master.vx") == installedMaster &&
           work.readFile("device.txt") == installedDeviceBytes && !work.exists(flashedImage);
}

QStringList FlashWorkDir::logFiles() const {
    return QDir(work.filePath("logs")).entryList(QDir::Files, QDir::Name);
}

QStringList FlashWorkDir::calls() const {
    return QString::fromUtf8(work.readFile("calls.log")).split('\n', Qt::SkipEmptyParts);
}

ToolWindow::ToolWindow() {
    window = new FirmwareTool::VantorelFirmwareToolWindow(nullptr);
    flasher = window->findChild<FirmwareTool::FirmwareFlasher*>();
    if (flasher) {
        // The lambda reads now on each call, so a test moves the watchdog's time by changing now.
        // The flasher must not call it after this ToolWindow is gone.
        flasher->setClock([this]() { return now; });
    }
}

ToolWindow::~ToolWindow() {
    // The window has no parent, so it is deleted here. data() is null if a test already deleted
    // it, and deleting null does nothing.
    delete window.data();
}

QProgressBar* ToolWindow::bar(const char* name) const {
    return window->findChild<QProgressBar*>(name);
}

QLabel* ToolWindow::label(const char* name) const {
    return window->findChild<QLabel*>(name);
}

QPushButton* ToolWindow::button(const char* name) const {
    return window->findChild<QPushButton*>(name);
}

QString ToolWindow::marks() const {
    QStringList texts;
    for (const char* name : {"eraseFlashCM", "loadFileCM", "uploadCM", "verifyCM"}) {
        texts << label(name)->text();
    }
    return texts.join(',');
}

QString ToolWindow::bars() const {
    QStringList values;
    for (const char* name : {"eraseFlashPB", "loadFilePB", "uploadPB", "verifyPB"}) {
        const QProgressBar* b = bar(name);
        // A maximum of 0 puts a QProgressBar into its indeterminate busy look, so the value is not
        // reported.
        values << (b->maximum() == 0 ? QString("busy") : QString::number(b->value()));
    }
    return values.join(',');
}

bool ToolWindow::anyBarBusy() const {
    return bars().contains("busy");
}

void ToolWindow::startFlash(const QString& path) {
    auto* box = window->findChild<QLineEdit*>("fileInputBox");
    // The old text is selected and deleted first, so the typed path replaces it instead of being
    // appended.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, path);
    QTest::mouseClick(button("submitButton"), Qt::LeftButton);
}

QProcess* ToolWindow::uploader() const {
    // A running child is preferred. Once none runs, the last child found is returned, for example
    // after the uploader has already exited.
    for (QProcess* p : window->findChildren<QProcess*>()) {
        if (p->state() != QProcess::NotRunning) {
            return p;
        }
    }
    const QList<QProcess*> all = window->findChildren<QProcess*>();
    return all.isEmpty() ? nullptr : all.last();
}

qint64 waitForPid(QProcess* process, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    // qWait processes events, and the process object may be deleted meanwhile; the guard turns
    // that into null instead of a dangling pointer.
    QPointer<QProcess> guard(process);
    while (guard && guard->processId() <= 0 && clock.elapsed() < timeoutMs &&
           guard->state() != QProcess::NotRunning) {
        QTest::qWait(2);
    }
    // Still starting after polling: block until started or until a further timeoutMs.
    if (guard && guard->state() == QProcess::Starting) {
        guard->waitForStarted(timeoutMs);
    }
    // 0 when the object was deleted or never got a pid.
    return guard ? guard->processId() : 0;
}

}  // namespace FlashTest
