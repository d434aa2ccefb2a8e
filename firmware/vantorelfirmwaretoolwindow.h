#pragma once

#include <QDir>
#include <QList>
#include <QMainWindow>
#include <QString>

#include "device_link/core/portinfo.h"

class COMDeviceWatcher;
class QCloseEvent;
class Ui_VantorelFirmwareToolWindow;

namespace FirmwareTool {

class FirmwareFlasher;

// The window in which the user flashes new firmware: a bundle file, a port from the live
// port list and the "Overwrite Profile Data" choice start the flasher, whose four steps show
// as progress bars with check marks. Shows itself at construction, application-modal, fully on
// the screen of its parent, and deletes itself when closed. Emits closing() once, however it
// is closed.
//
// A close asked for (frame or File > Exit) while a flash that has succeeded waits for its
// uploader to end is put off until the flasher has told the success (flashed(), then the
// reset request), and is then carried out as asked. A close during a flash that has not
// succeeded is carried out at once: the flasher ends the run and puts the installed bundle's
// files back.
//
// The port list offers the same ports as the connect dialog, in the same order; the port the
// suite is connected to (connectedPort, a bare name such as COM3; empty when not connected)
// is selected when it is listed, else the first entry.
class VantorelFirmwareToolWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit VantorelFirmwareToolWindow(QWidget* parent = nullptr,
                                        const QString& connectedPort = QString());
    ~VantorelFirmwareToolWindow() override;

public slots:
    void exitProgram();
    void helpProgram();
    void on_deleteProfilesCB_toggled(bool checked);
    void on_submitButton_clicked();
    void on_selectFileButton_clicked();
    void on_fileInputBox_textEdited(const QString& text);
    void onDevicesConnected(QList<PortInfo> ports);
    void onDevicesDisconnected(QList<PortInfo> ports);
    void resetVantorelSlotFT(QString port);

signals:
    void flashed();
    void closing();
    void resetVantorelSignalFT(QString port);
    void connectVantorelSignalFT();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Fills the port list and selects `select` when it is listed, else the first entry.
    void fillPortList(const QString& select);
    void emitClosing();

    // How a close was asked for while it had to be put off.
    enum class PendingClose { None, Frame, Exit };
    // True when a succeeded flash is still to be told: the close is then noted, to be
    // carried out once it has been told.
    bool putOffClose(PendingClose how);
    void carryOutPendingClose();

    Ui_VantorelFirmwareToolWindow* form = nullptr;
    QDir lastDir;
    FirmwareFlasher* flasher = nullptr;
    COMDeviceWatcher* portWatcher = nullptr;
    bool closingEmitted = false;
    PendingClose pendingClose = PendingClose::None;
};

}  // namespace FirmwareTool
