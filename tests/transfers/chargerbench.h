#pragma once

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "device_link/core/portsource.h"
#include "tests/support/tempworkdir.h"

class QWidget;

namespace TransferTests {

// A working directory set up for uploader runs against simulated chargers: the simulated
// uploader installed as "bootlink.exe", the shipped "device.txt", and a port list file (named
// by VANTOREL_PORTS_FILE) that the uploader finds the chargers in. The suite's port list comes
// from an in-memory port source installed for the bench's lifetime, so a test plugs and
// unplugs ports at will.
class ChargerBench {
public:
    ChargerBench();
    ~ChargerBench();
    ChargerBench(const ChargerBench&) = delete;
    ChargerBench& operator=(const ChargerBench&) = delete;

    bool isValid() const { return ok; }

    // Lists a charger for the uploader (its flash erased until seeded) and plugs its port in.
    void addCharger(const QString& name);
    // A charger on a real pseudo-terminal, started by scripts/simulated-charger.sh and seeded
    // with an Intel HEX image (empty path: erased); listed and plugged in as addCharger does.
    // Called again with the same name, another charger takes the port (a fresh flash).
    bool addScriptCharger(const QString& name, const QString& seedHex);
    // Writes an Intel HEX image into a charger's flash with the uploader's own write command.
    bool seed(const QString& name, const QString& hexPath);
    // Puts a profile image (image byte order) into a charger's profile area, the rest of the
    // area erased, by writing its flash file directly: no uploader run, whatever the area
    // held before.
    bool setProfileArea(const QString& name, const QByteArray& image);

    void plug(const QString& name);
    void unplug(const QString& name);
    InMemoryPortSource& ports() { return portSource; }

    // Queues one fault line per coming run on the charger ("none" for a run without one).
    bool queueFaults(const QString& name, const QStringList& runs);
    // The charger's whole flash and its 2048-byte profile area.
    QByteArray flash(const QString& name) const;
    QByteArray profileArea(const QString& name) const;
    // One line per uploader run: the run's switch (-l, -E, -w) and its port.
    QStringList runs() const;

    TestSupport::TempWorkDir& work() { return dir; }
    QString flashPath(const QString& name) const;

private:
    void writePortsFile();

    TestSupport::TempWorkDir dir;
    QTemporaryDir scriptState;
    InMemoryPortSource portSource;
    PortSource* previousSource = nullptr;
    QStringList listed;             // "name\tdevice path\tflash path" lines
    QStringList scriptChargerDirs;  // state folders of the script's chargers, stopped at the end
    bool ok = false;
};

// A file under tests/transfers/fixtures.
QString fixture(const QString& name);

// Saves a grab of the widget as NAME.png in the folder named by VANTOREL_SHOTS_DIR, when set.
void shot(QWidget* widget, const QString& name);

// While it lives, saves a grab of every message box as it is shown, as NAME-N.png (N from 1),
// when VANTOREL_SHOTS_DIR is set.
class BoxShots : public QObject {
public:
    explicit BoxShots(const QString& name);
    ~BoxShots() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString name;
    int count = 0;
};

// Ids of the uploader runs started below a widget, collected while it lives, so that a test
// can check that each of them has ended. Each process is caught as it is created (however
// short its run), and the processes below the widget are looked at every 5 ms as well.
class UploaderPids : public QObject {
public:
    explicit UploaderPids(QObject* root);
    ~UploaderPids() override;
    QSet<qint64> seen() const { return pids; }
    // True once every run seen has ended and been reaped.
    bool allGone(int timeoutMs = 5000) const;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sample();
    void note(QProcess* process);
    bool isBelowRoot(const QObject* object) const;
    QPointer<QObject> root;
    QSet<qint64> pids;
};

// Waits, running the event loop, until the condition holds or the time is up; then a little
// longer (tailMs), so that reports coming late are seen too.
template <typename Condition>
bool settle(Condition condition, int timeoutMs = 15000, int tailMs = 300) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) {
        QTest::qWait(10);
    }
    const bool held = condition();
    if (tailMs > 0) {
        QTest::qWait(tailMs);
    }
    return held;
}

}  // namespace TransferTests
