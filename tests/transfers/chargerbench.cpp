/*
 * Builds a bench of simulated chargers for transfer tests. It sets up a temporary folder with a
 * copied uploader and device file, a ports list that the uploader finds through an environment
 * variable, and a port source swapped into PortEnumerator so that the application sees devices
 * plugged in. A charger is either a bare flash file or one started by the simulated-charger
 * script, and its flash image lives at the path listed for it; the bench patches those images and
 * reads the call log. BoxShots saves a picture of each message box shown, and UploaderPids
 * collects the pids of QProcess objects below a root so a test can wait until they are gone.
 */
#include "tests/transfers/chargerbench.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <QWidget>

#include "device_link/core/portenumerator.h"
#include "tests/support/arearecords.h"
#include "tests/support/processes.h"
#include "tests/support/screenshots.h"

namespace TransferTests {

ChargerBench::ChargerBench() {
    // ok is false when either folder is invalid or a copy fails, but the rest of the set-up still
    // runs, so the destructor's undo applies in every case.
    ok = dir.isValid() && scriptState.isValid() &&
         QFile::copy(QStringLiteral(BOOTLINK_SIM), dir.filePath("bootlink.exe")) &&
         QFile::copy(TestSupport::sourcePath("resources/device/device.txt"),
                     dir.filePath("device.txt"));
    // An empty list still writes one newline, so the ports file exists from the start.
    writePortsFile();
    qputenv("VANTOREL_PORTS_FILE", dir.filePath("ports.txt").toLocal8Bit());
    qputenv("VANTOREL_SIM_CALL_LOG", dir.filePath("calls.log").toLocal8Bit());
    // Cleared so that no simulated fault applies until a test sets one.
    qunsetenv("VANTOREL_SIM_FAULT");
    // setSource returns the source that was in place before; the destructor puts it back.
    previousSource = PortEnumerator::setSource(&portSource);
}

ChargerBench::~ChargerBench() {
    for (const QString& state : scriptChargerDirs) {
        // Every charger started by the script is stopped, one call per folder, before the port
        // source and environment are reset.
        TestSupport::chargerScript({"stop", "--dir", state});
    }
    PortEnumerator::setSource(previousSource);
    qunsetenv("VANTOREL_PORTS_FILE");
    qunsetenv("VANTOREL_SIM_CALL_LOG");
    qunsetenv("VANTOREL_SIM_FAULT");
}

void ChargerBench::writePortsFile() {
    // Each listed line has three tab-separated fields: the name, a system path (empty for plain
    // chargers) and the flash path.
    dir.writeFile("ports.txt", (listed.join('\n') + '\n').toUtf8());
}

QString ChargerBench::flashPath(const QString& name) const {
    // The first line with this name gives its third field. A name never listed falls back to
    // NAME.flash in the bench folder, the same path addCharger would list.
    for (const QString& line : listed) {
        const QStringList fields = line.split('\t');
        if (fields.value(0) == name) {
            return fields.value(2);
        }
    }
    return dir.filePath(name + ".flash");
}

void ChargerBench::addCharger(const QString& name) {
    // For example, "COM3" becomes "COM3", an empty system path, and <bench>/COM3.flash.
    listed << name + "\t\t" + dir.filePath(name + ".flash");
    writePortsFile();
    plug(name);
}

bool ChargerBench::addScriptCharger(const QString& name, const QString& seedHex) {
    const QString state = scriptState.filePath(name);
    // An empty seed is passed as "none". A non-zero exit, or -1 on a timeout, returns false before
    // anything is listed.
    if (TestSupport::chargerScript({"start", "--dir", state, "--name", name, "--uploader",
                                    QStringLiteral(BOOTLINK_SIM), "--fresh", "--seed",
                                    seedHex.isEmpty() ? QStringLiteral("none") : seedHex}) != 0) {
        return false;
    }
    // Each state folder is recorded once, so the destructor stops it once.
    if (!scriptChargerDirs.contains(state)) {
        scriptChargerDirs << state;
    }
    // Started again under the same name: another charger on that port.
    for (int i = listed.size() - 1; i >= 0; --i) {
        if (listed.at(i).section('\t', 0, 0) == name) {
            listed.removeAt(i);
        }
    }
    // The script lists its one port in its own folder; the bench's list holds them all.
    listed << name + '\t' + state + '/' + name + '\t' + state + '/' + name + ".flash";
    writePortsFile();
    plug(name);
    // Only script chargers give the port source a system path; plain ones have none.
    portSource.setSystemPath(name, state + '/' + name);
    // Success also needs the port entry and the flash file to be present in the script's folder
    // after the start.
    return QFileInfo(state + '/' + name).exists() &&
           QFileInfo(state + '/' + name + ".flash").isFile();
}

bool ChargerBench::seed(const QString& name, const QString& hexPath) {
    // Any old seed.hex is removed first because QFile::copy does not overwrite an existing file.
    // It is removed again afterwards, whatever the outcome.
    QFile::remove(dir.filePath("seed.hex"));
    if (!QFile::copy(hexPath, dir.filePath("seed.hex"))) {
        return false;
    }
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Seeding sends its call log to /dev/null and runs without an environment fault, so it adds
    // nothing to runs().
    env.insert("VANTOREL_SIM_CALL_LOG", "/dev/null");
    env.remove("VANTOREL_SIM_FAULT");
    p.setProcessEnvironment(env);
    // The uploader runs from the bench folder, so the relative name seed.hex resolves there.
    p.start(dir.filePath("bootlink.exe"), {"-s", "\\\\.\\" + name, "-h", "-V", "-w", "seed.hex"});
    const bool done =
        p.waitForFinished(15000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    QFile::remove(dir.filePath("seed.hex"));
    return done;
}

bool ChargerBench::setProfileArea(const QString& name, const QByteArray& image) {
    if (!QFileInfo(flashPath(name)).isFile()) {
        // The uploader makes the flash file of a new charger, erased, at its first run. The
        // first one made is kept: later chargers start from a copy of it, without a run.
        static QByteArray erasedFlash;
        // The copy is static, so it is shared by every bench in the process. If the first run left
        // an empty flash, the next call seeds again.
        if (erasedFlash.isEmpty()) {
            if (!dir.writeFile("erased.hex", ":00000001FF\n") ||
                !seed(name, dir.filePath("erased.hex"))) {
                return false;
            }
            erasedFlash = flash(name);
        } else if (!TestSupport::writeAll(flashPath(name), erasedFlash)) {
            return false;
        }
    }
    QByteArray memory = flash(name);
    // Byte offset of the profile area. profileArea() reads at the same offset, so the two must
    // change together.
    const int at = 2 * 0x9C00;
    // Nothing is written when the image is larger than the area or the flash is too short to hold
    // the area at that offset.
    if (image.size() > TestSupport::kProfileAreaBytes ||
        memory.size() < at + TestSupport::kProfileAreaBytes) {
        return false;
    }
    memory.replace(at, TestSupport::kProfileAreaBytes,
                   TestSupport::flashOrder(image, TestSupport::kProfileAreaBytes));
    return TestSupport::writeAll(flashPath(name), memory);
}

void ChargerBench::plug(const QString& name) {
    PortSource::Device device;
    device.portName = name;
    device.friendlyName = "Simulated Vantorel charger (" + name + ")";
    device.enumeratorName = "USB";
    device.hardwareId = "USB\\VID_0403&PID_6001";
    // The old entry is removed first, so plugging a name that is already plugged replaces it
    // instead of adding a second one.
    portSource.removeDevice(name);
    portSource.addDevice(device);
}

void ChargerBench::unplug(const QString& name) {
    portSource.removeDevice(name);
}

bool ChargerBench::queueFaults(const QString& name, const QStringList& runs) {
    // The faults go beside the flash file as NAME.flash.faults, one line per run, with a trailing
    // newline.
    return TestSupport::writeAll(flashPath(name) + ".faults", (runs.join('\n') + '\n').toUtf8());
}

QByteArray ChargerBench::flash(const QString& name) const {
    return TestSupport::readAll(flashPath(name));
}

QByteArray ChargerBench::profileArea(const QString& name) const {
    // mid returns fewer bytes, or none, when the flash is shorter than the area or the file is
    // missing.
    return flash(name).mid(2 * 0x9C00, TestSupport::kProfileAreaBytes);
}

QStringList ChargerBench::runs() const {
    QStringList out;
    // Call-log lines are tab-separated. Fields 5 and 2 are joined by a space, and a line with
    // fewer fields gives empty parts.
    const QStringList lines =
        QString::fromUtf8(dir.readFile("calls.log")).split('\n', Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList fields = line.split('\t');
        out << fields.value(5) + ' ' + fields.value(2);
    }
    return out;
}

QString fixture(const QString& name) {
    return TestSupport::sourcePath("tests/transfers/fixtures/" + name);
}

void shot(QWidget* widget, const QString& name) {
    TestSupport::saveShot(widget, name);
}

BoxShots::BoxShots(const QString& name) : name(name) {
    // Installed on qApp, so the filter sees the events of every object in the application.
    qApp->installEventFilter(this);
}

BoxShots::~BoxShots() {
    qApp->removeEventFilter(this);
}

bool BoxShots::eventFilter(QObject* watched, QEvent* event) {
    // Once shown: a message box takes its final size while it handles its show event, after
    // the filters have seen it.
    if (event->type() == QEvent::ShowToParent) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            // Pictures are numbered in order of showing: name "delete" gives "delete-1", then
            // "delete-2".
            shot(box, name + '-' + QString::number(++count));
        }
    }
    return false;
}

