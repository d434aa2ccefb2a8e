#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include "device_link/core/portinfo.h"

class COMDeviceWatcher;
class Ui_ConnectDialog;

namespace UploadDownload {

class DownloadProfiles;

// Lets the user pick the charger's port from a live list and reads the profile area once to
// prove the connection. Deletes itself when closed.
//
// The read's worker belongs to the dialog's parent. Closing the dialog during a read ends the
// read (the uploader is killed without the dialog waiting for it, so the port is free for the
// next Connect) and reports it once as failed (settingsWrite(false)). A read that hangs is
// ended by its worker's time limit and fails like any other, its box saying so. Each read's
// worker and process go once the read has ended. While a read is going the
// Connect button stays disabled, whatever ports come and go, so that no second run is
// started beside it.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectDialog(QWidget* parent);
    ~ConnectDialog() override;

    // The failure text, shared with the progress dialog.
    static QString failureText();
    // The failure text of a run that was ended because it did not finish in time (the run
    // time limit), shared with the progress dialog.
    static QString timedOutText();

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    void fillPortList();
    void showNoPorts();
    void endReadOnClose();

    Ui_ConnectDialog* ui;
    COMDeviceWatcher* watcher;
    bool reading = false;
    QPointer<DownloadProfiles> worker;
};

}  // namespace UploadDownload
