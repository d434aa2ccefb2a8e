/*
 * Drives one transfer through child workers. start() always begins with a DownloadProfiles read.
 * In a write mode, the controller's check after settingsRead() calls write(), whose UploadProfiles
 * erase and write end in writeSuccess(). That starts a read-back, after which the controller calls
 * writeVerified() or writeNotVerified(). Every failure goes through failed(), and a close during a
 * run goes through reportAbortOnce(). The flags aborted, runGoing, written and writeRunDone are
 * shared by all slots, so late reports after an abort, or a second success, change nothing.
 */
#include "device_link/ui/communicationdialog.h"

#include <QCloseEvent>
#include <QMessageBox>
#include <QProcess>

#include "device_link/core/downloadprofiles.h"
#include "device_link/core/uploadprofiles.h"
#include "device_link/ui/connectdialog.h"
#include "ui_communicationdialog.h"

namespace UploadDownload {

CommunicationDialog::CommunicationDialog(QWidget* parent, int mode)
    : QDialog(parent), ui(new Ui_CommunicationDialog), mode(mode) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Progress"));
    // Any other mode value keeps the form's own title, and start() later returns false for it.
    switch (mode) {
        case Read:
            ui->title->setText(QStringLiteral("Reading from Vantorel"));
            ui->okButton->hide();
            break;
        case WriteSettings:
            ui->title->setText(QStringLiteral("Writing Settings"));
            break;
        case WriteProfiles:
            ui->title->setText(QStringLiteral("Writing to Vantorel"));
            break;
        default:
            break;
    }
    // A range of 0 to 0 turns the bar into a busy indicator until an outcome sets it to 0..100.
    ui->bar->setRange(0, 0);
    ui->status->setText(QStringLiteral("Working..."));
    show();
}

CommunicationDialog::~CommunicationDialog() {
    delete ui;
}

void CommunicationDialog::setPort(const QString& devicePath) {
    port = devicePath;
}

bool CommunicationDialog::start() {
    switch (mode) {
        case Read:
        case WriteSettings:
        case WriteProfiles:
            read();
            break;
        default:
            return false;
    }
    ui->okButton->setEnabled(false);
    return true;
}

void CommunicationDialog::read() {
    runGoing = true;
    // The worker is a child of the dialog, so it goes with the dialog and the children() scans
    // below find it again.
    auto* worker = new DownloadProfiles(port, this);
    connect(worker, SIGNAL(finished()), this, SLOT(readSuccess()));
    connect(worker, SIGNAL(errorDownloading()), this, SLOT(readFail()));
    worker->downloadHEX();
}

void CommunicationDialog::write() {
    if (aborted) {
        return;
    }
    runGoing = true;
    auto* worker = new UploadProfiles(port, this);
    connect(worker, SIGNAL(finished()), this, SLOT(writeSuccess()));
    connect(worker, SIGNAL(errorUploading()), this, SLOT(writeFail()));
    worker->eraseProfiles();
}

void CommunicationDialog::readSuccess() {
    if (aborted) {
        return;
    }
    runGoing = false;
    // A held read dialog neither closes nor counts its read; the controller decides what follows.
    if (mode == Read && !heldAfterRead) {
        close();
    } else if (mode != Read) {
        // The first read is the device check's, the next the read-back after the write, whose
        // outcome the controller judges (writeVerified or writeNotVerified).
        ++readsDone;
    }
    emit settingsRead();
}

void CommunicationDialog::writeSuccess() {
    if (aborted) {
        return;
    }
    // writeRunDone lets writeRanThrough() tell the controller that a later failure belongs to the
    // read-back, not to the write.
    writeRunDone = true;
    // Still working: the charger is read back, and only what it then holds tells whether the
    // write is done.
    ui->bar->setRange(0, 0);
    ui->status->setText(QStringLiteral("Working..."));
    read();
}

void CommunicationDialog::writeVerified() {
    // written lets success be reported once, and from here on it makes profilesMayBeErased()
    // false.
    if (aborted || written) {
        return;
    }
    written = true;
    ui->bar->setRange(0, 100);
    ui->bar->setValue(100);
    ui->status->setText(QStringLiteral("Success!"));
    ui->okButton->setEnabled(true);
    emit settingsWrite(true);
}

