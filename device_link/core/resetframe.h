#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

class QWidget;

namespace UploadDownload {

// The six-byte reset frame, the only bytes the suite itself sends to the charger.
class ResetFrame {
public:
    // 0x55 0x55 0x00 0x00 0x00 0x04.
    static QByteArray bytes();

    // Sends the frame to the port (the bare name, such as COM3; it is opened as "\\.\" + name)
    // at 38400 baud, 8 data bits, no parity, one stop bit, no flow control; waits up to
    // 20000 ms for the bytes to be written, pauses 2250 ms and closes the port. Blocks the
    // calling (GUI) thread throughout. When the port cannot be opened, a modal box on `parent`
    // names the error kind and false is returned; nothing else is reported.
    static bool send(const QString& portName, QWidget* parent);

    // The pause after the frame; tests replace it so that they need not wait. The function
    // gets the pause in milliseconds and runs while the port is still open. An empty
    // function restores the real pause.
    using Pause = std::function<void(int milliseconds)>;
    static void setPause(Pause pause);

    static constexpr int baudRate = 38400;
    static constexpr int writeTimeoutMs = 20000;
    static constexpr int pauseMs = 2250;
};

}  // namespace UploadDownload
