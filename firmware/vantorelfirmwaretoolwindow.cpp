/*
 * Runs the firmware flash window. The constructor wires the menu actions, the port watcher and the
 * flasher; the file, port and profile choices go to the flasher before on_submitButton_clicked
 * starts it. Both close routes, exitProgram and closeEvent, ask putOffClose first. A close that is
 * put off is kept in pendingClose and carried out later by carryOutPendingClose, queued from
 * resetVantorelSlotFT. emitClosing uses closingEmitted so that the exit route, the close event and
 * the destructor together emit closing() only once.
 */
#include "firmware/vantorelfirmwaretoolwindow.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QSpacerItem>

#include "app/boxes/windowplacement.h"
#include "device_link/core/comdevicewatcher.h"
#include "device_link/core/portenumerator.h"
#include "firmware/firmwareflasher.h"
#include "firmware/flasherrors.h"
#include "ui_vantorelfirmwaretoolwindow.h"

namespace FirmwareTool {

namespace {

// on_submitButton_clicked treats a flasher path equal to this text as no file chosen.
const QString noPath = QStringLiteral("NOPATH");

// A modal box on parent, built on the heap so that it goes with its parent.
void showInformation(QWidget* parent, const QString& title, const QString& text, bool okButton) {
    // The QPointer becomes null if the box is destroyed while exec() runs, for instance together
    // with its parent; the delete below then deletes nullptr, which does nothing.
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setIcon(QMessageBox::Information);
    box->setWindowTitle(title);
    box->setText(text);
    if (okButton) {
        box->setStandardButtons(QMessageBox::Ok);
    }
    box->exec();
    delete box.data();
}

}  // namespace

VantorelFirmwareToolWindow::VantorelFirmwareToolWindow(QWidget* parent,
                                                       const QString& connectedPort)
    : QMainWindow(parent), form(new Ui_VantorelFirmwareToolWindow) {
    // setupUi must run first: every connect below uses the form's widgets, and it also
    // auto-connects the on_<object>_<signal> slots.
    form->setupUi(this);
    // After an accepted close the window deletes itself, which runs the destructor below.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Vantorel Firmware Tool"));
    setWindowModality(Qt::ApplicationModal);

    connect(form->actionLoad_File, SIGNAL(triggered()), this, SLOT(on_selectFileButton_clicked()));
    connect(form->actionExit, SIGNAL(triggered()), this, SLOT(exitProgram()));
    connect(form->closeButton, SIGNAL(clicked()), this, SLOT(exitProgram()));
    connect(form->actionHelp, SIGNAL(triggered()), this, SLOT(helpProgram()));

    // The list is filled before the watcher starts, so the first add or remove events find it
    // complete.
    fillPortList(connectedPort);
    // The watcher has no Qt parent; the destructor deletes it explicitly.
    portWatcher = new COMDeviceWatcher(nullptr);
    connect(portWatcher, SIGNAL(devicesAdded(QList<PortInfo>)), this,
            SLOT(onDevicesConnected(QList<PortInfo>)));
    connect(portWatcher, SIGNAL(devicesRemoved(QList<PortInfo>)), this,
            SLOT(onDevicesDisconnected(QList<PortInfo>)));
    portWatcher->start();

    // The flasher is given the form itself, which is why the destructor deletes the flasher before
    // the form.
    flasher = new FirmwareFlasher(this, form);
    lastDir = QDir(QDir::currentPath());
    connect(flasher, SIGNAL(flashed()), this, SIGNAL(flashed()));
    // The reset request goes through a slot rather than being forwarded signal-to-signal, so that
    // the slot can also carry out a close that was put off.
    connect(flasher, SIGNAL(resetVantorelSignalFF(QString)), this,
            SLOT(resetVantorelSlotFT(QString)));
    connect(flasher, SIGNAL(connectVantorelSignalFF()), this, SIGNAL(connectVantorelSignalFT()));
    WindowPlacement::placeOnParentScreen(this);
    show();
}

VantorelFirmwareToolWindow::~VantorelFirmwareToolWindow() {
    // The flasher first: it ends a run still going (the uploader with it) while the form's
    // widgets still stand.
    delete flasher;
    flasher = nullptr;
    delete portWatcher;
    portWatcher = nullptr;
    // Covers a deletion that came through neither exitProgram nor closeEvent; if either one
    // already emitted, the flag makes this a no-op.
    emitClosing();
    delete form;
}

void VantorelFirmwareToolWindow::fillPortList(const QString& select) {
    // The connect dialog's list: the charger's port is found in the same place in both.
    form->comPortsDropdown->addItems(PortEnumerator::offeredPortNames());
    // addItems appends, so callers start from an empty list. For example, with list [COM1, COM3]:
    // select "COM3" gives 1; "COM9" or an empty select gives -1, and index 0 is chosen.
    const int at = select.isEmpty() ? -1
                                    : form->comPortsDropdown->findText(
                                          select, Qt::MatchExactly | Qt::MatchCaseSensitive);
    form->comPortsDropdown->setCurrentIndex(at >= 0 ? at : 0);
}

// Ports the connect dialog would not offer, and ports already listed, are skipped. Each new port
// rebuilds the whole list, keeping the enumerator's order, and selects that port. When several new
// ports arrive together, the last one ends up selected.
void VantorelFirmwareToolWindow::onDevicesConnected(QList<PortInfo> ports) {
    for (const PortInfo& info : ports) {
        if (!PortEnumerator::isOffered(info.portName) ||
            form->comPortsDropdown->findText(info.portName,
                                             Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            continue;
        }
        // Cleared first because fillPortList only appends.
        form->comPortsDropdown->clear();
        fillPortList(info.portName);
    }
}

// Only the entries that vanished are removed; the rest keep their order.
void VantorelFirmwareToolWindow::onDevicesDisconnected(QList<PortInfo> ports) {
    for (const PortInfo& info : ports) {
        const int at = form->comPortsDropdown->findText(info.portName,
                                                        Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (at >= 0) {
            form->comPortsDropdown->removeItem(at);
        }
    }
}

void VantorelFirmwareToolWindow::on_selectFileButton_clicked() {
    // Built on the heap, so that it goes with this window when the window goes first.
    QPointer<QFileDialog> dialog =
        new QFileDialog(this, tr("Select Vantorel Firmware File"), lastDir.absolutePath(),
                        tr("Vantorel Firmware Files (*.vantorel);;All Files (*.*)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    WindowPlacement::placeOnParentScreen(dialog);
    // The QPointer is tested after exec() because the dialog may have been destroyed while it ran;
    // in that case nothing counts as chosen.
    const bool chosen = dialog->exec() == QDialog::Accepted && dialog &&
                        !dialog->selectedFiles().isEmpty();
    const QString file = chosen ? dialog->selectedFiles().constFirst() : QString();
    delete dialog.data();
    // On cancel, nothing changes, not even lastDir.
    if (file.isEmpty()) {
        return;
    }
    const QFileInfo info(file);
    // The next file dialog opens in the folder of the file just chosen.
    lastDir = info.absoluteDir();
    flasher->setFilePath(file);
    // The box shows the path as the flasher returns it after setFilePath.
    form->fileInputBox->setText(flasher->getFilePath());
    form->fileSelectedLabel->setText(QStringLiteral("File Selected : ") + info.fileName());
}

// Every keystroke hands the typed path to the flasher. The label shows the text after the last
// slash or backslash, so "C:\fw\new.vantorel" gives "new.vantorel"; text with neither separator is
// shown whole.
void VantorelFirmwareToolWindow::on_fileInputBox_textEdited(const QString& text) {
    flasher->setFilePath(text);
    form->fileSelectedLabel->setText(
        QStringLiteral("File Selected : ") +
        text.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1));
}

void VantorelFirmwareToolWindow::on_deleteProfilesCB_toggled(bool checked) {
    flasher->setOverwriteProfiles(checked);
}

void VantorelFirmwareToolWindow::on_submitButton_clicked() {
    // The match is not anchored: "fw.vantorel" matches, while "fw.vantorelx" does not, because \b
    // needs a non-word character or the end after "vantorel".
    static const QRegularExpression bundleName(QStringLiteral(".*\\.vantorel\\b"));
    if (flasher->getFilePath() == noPath) {
        showInformation(this, QStringLiteral("No File"),
                        QStringLiteral("Please specify a file to flash to the Vantorel."), false);
        return;
    }
    if (!bundleName.match(flasher->getFilePath()).hasMatch()) {
        showInformation(this, QStringLiteral("Wrong File"),
                        QStringLiteral("Please choose a .vantorel file to flash to the Vantorel."),
                        true);
        return;
    }
    // Disabled so that a second run cannot start and Close cannot be pressed while flashing;
    // nothing here enables them again.
    form->submitButton->setEnabled(false);
    form->closeButton->setEnabled(false);
    // The port is read from the list at the moment of submission.
    flasher->setPort(form->comPortsDropdown->currentText());
    try {
        flasher->flash();
    } catch (int code) {
        FlashErrors::printLine(QStringLiteral("Error %1.").arg(code));
        FlashErrors::error10(this);
        exitProgram();
    }
}

void VantorelFirmwareToolWindow::exitProgram() {
    // Put off while a succeeded flash is still ending; carryOutPendingClose calls this again
    // later.
    if (putOffClose(PendingClose::Exit)) {
        return;
    }
    // The saved description replaces device.txt. The old file is removed first because
    // QFile::rename does not overwrite an existing target.
    if (QFile::exists(QStringLiteral("./device_overwrite.txt"))) {
        QFile::remove(QStringLiteral("./device.txt"));
        QFile::rename(QStringLiteral("./device_overwrite.txt"), QStringLiteral("./device.txt"));
    }
    // Emitted before close(), so the closeEvent that close() triggers finds the flag set and does
    // not emit again.
    emitClosing();
    close();
}

void VantorelFirmwareToolWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; the request is noted as Frame.
    if (putOffClose(PendingClose::Frame)) {
        event->ignore();
        return;
    }
    emitClosing();
    QMainWindow::closeEvent(event);
}

bool VantorelFirmwareToolWindow::putOffClose(PendingClose how) {
    // With no flasher, or no succeeded flash still ending, the close goes ahead at once.
    if (!flasher || !flasher->isEndingSuccess()) {
        return false;
    }
    // Exit, once asked for, stays: it also puts a saved device description back.
    if (pendingClose != PendingClose::Exit) {
        // Frame followed by Exit gives Exit; Exit followed by Frame stays Exit.
        pendingClose = how;
    }
    return true;
}

void VantorelFirmwareToolWindow::carryOutPendingClose() {
    const PendingClose how = pendingClose;
    // Cleared before acting, so that if the flasher is still ending, the close is noted again by
    // putOffClose instead of being held over from before.
    pendingClose = PendingClose::None;
    if (how == PendingClose::Exit) {
        exitProgram();
    } else if (how == PendingClose::Frame) {
        close();
    }
}

void VantorelFirmwareToolWindow::emitClosing() {
    if (closingEmitted) {
        return;
    }
    closingEmitted = true;
    emit closing();
}

void VantorelFirmwareToolWindow::helpProgram() {
    // The pieces are joined with 34 spaces into one rich-text string.
    const QString gap(34, QLatin1Char(' '));
    const QStringList items = {
        QStringLiteral("Connect the USB end of the USB->TTL programming cable to your computer, "
                       "and TRS end (1/8\" audio plug) to the programming adapter cable of the "
                       "Vantorel."),
        QStringLiteral("Put the Vantorel in bootloader mode. This is accomplished by leaving the "
                       "Vantorel powered off for 30 seconds, and then pressing and holding the "
                       "lower button when AC power is applied. If bootloader mode if reached "
                       "before powering on the Vantorel, the OLED display screen will be "
                       "completely blank."),
        QStringLiteral("Select the firmware file to upload via the \"Browse...\" button of the "
                       "software tool."),
        QStringLiteral("Select the correct COM port from the drop down list. It will default to "
                       "the highest number COM port available, which is usually correct. If in "
                       "doubt, you can check the windows device manager and expand the \"Ports "
                       "(COM & LPT)\" field to see which COM port number is associated with the "
                       "USB Serial Port."),
        QStringLiteral("With the Vantorel plugged in and in bootloader mode, a firmware file "
                       "selected, and the correct COM port chosen, press the \"Update Firmware\" "
                       "button. The progress bars will show the upload process as the Vantorel "
                       "is erased, repogrammed, and then verified. Do not unplug the Vantorel "
                       "until this process is complete."),
    };
    QStringList pieces;
    pieces << QStringLiteral("<b><font size = \"5\">Vantorel Firmware Tool Basic Usage:</font></b>")
           << QStringLiteral("<font size = \"%1\">").arg(4) << QStringLiteral("<ol>");
    for (int i = 0; i < items.size(); ++i) {
        // Each item after the first gets a <br> before its <li>.
        pieces << (i > 0 ? QStringLiteral("<br>") : QString()) + QStringLiteral("<li>") +
                      items.at(i) + QStringLiteral("</li>");
    }
    pieces << QStringLiteral("</ol>") << QStringLiteral("</font>");

    QPointer<QMessageBox> box = new QMessageBox(this);
    box->setWindowTitle(QStringLiteral("Basic Usage"));
    box->setText(pieces.join(gap));
    // The box's layout is a grid. An expanding spacer 520 pixels wide is added on a new row across
    // all columns to widen the box; any other layout is left unchanged.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
        grid->addItem(new QSpacerItem(520, 0, QSizePolicy::Minimum, QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box->exec();
    delete box.data();
}

void VantorelFirmwareToolWindow::resetVantorelSlotFT(QString port) {
    emit resetVantorelSignalFT(port);
    // The reset request is the last a succeeded flash tells: a close put off until now is
    // carried out once the flasher has finished the run's end.
    if (pendingClose != PendingClose::None) {
        // When no close was put off, the reset request is only forwarded.
        QMetaObject::invokeMethod(this, &VantorelFirmwareToolWindow::carryOutPendingClose,
                                  Qt::QueuedConnection);
    }
}

}  // namespace FirmwareTool
