/*
 * Sends a fixed byte frame to a named serial port: opens it, via systemPath of its device path,
 * with 8 data bits, no parity, one stop bit and no flow control, writes the frame, pauses and
 * closes. An open failure shows a modal message box with text chosen from the port error and
 * returns false. The pause can be replaced through setPause; when none is set, the calling thread
 * sleeps.
 */
#include "device_link/core/resetframe.h"

#include <QMessageBox>
#include <QSerialPort>
#include <QThread>

#include "device_link/core/portenumerator.h"

namespace UploadDownload {

namespace {
// Starts unset, so send falls back to QThread::msleep until setPause installs one.
ResetFrame::Pause g_pause;

QString openErrorText(QSerialPort::SerialPortError error) {
    // Only device-not-found and permission errors get their own text; every other error gets the
    // generic one.
    switch (error) {
        case QSerialPort::DeviceNotFoundError:
            return QStringLiteral(
                "<strong>Device Not Found error:<strong/><br/><br/>Could not find device "
                "requested!");
        case QSerialPort::PermissionError:
            return QStringLiteral(
                "<strong>Permissions error:</strong><br/><br/>Could not open serial port because "
                "it was in use already!");
        default:
            return QStringLiteral(
                "<strong>Unknown error:</strong><br/><br/>Unknown error occurred when trying to "
                "open the serial port!");
    }
}
}  // namespace

QByteArray ResetFrame::bytes() {
    static const char frame[] = {0x55, 0x55, 0x00, 0x00, 0x00, 0x04};
    // The size comes from sizeof, so all six bytes, zeros included, go into the array.
    return QByteArray(frame, sizeof frame);
}

void ResetFrame::setPause(Pause pause) {
    g_pause = std::move(pause);
}

bool ResetFrame::send(const QString& portName, QWidget* parent) {
    QSerialPort serial;
    serial.setPortName(PortEnumerator::systemPath(PortEnumerator::devicePath(portName)));
    serial.setBaudRate(baudRate, QSerialPort::AllDirections);
    serial.setDataBits(QSerialPort::Data8);
    serial.setParity(QSerialPort::NoParity);
    serial.setStopBits(QSerialPort::OneStop);
    serial.setFlowControl(QSerialPort::NoFlowControl);
    if (!serial.open(QIODevice::ReadWrite)) {
        QMessageBox box(parent);
        box.setWindowTitle(QStringLiteral("Failed Opening Serial Port"));
        box.setIcon(QMessageBox::Information);
        box.setText(openErrorText(serial.error()));
        box.setStandardButtons(QMessageBox::Ok);
        box.setDefaultButton(QMessageBox::Ok);
        box.exec();
        return false;
    }
    serial.write(bytes());
    serial.waitForBytesWritten(writeTimeoutMs);  // the outcome is not judged
    if (g_pause) {
        // Given the same pauseMs the sleep would use.
        g_pause(pauseMs);
    } else {
        QThread::msleep(pauseMs);
    }
    // Closed only after the pause, so the port is held open for that time after the write.
    serial.close();
    return true;
}

}  // namespace UploadDownload
