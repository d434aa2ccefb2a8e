#pragma once

#include <QString>

class QWidget;
class Ui_VantorelFirmwareToolWindow;

// The firmware flasher's numbered error boxes. Each writes its tag ("Error1", ...) to
// standard output, sets the tool window's widgets that show the failed step, shows its modal
// box on the parent window and, where the failure leaves the window usable for another try,
// enables "Update Firmware" and "Close" afterwards. Each returns the box's result.
//
// The parent window may go while a box is open (it is closed from elsewhere); the box and
// the widgets are then left alone.
namespace FlashErrors {

// "Bootloader Version is" ... "Timeout" while erasing.
int error1(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);
// "failed to find input file" while erasing or loading.
int error2(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);
// "Could not find device.txt file" while erasing.
int error3(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);
// "Can not open comport" while erasing.
int error4(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);
// "verify fail" while verifying.
int error5(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);
// The watchdog ended a run that showed no progress; names the run's log file.
int error9(const QString& logFileName, QWidget* parent);
// An error code escaped the start of a flash.
int error10(QWidget* parent);
// "no stx char" while erasing.
int error13(Ui_VantorelFirmwareToolWindow* form, QWidget* parent);

// The text of box Error9 (rich text).
QString error9Text(const QString& logFileName);

// Writes a line to standard output (the flasher's state lines and error tags).
void printLine(const QString& line);

}  // namespace FlashErrors