void CommunicationDialog::writeNotVerified() {
    failed();
}

void CommunicationDialog::readFail() {
    failed();
}

void CommunicationDialog::writeFail() {
    failed();
}

void CommunicationDialog::failed() {
    if (aborted) {
        return;
    }
    runGoing = false;
    ui->bar->setRange(0, 100);
    ui->bar->setValue(0);
    ui->status->setText(QStringLiteral("Failed!"));
    emit settingsWrite(false);

    if (profilesMayBeErased()) {
        // Not a matter of the port: the controller's box says what happened to the profiles.
        close();
        return;
    }
    // Otherwise the generic box appears, worded by whether a worker ran past its time limit.
    showFailedBox(this, runTimedOut());
    close();
}

void CommunicationDialog::showFailedBox(QWidget* parent, bool timedOut) {
    QMessageBox box(parent);
    box.setWindowTitle(QStringLiteral("Failed!"));
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::RichText);
    box.setText(timedOut ? ConnectDialog::timedOutText() : ConnectDialog::failureText());
    box.addButton(QMessageBox::Ok);
    box.exec();
}

void CommunicationDialog::showMismatch() {
    ui->status->setText(QStringLiteral("Failed!"));
    ui->bar->setRange(0, 100);
    ui->bar->setValue(0);
    ui->errorIcon->setText(QStringLiteral("Communication Error!"));
    ui->errorIcon->adjustSize();
    ui->errorMessage->setText(
        QStringLiteral("This Vantorel doesn't match either the hardware version or the barcode "
                       "of the Vantorel previously connected!"));
    ui->okButton->setEnabled(true);
    ui->okButton->show();
    // The wrapped sentence needs more height than the working look.
    adjustSize();
}

void CommunicationDialog::showFailure() {
    ui->bar->setRange(0, 100);
    ui->bar->setValue(0);
    ui->status->setText(QStringLiteral("Failed!"));
    ui->okButton->setEnabled(true);
    ui->okButton->show();
}

bool CommunicationDialog::profilesMayBeErased() const {
    if (written) {
        return false;  // the write that followed the erase went through
    }
    for (const QObject* child : children()) {
        // Any uploader child that started erasing counts, even one whose run later failed.
        if (auto* writer = qobject_cast<const UploadProfiles*>(child);
            writer && writer->eraseBegan()) {
            return true;
        }
    }
    return false;
}

QByteArray CommunicationDialog::image() const {
    QByteArray sent;
    // If several uploaders started erasing, the image of the last one in child order is returned.
    for (const QObject* child : children()) {
        if (auto* writer = qobject_cast<const UploadProfiles*>(child);
            writer && writer->eraseBegan()) {
            sent = writer->image();
        }
    }
    return sent;
}

bool CommunicationDialog::runTimedOut() const {
    for (const QObject* child : children()) {
        if (auto* reader = qobject_cast<const DownloadProfiles*>(child);
            reader && reader->timedOut()) {
            return true;
        }
        if (auto* writer = qobject_cast<const UploadProfiles*>(child);
            writer && writer->timedOut()) {
            return true;
        }
    }
    return false;
}

void CommunicationDialog::reportAbortOnce() {
    // Returns at once when no run is going, as in a close after the outcome, or when the abort was
    // already reported. This way, done() followed by closeEvent() reports only one failure.
    if (!runGoing || aborted) {
        return;
    }
    aborted = true;
    runGoing = false;
    // The run's uploader is ended now, not waited for; its reports must not come after this
    // one.
    for (QObject* child : children()) {
        if (auto* reader = qobject_cast<DownloadProfiles*>(child)) {
            // Disconnecting first keeps any report the aborted worker still makes from reaching
            // this dialog's slots.
            reader->disconnect(this);
            reader->abort();
        } else if (auto* writer = qobject_cast<UploadProfiles*>(child)) {
            writer->disconnect(this);
            writer->abort();
        }
    }
    emit settingsWrite(false);
}

void CommunicationDialog::closeEvent(QCloseEvent* event) {
    reportAbortOnce();
    QDialog::closeEvent(event);
}

void CommunicationDialog::done(int result) {
    // Escape closes a dialog without a close event.
    reportAbortOnce();
    QDialog::done(result);
}

}  // namespace UploadDownload
