#pragma once

#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "device_link/core/portsource.h"
#include "firmware/firmwareflasher.h"
#include "firmware/vantorelfirmwaretoolwindow.h"
#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

namespace FlashTest {

// What the installed bundle left in the working directory before a flash.
extern const QByteArray installedMaster;
// The flashed bundle's members (tests/firmware/fixtures/v2.001.vantorel).
extern const QByteArray flashedMaster;
extern const QByteArray flashedOverwriteDescription;
extern const QByteArray flashedKeepDescription;
extern const QString flashedImage;  // "firmware_2.001.hex"
extern const QString bundleName;    // "v2.001.vantorel"

// A working directory for flashes: the simulated uploader as "bootlink.exe", the installed
// bundle's files, the bundle to flash, a charger on COM5 (COM3 is listed by the system but
// no charger answers there) and the ports COM3 and COM5 in the port list.
class FlashWorkDir {
public:
    FlashWorkDir();
    ~FlashWorkDir();
    FlashWorkDir(const FlashWorkDir&) = delete;
    FlashWorkDir& operator=(const FlashWorkDir&) = delete;

    bool isValid() const { return ok; }
    TestSupport::TempWorkDir& dir() { return work; }
    InMemoryPortSource& ports() { return source; }

    // The charger's flash: profile bytes 11 22 33 at word 0x9C00, the rest erased.
    QByteArray chargerFlash() const;
    // True when the working directory holds the installed bundle's files again (and none of
    // the flashed bundle's).
    bool holdsInstalledFiles() const;
    QByteArray installedDevice() const { return installedDeviceBytes; }
    // Log files in "logs", by name.
    QStringList logFiles() const;
    QStringList calls() const;

    static InMemoryPortSource::Device port(const QString& name);

private:
    TestSupport::TempWorkDir work;
    InMemoryPortSource source;
    PortSource* previousSource = nullptr;
    QByteArray installedDeviceBytes;
    bool ok = false;
};

// A tool window with a clock of the test's own for its watchdog.
struct ToolWindow {
    ToolWindow();
    ~ToolWindow();

    QPointer<FirmwareTool::VantorelFirmwareToolWindow> window;
    FirmwareTool::FirmwareFlasher* flasher = nullptr;
    qint64 now = 1000000;  // milliseconds on the watchdog's clock

    QProgressBar* bar(const char* name) const;
    QLabel* label(const char* name) const;
    QPushButton* button(const char* name) const;
    // The four check marks, comma-separated (erase, load, upload, verify).
    QString marks() const;
    // The four bars as value (or "busy"), comma-separated.
    QString bars() const;
    bool anyBarBusy() const;

    // Types the path into the file box and clicks "Update Firmware".
    void startFlash(const QString& path);
    // The uploader process of the run (a child of the window), or null.
    QProcess* uploader() const;
};

// Waits until the process has a pid; 0 when it never got one.
qint64 waitForPid(QProcess* process, int timeoutMs = 5000);
using TestSupport::processGone;

}  // namespace FlashTest
