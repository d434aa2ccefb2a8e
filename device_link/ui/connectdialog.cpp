/*
 * Runs the Connect dialog. The port list comes from PortEnumerator and a COMDeviceWatcher's add
 * and remove signals keep it current. Pressing Connect emits the chosen port and starts one
 * DownloadProfiles read, whose finished() or errorDownloading() lands in connectSuccess() or
 * connectFail(). The reading flag is shared by all of these and by the close paths. It blocks a
 * second read, keeps the button off during a read, and decides whether a close must abort the
 * worker and report a failure.
 */
#include "device_link/ui/connectdialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>

#include "device_link/core/comdevicewatcher.h"
#include "device_link/core/downloadprofiles.h"
#include "device_link/core/portenumerator.h"
#include "device_link/core/uploaderruns.h"
#include "ui_connectdialog.h"

namespace UploadDownload {

namespace {
const QString noPortsText = QStringLiteral("No COM Port available!");
}

QString ConnectDialog::failureText() {
    return QStringLiteral(
        "<p>Please make sure to select the correct COM port, that the Vantorel is in "
        "bootloader mode, and that you are connected to the computer, and try again.</p>"
        "<p>To enter bootloader when the Vantorel is on, hold down both buttons to enter the "
        "setup menu and select \"Connect to PC\".</p>"
        "<p>If this is a reoccurring issue, turn off the Vantorel fully and double check every "
        "cable connection. Once all the cables are fully connected, turn on the Vantorel and "
        "then enter bootloader mode.</p>");
}

QString ConnectDialog::timedOutText() {
    // The limit is in milliseconds. For example, 90000 ms prints as "90" and 1500 ms as "1.5".
    const double seconds = UploaderRuns::runTimeLimitMs() / 1000.0;
    return QStringLiteral("<p>The transfer did not finish in time, so it was ended after ") +
           QString::number(seconds) +
           QStringLiteral(
               " seconds.</p><p>Please make sure that the Vantorel is still connected "
               "and in bootloader mode, and try again.</p>");
}

ConnectDialog::ConnectDialog(QWidget* parent) : QDialog(parent), ui(new Ui_ConnectDialog) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Connect"));
    ui->dialogTitleLabel->setText(QStringLiteral("Connect to Vantorel"));
    ui->okButton->setText(QStringLiteral("Connect"));
    ui->okButton->setFocusPolicy(Qt::NoFocus);
    connect(ui->okButton, SIGNAL(clicked()), this, SLOT(on_okButtonPressed()));

    fillPortList();
    // With no ports, Connect stays disabled and the message shows until a device arrives.
    if (ui->comPortsDropdown->count() == 0) {
        showNoPorts();
    } else {
        ui->comPortsDropdown->setCurrentIndex(0);
    }

    // The watcher has no parent, so the destructor deletes it.
    watcher = new COMDeviceWatcher;
    connect(watcher, SIGNAL(devicesAdded(QList<PortInfo>)), this,
            SLOT(onDevicesConnected(QList<PortInfo>)));
    connect(watcher, SIGNAL(devicesRemoved(QList<PortInfo>)), this,
            SLOT(onDevicesDisconnected(QList<PortInfo>)));
    watcher->start();

    ui->statusLabel->setText(QStringLiteral("Stopped"));
    ui->progressBar->setValue(0);
}

ConnectDialog::~ConnectDialog() {
    delete watcher;
    delete ui;
}

void ConnectDialog::fillPortList() {
    // The ports in reverse port order, the computer's own serial ports left out.
    ui->comPortsDropdown->addItems(PortEnumerator::offeredPortNames());
}

void ConnectDialog::showNoPorts() {
    ui->errorMessage->setText(noPortsText);
    ui->okButton->setEnabled(false);
}

