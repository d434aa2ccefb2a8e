#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include "device_link/core/portinfo.h"

class COMDeviceWatcher;
class Ui_ConnectDialog;

namespace UploadDownload {

// Lets the user pick the charger's port from a live list and reads the profile area once to
// prove the connection. Deletes itself when closed.
//
// The read's worker belongs to the dialog's parent: closing the dialog during a read lets the
// read run to its end without a report. While a read is going the Connect button stays
// disabled, whatever ports come and go, so that no second run is started beside it.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget* parent);
    ~ConnectDialog() override;

    // The failure text, shared with the progress dialog.
    static QString failureText();

signals:
    // The device was read: "fs_to_read.hex" is ready.
    void settingsRead();
    // The port name the user chose, emitted when the read starts.
    void COMPortChosen(QString port);
    // Emitted with false when the read fails.
    void settingsWrite(bool ok);

public slots:
    void on_okButtonPressed();
    void connectSuccess();
    void connectFail();
    void onDevicesConnected(QList<PortInfo> ports);
    void onDevicesDisconnected(QList<PortInfo> ports);

private:
    void fillPortList();
    void showNoPorts();

    Ui_ConnectDialog* ui;
    COMDeviceWatcher* watcher;
    bool reading = false;
};

}  // namespace UploadDownload
