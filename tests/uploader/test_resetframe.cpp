// The reset frame over a pseudo-terminal: the bytes and line settings the other end sees,
// the pause, and the box for each kind of open failure.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include "device_link/core/portenumerator.h"
#include "device_link/core/portsource.h"
#include "device_link/core/resetframe.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"

using UploadDownload::ResetFrame;

namespace {
// Everything the master side of the pseudo-terminal has to read within the time limit.
QByteArray drain(int fd, int timeoutMs) {
    QByteArray got;
    char buf[64];
    pollfd p{fd, POLLIN, 0};
    // The first wait is the caller's limit, after which each further chunk gets only 50 ms, so
    // drain(master, 2000) returns about 50 ms after the last byte instead of waiting the full 2 s.
    while (::poll(&p, 1, timeoutMs) > 0 && (p.revents & POLLIN)) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A read of 0 or an error ends the loop with whatever was gathered so far.
        if (n <= 0) {
            break;
        }
        got.append(buf, static_cast<int>(n));
        timeoutMs = 50;
    }
    return got;
}
// Records the device paths the reset frame asks the source to map.
class RecordingSource : public InMemoryPortSource {
public:
    // This is mutable because systemPath is const; each call appends, so a test clears it before
    // the send it checks.
    mutable QStringList asked;
    QString systemPath(const QString& devicePath) const override {
        asked << devicePath;
        return InMemoryPortSource::systemPath(devicePath);
    }
};
}  // namespace

class ResetFrameTest : public QObject {
    Q_OBJECT
    RecordingSource source;
    // Both stay -1 until init opens a fresh pseudo-terminal pair; init and cleanup run around
    // every test function.
    int master = -1;
    int slave = -1;
    QString slavePath;

private slots:
    void init() {
        char name[128];
        QCOMPARE(::openpty(&master, &slave, name, nullptr, nullptr), 0);
        slavePath = QString::fromLocal8Bit(name);
        // COM5 is mapped to the slave end, so whatever send writes to COM5 can be read back from
        // master.
        source.setSystemPath("COM5", slavePath);
        PortEnumerator::setSource(&source);
    }
    void cleanup() {
        // An empty pause is set so that realPauseWithoutSeam, which installs none, really waits,
        // and no lambda capturing a finished test's locals stays installed.
        ResetFrame::setPause({});
        PortEnumerator::setSource(nullptr);
        ::close(master);
        ::close(slave);
    }

    void frameBytes() { QCOMPARE(ResetFrame::bytes(), QByteArray::fromHex("555500000004")); }

    void sendsTheFrameWithItsLineSettings() {
        TestSupport::ModalBoxRecorder boxes;
        QList<int> pauses;
        QByteArray seen;
        termios line{};
        // The pause runs while the port is still open, so the slave's termios still shows the
        // settings the frame went out with, and the frame is waiting on master.
        ResetFrame::setPause([&](int ms) {
            pauses << ms;
            // While the port is still open: what reached the other end, and the settings.
            seen = drain(master, 2000);
            QCOMPARE(::tcgetattr(slave, &line), 0);
        });
        source.asked.clear();
        QVERIFY(ResetFrame::send("COM5", nullptr));
        // The source is asked for the Windows device path, not the bare name COM5.
        QCOMPARE(source.asked, QStringList{"\\\\.\\COM5"});  // "\\.\" + the port name
        QCOMPARE(pauses, QList<int>{2250});
        QCOMPARE(seen, QByteArray::fromHex("555500000004"));
        QCOMPARE(cfgetospeed(&line), speed_t(B38400));
        QCOMPARE(cfgetispeed(&line), speed_t(B38400));
        // Together with the next checks, the line is 8 data bits, no parity, one stop bit, and
        // neither hardware nor software flow control.
        QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
        QCOMPARE(line.c_cflag & PARENB, tcflag_t(0));
        QCOMPARE(line.c_cflag & CSTOPB, tcflag_t(0));
        QCOMPARE(line.c_cflag & CRTSCTS, tcflag_t(0));
        QCOMPARE(line.c_iflag & (IXON | IXOFF), tcflag_t(0));
        QCOMPARE(line.c_oflag & OPOST, tcflag_t(0));  // the bytes go out unchanged
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // Nothing more came, and the port was closed: it opens again.
        QCOMPARE(drain(master, 100), QByteArray());
        // A second open of the same path succeeds only once send has let go of it; the busy row of
        // openFailureBoxes shows that a port held open blocks another open.
        QSerialPort again(slavePath);
        QVERIFY(again.open(QIODevice::ReadWrite));
    }

    void realPauseWithoutSeam() {
        QElapsedTimer clock;
        clock.start();
        QVERIFY(ResetFrame::send("COM5", nullptr));
        // The bound sits 50 ms under the 2250 ms pause that the seamed test sees requested.
        QVERIFY(clock.elapsed() >= 2200);
        // The frame stays buffered on master after send returns, so it is drained afterwards.
        QCOMPARE(drain(master, 500), QByteArray::fromHex("555500000004"));
    }

    void openFailureBoxes_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("device not found")
            << "missing"
            << "<strong>Device Not Found error:<strong/><br/><br/>Could not find device "
               "requested!";
        // With no source set, COM5 maps to nothing usable, and the box is the same as for a
        // missing path.
        QTest::newRow("no port source: the Windows path does not exist here")
            << "unmapped"
            << "<strong>Device Not Found error:<strong/><br/><br/>Could not find device "
               "requested!";
        QTest::newRow("in use") << "busy"
                                << "<strong>Permissions error:</strong><br/><br/>Could not open "
                                   "serial port because it was in use already!";
        QTest::newRow("not a serial port")
            << "notatty"
            << "<strong>Unknown error:</strong><br/><br/>Unknown error occurred when trying to "
               "open the serial port!";
    }
    void openFailureBoxes() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QSerialPort holder;
        if (kind == "missing") {
            // Each kind sets up one failure: missing points COM5 into an empty temporary
            // directory, busy keeps the slave open in holder until the test ends, and the last
            // kind maps COM5 to an empty ordinary file.
            source.setSystemPath("COM5", dir.filePath("no-such-port"));
        } else if (kind == "unmapped") {
            PortEnumerator::setSource(nullptr);
        } else if (kind == "busy") {
            holder.setPortName(slavePath);
            QVERIFY(holder.open(QIODevice::ReadWrite));
        } else {
            QFile plain(dir.filePath("plain"));
            QVERIFY(plain.open(QIODevice::WriteOnly));
            plain.close();
            source.setSystemPath("COM5", plain.fileName());
        }
        bool paused = false;
        ResetFrame::setPause([&](int) { paused = true; });
        QWidget parent;
        TestSupport::ModalBoxRecorder boxes;
        // Ok is queued so that the modal box gets an answer and send can return false.
        boxes.answer(QMessageBox::Ok);
        QVERIFY(!ResetFrame::send("COM5", &parent));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().first();
        QCOMPARE(box.title, QString("Failed Opening Serial Port"));
        QCOMPARE(box.text, text);
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.standardButtons, QList<QMessageBox::StandardButton>{QMessageBox::Ok});
        QCOMPARE(box.defaultStandardButton, QMessageBox::Ok);
        // An open failure is reported before any pause, so the pause lambda stays unused and no
        // bytes reach master.
        QVERIFY(!paused);
        QCOMPARE(drain(master, 100), QByteArray());  // the frame was not sent
    }
};

VANTOREL_TEST_MAIN(ResetFrameTest)
#include "test_resetframe.moc"
