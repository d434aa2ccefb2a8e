/*
 * Implements the numbered flash error reports. Each public function prints its tag through
 * printLine, puts the tool window's progress bars and step marks into the state of the failed
 * step, and then shows a modal box. Two helpers carry this out: eraseFailed resets the erase bar,
 * and boxThenEnableButtons wraps showBox and enables the window's two buttons once the box
 * returns. error9 and error10 take no form, touch no widget and only show a box. Every function
 * returns the value QMessageBox::exec gave.
 */
#include "firmware/flasherrors.h"

#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <cstdio>

#include "ui_vantorelfirmwaretoolwindow.h"

namespace FlashErrors {

namespace {

const QString checkMark = QStringLiteral("\u221A");
const QString failMark = QStringLiteral("!");

// Shows a modal box owned by parent. Built on the heap: when the parent goes while the box is
// open, the box goes with it instead of being destroyed twice.
int showBox(QWidget* parent, const QString& title, const QString& text,
            QMessageBox::Icon icon = QMessageBox::NoIcon, Qt::TextFormat format = Qt::AutoText) {
    QPointer<QMessageBox> box = new QMessageBox(parent);
    box->setWindowTitle(title);
    box->setTextFormat(format);
    box->setText(text);
    box->setIcon(icon);
    box->setStandardButtons(QMessageBox::Ok);
    box->setDefaultButton(QMessageBox::Ok);
    const int result = box->exec();
    // If the parent deleted the box during exec(), the QPointer reads null here, and deleting a
    // null pointer does nothing.
    delete box.data();
    return result;
}

// The erase bar stops its busy indicator and shows nothing done.
void eraseFailed(Ui_VantorelFirmwareToolWindow* form) {
    // Setting the range to 0..100 replaces whatever range the bar had, so the value 0 reads as an
    // empty bar.
    form->eraseFlashPB->setMaximum(100);
    form->eraseFlashPB->setValue(0);
}

// After the box the window is ready for another try, or to be closed.
int boxThenEnableButtons(Ui_VantorelFirmwareToolWindow* form, QWidget* parent,
                         const QString& title, const QString& text,
                         QMessageBox::Icon icon = QMessageBox::NoIcon) {
    // The buttons are held in QPointers because showBox runs a nested event loop. If the window
    // and its buttons are deleted in the meantime, the pointers turn null and the buttons are left
    // alone.
    QPointer<QPushButton> submit = form->submitButton;
    QPointer<QPushButton> close = form->closeButton;
    const int result = showBox(parent, title, text, icon);
    if (submit) {
        submit->setEnabled(true);
    }
    if (close) {
        close->setEnabled(true);
    }
    return result;
}

}  // namespace

// The line is converted with the local 8-bit encoding and standard output is flushed after each
// one, so a reader of the output sees every tag as soon as it is written rather than when the
// buffer fills.
void printLine(const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

int error1(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error1"));
    // The failure happened during erasing, so only the erase bar is reset; the load and verify
    // widgets keep their state.
    eraseFailed(form);
    return boxThenEnableButtons(
        form, parent, QStringLiteral("Flashing Error!"),
        QStringLiteral("Incorrect COM port or Vantorel is not in Bootloader"));
}

int error2(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error2"));
    // Unlike the other erase failures, this one shows the erase step as complete, with a full bar
    // and a visible mark, and gives the load step an empty bar and the fail mark, which places the
    // failure at loading.
    form->eraseFlashPB->setMaximum(100);
    form->eraseFlashPB->setValue(100);
    form->eraseFlashCM->setVisible(true);
    form->loadFilePB->setMaximum(100);
    form->loadFilePB->setValue(0);
    form->loadFileCM->setText(failMark);
    form->loadFileCM->setVisible(true);
    return boxThenEnableButtons(form, parent, QStringLiteral("Flashing Error"),
                               QStringLiteral("Firmware file not found!"), QMessageBox::Critical);
}

int error3(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error3"));
    eraseFailed(form);
    return boxThenEnableButtons(
        form, parent, QStringLiteral("Flashing Error!"),
        QStringLiteral("\"device.txt\" not found! Please reinstall the program."));
}

int error4(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error4"));
    eraseFailed(form);
    return boxThenEnableButtons(
        form, parent, QStringLiteral("Flashing Error!"),
        QStringLiteral("Cannot open COM port. Please try selecting a different one."));
}

int error5(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error5"));
    // Only the verify mark changes; the progress bars keep whatever the earlier steps left.
    form->verifyCM->setText(failMark);
    form->verifyCM->setVisible(true);
    return boxThenEnableButtons(
        form, parent, QStringLiteral("Flashing Error!"),
        QStringLiteral("Verification Failed. The firmware file could be corrupted."));
}

QString error9Text(const QString& logFileName) {
    // The log file name is HTML-escaped because the box renders this text as rich text; a name
    // containing '<', for example, would otherwise be read as the start of a tag.
    return QStringLiteral(
               "Please make sure you selected a valid Vantorel firmware file, the correct COM "
               "port, <br>and it is in bootloader mode.<br><br>") +
           QString(19, QLatin1Char(' ')) + QStringLiteral("The log file \"logs/") +
           logFileName.toHtmlEscaped() + QStringLiteral("\"<br>will contain more information");
}

int error9(const QString& logFileName, QWidget* parent) {
    printLine(QStringLiteral("Error9"));
    // Qt::RichText is passed so that the <br> breaks in error9Text take effect; no widget is reset
    // and no button is enabled.
    return showBox(parent, QStringLiteral("Unknown Error!"), error9Text(logFileName),
                   QMessageBox::NoIcon, Qt::RichText);
}

int error10(QWidget* parent) {
    printLine(QStringLiteral("Error10"));
    // Uses the default icon and text format, and leaves every widget and button as it was.
    return showBox(parent, QStringLiteral("Error!"),
                   QStringLiteral("An Exception occured while flashing!"));
}

int error13(Ui_VantorelFirmwareToolWindow* form, QWidget* parent) {
    printLine(QStringLiteral("Error13"));
    // Handled like the other erase-stage failures: the erase bar is emptied and the buttons are
    // enabled after the box.
    eraseFailed(form);
    return boxThenEnableButtons(form, parent, QStringLiteral("Flashing Error!"),
                               QStringLiteral("\"no stx char!\" - Known bug. Please try again."));
}

}  // namespace FlashErrors