UploaderPids::UploaderPids(QObject* root) : root(root) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &UploaderPids::sample);
    // The timer is parented to this object, so it stops with it. A 5 ms period also catches
    // processes that start and end between other events.
    timer->start(5);
    qApp->installEventFilter(this);
}

UploaderPids::~UploaderPids() {
    qApp->removeEventFilter(this);
}

bool UploaderPids::eventFilter(QObject* watched, QEvent* event) {
    // ChildAdded arrives at the parent, so the ancestry check runs on watched, not on the child.
    if (event->type() == QEvent::ChildAdded && isBelowRoot(watched)) {
        // The child is still being made: look at it once its maker has started it.
        QPointer<QObject> child = static_cast<QChildEvent*>(event)->child();
        // The look is queued until control returns to the event loop. The QPointer makes a child
        // deleted in the meantime come out as null.
        QMetaObject::invokeMethod(
            this,
            [this, child]() {
                if (auto* process = qobject_cast<QProcess*>(child.data())) {
                    note(process);
                    // A process that has not started yet has no pid, so its pid is noted again
                    // once it has started.
                    connect(process, &QProcess::started, this,
                            [this, process]() { note(process); });
                }
            },
            Qt::QueuedConnection);
    }
    return false;
}

bool UploaderPids::isBelowRoot(const QObject* object) const {
    for (const QObject* o = object; o != nullptr; o = o->parent()) {
        if (o == root) {
            return true;
        }
    }
    return false;
}

void UploaderPids::note(QProcess* process) {
    // processId() is 0 while no process is running, so only real pids are kept.
    if (process->processId() > 0) {
        pids.insert(process->processId());
    }
}

void UploaderPids::sample() {
    // Runs that were ended move away from their window until they are reaped.
    QList<QProcess*> processes = qApp->findChildren<QProcess*>();
    if (root) {
        // Processes found under qApp and under root are sampled together; any that are not running
        // are skipped.
        processes += root->findChildren<QProcess*>();
    }
    for (QProcess* p : processes) {
        if (p->state() != QProcess::NotRunning) {
            note(p);
        }
    }
}

// Polls every 10 ms with qWait, which runs pending events between checks. It returns true as soon
// as every pid is gone (at once when there are none) and false once timeoutMs has passed.
bool UploaderPids::allGone(int timeoutMs) const {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool gone = true;
        for (const qint64 pid : pids) {
            if (!TestSupport::processGone(pid)) {
                gone = false;
            }
        }
        if (gone) {
            return true;
        }
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        QTest::qWait(10);
    }
}

}  // namespace TransferTests