void ConnectDialog::onDevicesConnected(QList<PortInfo> ports) {
    for (const PortInfo& port : ports) {
        // Any unknown port rebuilds the whole list from the enumerator, keeping its order. One
        // rebuild covers all the added ports, hence the break.
        if (ui->comPortsDropdown->findText(port.portName,
                                           Qt::MatchExactly | Qt::MatchCaseSensitive) < 0) {
            ui->comPortsDropdown->clear();
            fillPortList();
            break;
        }
    }
    if (!ui->okButton->isEnabled() && ui->comPortsDropdown->count() > 0) {
        ui->errorMessage->clear();
        // During a read the button stays off: the read ends by enabling it or closing.
        if (!reading) {
            ui->okButton->setEnabled(true);
        }
    }
    // The first entry is selected after every arrival, replacing the user's pick.
    ui->comPortsDropdown->setCurrentIndex(0);
}

void ConnectDialog::onDevicesDisconnected(QList<PortInfo> ports) {
    for (const PortInfo& port : ports) {
        const int index = ui->comPortsDropdown->findText(port.portName,
                                                         Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0) {
            ui->comPortsDropdown->removeItem(index);
        }
    }
    // Removing the last port disables Connect; an arrival in onDevicesConnected() enables it
    // again.
    if (ui->comPortsDropdown->count() == 0) {
        showNoPorts();
    }
}

void ConnectDialog::on_okButtonPressed() {
    // A second press during a read, such as a repeated click, starts nothing.
    if (reading) {
        return;
    }
    reading = true;
    ui->okButton->setEnabled(false);
    ui->statusLabel->setText(QStringLiteral("Working..."));
    ui->progressBar->setRange(0, 0);

    const QString port = ui->comPortsDropdown->currentText();
    emit COMPortChosen(port);

    // The worker's parent is the dialog's parent, not the dialog. The QPointer therefore becomes
    // null if that parent deletes the worker first.
    worker = new DownloadProfiles(PortEnumerator::devicePath(port), parent());
    connect(worker, SIGNAL(finished()), this, SLOT(connectSuccess()));
    connect(worker, SIGNAL(errorDownloading()), this, SLOT(connectFail()));
    worker->downloadHEX();
}

void ConnectDialog::endReadOnClose() {
    if (!reading) {
        return;
    }
    reading = false;
    // If the worker is already gone, the null QPointer skips the abort, but the failure is still
    // reported.
    if (worker) {
        worker->disconnect(this);
        worker->abort();
        // Nothing will come of it any more.
        worker->deleteLater();
    }
    emit settingsWrite(false);
}

void ConnectDialog::closeEvent(QCloseEvent* event) {
    endReadOnClose();
    QDialog::closeEvent(event);
}

void ConnectDialog::done(int result) {
    // Escape closes a dialog without a close event.
    endReadOnClose();
    QDialog::done(result);
}

void ConnectDialog::connectSuccess() {
    reading = false;
    if (worker) {
        worker->deleteLater();
    }
    ui->statusLabel->setText(QStringLiteral("Connected!"));
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(100);
    emit settingsRead();
    close();
}

void ConnectDialog::connectFail() {
    reading = false;
    // The time-out is read before deleteLater() queues the worker's deletion.
    const bool timedOut = worker && worker->timedOut();
    if (worker) {
        worker->deleteLater();
    }
    emit settingsWrite(false);
    ui->statusLabel->setText(QStringLiteral("Failed!"));
    ui->progressBar->setRange(0, 100);
    ui->progressBar->setValue(0);
    ui->okButton->setText(QStringLiteral("Try Again"));
    // With every port gone meanwhile there is nothing to try again on.
    if (ui->comPortsDropdown->count() > 0) {
        ui->okButton->setEnabled(true);
    } else {
        showNoPorts();
    }

    QMessageBox box(parentWidget());
    box.setWindowTitle(QStringLiteral("Failed!"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::RichText);
    box.setText(timedOut ? timedOutText() : failureText());
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.addButton(QMessageBox::Ok);
    box.exec();
    // Ok leaves the dialog open for Try Again. Cancel closes it, and since reading is already
    // false, that close reports no second failure.
    if (box.clickedButton() == cancel) {
        close();
    }
}

}  // namespace UploadDownload
