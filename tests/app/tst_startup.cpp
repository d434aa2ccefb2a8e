// The start-up end to end: the suite's entry function runs as a child process (offscreen,
// a temporary start directory, temporary HOME and XDG folders, automatic updates off, a time
// limit) and is judged by what it prints and what it leaves on disk. The firmware tool alone
// ("-f") also runs in a virtual X server of its own, driven as a user drives it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/processes.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

#include <QElapsedTimer>
#include <QStandardPaths>
#include <csignal>

#ifdef VANTOREL_HAVE_X11
#include <X11/Xlib.h>
#include <X11/keysym.h>
#endif

using TestSupport::processGone;

namespace {

const QStringList selfCheckLines = {"Running WriteToHEX tests", "Running HEXBufferTests",
                                    "Running HexUtility tests", "Running VersionString tests"};
const QString suiteFolder = QStringLiteral("Vantorel_Suite_Files");
const QString installationError = QStringLiteral("Installation Error");

QString src(const QString& relative) {
    return TestSupport::sourcePath(relative);
}

// The shipped bundle's members, in member order, with the files they come from.
QList<QPair<QString, QString>> shippedMembers() {
    return {
        {"device_overwrite_profiles.txt", src("resources/device/device_overwrite_profiles.txt")},
        {"setting_tooltips.txt", src("resources/definitions/setting_tooltips.txt")},
        {"device_keep_profiles.txt", src("resources/device/device_keep_profiles.txt")},
        {"24V_rev7.vx", src("resources/definitions/24V_rev7.vx")},
        {"48V_FSv1.vx", src("resources/definitions/48V_FSv1.vx")},
        {"48V_FSv2.vx", src("resources/definitions/48V_FSv2.vx")},
        {"72V_rev7.vx", src("resources/definitions/72V_rev7.vx")},
        {"master.vx", src("resources/definitions/master.vx")},
        {"vantorel_firmware_1.039.hex", src("resources/bundle/vantorel_firmware_1.039.hex")},
        {"checksums", src("resources/bundle/checksums")}};
}

// A bundle file written out by hand in the bundle format: the fact block, then each member
// between its header line and its end line.
QByteArray bundleText(const QString& version, const QList<QPair<QString, QByteArray>>& members) {
    QByteArray out =
        "...\nVERSION = " + version.toLatin1() + "\nMIN_SOFTWARE_VERSION_REQUIRED = 1.100\n...\n\n";
    for (const auto& m : members) {
        out += "////// " + m.first.toLatin1() + " //////\n";
        out += m.second;
        if (!m.second.endsWith('\n')) {
            out += '\n';
        }
        out += "\\\\\\\\\\\\ END FILE \\\\\\\\\\\\\n\n";
    }
    return out;
}

// An overwrite description that differs from the shipped one in its last character.
QByteArray newerOverwriteDescription() {
    QByteArray line = TestSupport::readAll(src("resources/device/device_overwrite_profiles.txt"));
    const int last = line.lastIndexOf('0');
    line[last] = '1';
    return line;
}

QList<QPair<QString, QByteArray>> newerMembers(const QString& without) {
    QList<QPair<QString, QByteArray>> members;
    for (const auto& m : shippedMembers()) {
        if (m.first == without) {
            continue;
        }
        QByteArray bytes = TestSupport::readAll(m.second);
        if (m.first == "device_overwrite_profiles.txt") {
            bytes = newerOverwriteDescription();
        }
        members << qMakePair(m.first, bytes);
    }
    return members;
}

struct Run {
    int exitCode = -1;
    QProcess::ExitStatus status = QProcess::CrashExit;
    bool finished = false;
    QStringList lines;  // standard output
    QString errors;     // standard error
    QStringList boxes;  // "title\ttext"
    QMap<QString, QString> facts;
    bool shown = false;

    QString describe() const {
        return QStringLiteral("exit %1, finished %2\nstdout:\n%3\nstderr:\n%4")
            .arg(exitCode)
            .arg(finished)
            .arg(lines.join('\n'), errors);
    }
};

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool sameBytes(const QString& a, const QString& b) {
    const QByteArray x = TestSupport::readAll(a);
    return !x.isEmpty() && x == TestSupport::readAll(b);
}

// One start of the suite with its own home and start directory.
class Sandbox {
public:
    Sandbox() {
        QDir root(dir.path());
        root.mkpath("home/.local/share");
        root.mkpath("home/.config");
        root.mkpath("home/.cache");
        root.mkpath("runtime");
        QFile::setPermissions(root.filePath("runtime"), QFileDevice::ReadOwner |
                                                            QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner);
        root.mkpath("start");
    }

    QString path(const QString& relative = QString()) const {
        return relative.isEmpty() ? dir.path() : QDir(dir.path()).filePath(relative);
    }
    QString start(const QString& relative = QString()) const {
        return path(relative.isEmpty() ? QStringLiteral("start") : "start/" + relative);
    }
    QString work(const QString& relative = QString()) const {
        return start(relative.isEmpty() ? suiteFolder : suiteFolder + "/" + relative);
    }
    QString dataHome() const { return path("home/.local/share"); }

    // Automatic update checks off, in the given working directory.
    void writeConfig(const QString& workDir) const {
        writeFile(workDir + "/config.txt",
                  "# written by the start-up test\nautomatic_updates false\n");
    }

    Run run(const QString& program = QStringLiteral(VANTOREL_SUITE_PROBE), int timeoutMs = 60000,
            const QStringList& arguments = QStringList()) const {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", path("home"));
        env.insert("XDG_DATA_HOME", path("home/.local/share"));
        env.insert("XDG_CONFIG_HOME", path("home/.config"));
        env.insert("XDG_CACHE_HOME", path("home/.cache"));
        env.insert("XDG_RUNTIME_DIR", path("runtime"));
        env.remove("DISPLAY");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(start());
        p.start(program, arguments);
        Run r;
        if (!p.waitForStarted(10000)) {
            r.errors = p.errorString();
            return r;
        }
        r.finished = p.waitForFinished(timeoutMs);
        if (!r.finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        r.exitCode = p.exitCode();
        r.status = p.exitStatus();
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        r.errors = QString::fromUtf8(p.readAllStandardError());
        r.lines = out.split('\n', Qt::SkipEmptyParts);
        for (const QString& line : r.lines) {
            if (line.startsWith("PROBE box\t")) {
                r.boxes << line.mid(10).replace("\\n", "\n");
            } else if (line.startsWith("PROBE shown")) {
                r.shown = true;
            } else if (line.startsWith("PROBE ")) {
                const int eq = line.indexOf('=');
                if (eq > 0) {
                    r.facts.insert(line.mid(6, eq - 6), line.mid(eq + 1));
                }
            }
        }
        return r;
    }

private:
    QTemporaryDir dir;
};

QString canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

// The children of a process this test started, from its own entry in /proc.
QList<qint64> childrenOf(qint64 pid) {
    QList<qint64> children;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& thread : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(task + "/" + thread + "/children");
        if (file.open(QIODevice::ReadOnly)) {
            for (const QByteArray& id : file.readAll().split(' ')) {
                if (id.trimmed().toLongLong() > 0) {
                    children << id.trimmed().toLongLong();
                }
            }
        }
    }
    return children;
}

QByteArray commandLineOf(qint64 pid) {
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    return file.open(QIODevice::ReadOnly) ? file.readAll().replace('\0', ' ') : QByteArray();
}

#ifdef VANTOREL_HAVE_X11
XErrorHandler defaultXErrorHandler = nullptr;

// A key or click that ends the program takes its window away before the rest of that input
// (the key's release, say) has been sent; the server's BadWindow for it is no failure. Every
// other error goes to Xlib's own handler, which ends the test.
int ignoreGoneWindows(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow) {
        return 0;
    }
    return defaultXErrorHandler ? defaultXErrorHandler(display, error) : 0;
}

// A virtual X server of this test's own (its display number chosen by the server) and a
// client that finds a window by its title and sends it what a user and a window manager
// would: clicks, keys and the window manager's close request.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty()) {
            return;
        }
        xvfb.start(server, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!xvfb.waitForStarted(10000)) {
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (!xvfb.canReadLine() && clock.elapsed() < 15000 &&
               xvfb.state() == QProcess::Running) {
            xvfb.waitForReadyRead(200);
        }
        const QByteArray number = xvfb.readLine().trimmed();
        if (number.isEmpty()) {
            return;
        }
        name = ":" + number;
        display = XOpenDisplay(name.constData());
        XErrorHandler previous = XSetErrorHandler(ignoreGoneWindows);
        if (previous != ignoreGoneWindows) {
            defaultXErrorHandler = previous;
        }
    }
    ~VirtualDisplay() {
        if (display) {
            XCloseDisplay(display);
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(5000)) {
                xvfb.kill();
                xvfb.waitForFinished(5000);
            }
        }
    }
    bool isValid() const { return display != nullptr; }
    QString displayName() const { return QString::fromLatin1(name); }

    // The shown window of that title, waiting for it up to the timeout; 0 when none came.
    Window waitForWindow(const char* title, int timeoutMs = 30000) {
        QElapsedTimer clock;
        clock.start();
        Window found = 0;
        while ((found = find(XDefaultRootWindow(display), title)) == 0 &&
               clock.elapsed() < timeoutMs) {
            QTest::qWait(50);
        }
        return found;
    }
    void click(Window window, int x, int y) {
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e{};
            e.xbutton.type = type;
            e.xbutton.window = window;
            e.xbutton.root = XDefaultRootWindow(display);
            e.xbutton.x = x;
            e.xbutton.y = y;
            Window child = 0;
            XTranslateCoordinates(display, window, e.xbutton.root, x, y, &e.xbutton.x_root,
                                  &e.xbutton.y_root, &child);
            e.xbutton.button = Button1;
            e.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            e.xbutton.same_screen = True;
            XSendEvent(display, window, True,
                       type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
            XFlush(display);
            QTest::qWait(60);
        }
    }
    void key(Window window, KeySym symbol) {
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.window = window;
            e.xkey.root = XDefaultRootWindow(display);
            e.xkey.keycode = XKeysymToKeycode(display, symbol);
            e.xkey.same_screen = True;
            XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e);
            XFlush(display);
            QTest::qWait(20);
        }
    }
    // Lower-case letters, digits, '.' and '/' only: nothing that needs Shift.
    void type(Window window, const QString& text) {
        for (QChar c : text) {
            const KeySym symbol = c == '.'   ? XK_period
                                  : c == '/' ? XK_slash
                                             : XStringToKeysym(QString(c).toLatin1().constData());
            key(window, symbol);
        }
    }
    // What a window manager sends when the user closes the window from its frame.
    void requestClose(Window window) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &e);
        XFlush(display);
    }

private:
    Window find(Window window, const char* title) {
        char* text = nullptr;
        if (XFetchName(display, window, &text) && text) {
            const bool same = qstrcmp(text, title) == 0;
            XFree(text);
            XWindowAttributes attributes{};
            if (same && XGetWindowAttributes(display, window, &attributes) &&
                attributes.map_state == IsViewable) {
                return window;
            }
        }
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) {
            return 0;
        }
        Window found = 0;
        for (unsigned int i = 0; i < count && !found; ++i) {
            found = find(children[i], title);
        }
        if (children) {
            XFree(children);
        }
        return found;
    }

    QProcess xvfb;
    QByteArray name;
    Display* display = nullptr;
};
#endif

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT
private slots:
    // "-f" anywhere among the arguments runs the firmware tool window alone and ends with
    // exit code 0 when it closes, without the main window, the configuration read or an
    // update check; other spellings start the suite as usual.
    void firmwareToolAlone_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("alone");
        QTest::newRow("-f") << QStringList{"-f"} << true;
        QTest::newRow("-f after others") << QStringList{"--verbose", "-f"} << true;
        QTest::newRow("-F") << QStringList{"-F"} << false;
        QTest::newRow("--f") << QStringList{"--f"} << false;
    }
    void firmwareToolAlone() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, alone);
        Sandbox box;
        const Run r = box.run(QStringLiteral(VANTOREL_SUITE_PROBE), 60000, arguments);
        QVERIFY2(r.finished && r.status == QProcess::NormalExit && r.exitCode == 0,
                 qPrintable(r.describe()));
        const bool toolShown = r.lines.contains(
            "PROBE tool shown FirmwareTool::VantorelFirmwareToolWindow\t"
            "Vantorel Firmware Tool");
        QCOMPARE(toolShown, alone);
        QCOMPARE(r.shown, !alone);
        if (alone) {
            // No configuration was read: its set-up dialog would have come, and no file is
            // written.
            QVERIFY2(r.boxes.isEmpty(), qPrintable(r.describe()));
            for (const QString& line : r.lines) {
                QVERIFY2(!line.startsWith("PROBE dialog"), qPrintable(line));
            }
            QVERIFY(!QFileInfo::exists(box.work("config.txt")));
        }
    }

    // "-f" in a real X session: a flash whose uploader prints slowly and then stops answering
    // (it would never end by itself) is started from the window, then the window is closed
    // mid-flash, from its frame or with File > Exit. The program ends with exit code 0, the
    // uploader it started is gone with it, and the installed bundle's files are back byte for
    // byte.
    void firmwareToolAloneEndsItsFlash_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("window frame") << "frame";
        QTest::newRow("File > Exit") << "exit";
    }
    void firmwareToolAloneEndsItsFlash() {
#ifndef VANTOREL_HAVE_X11
        // The test command installs the X11 headers and Xvfb: without them this is a failure.
        QFAIL("built without libX11");
#else
        QFETCH(QString, how);
        QProcess probe;
        probe.start(QString(VANTOREL_UPLOADER_DIR) + "/bootlink.exe", QStringList());
        if (!probe.waitForFinished(10000) ||
            !probe.readAllStandardOutput().contains("usage: bootlink -s PORT -h -V (-l START")) {
            QSKIP("the embedded uploader is not the simulated one");
        }
        VirtualDisplay x;
        QVERIFY2(x.isValid(), "no virtual X server (Xvfb) to run in");
        Sandbox box;
        // The bundle to flash lies beside the working directory, so the start-up does not
        // install it; the charger answers on COM7, prints slowly and stalls at 30 %.
        QVERIFY(QFile::copy(src("tests/firmware/fixtures/v2.001.vantorel"),
                            box.start("v2.001.vantorel")));
        QVERIFY(writeFile(box.path("ports.txt"),
                          "COM7\t\tCOM7.flash\tSimulated charger (COM7)\t"
                          "USB\\VID_0403&PID_6001\n"));

        QProcess suite;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DISPLAY", x.displayName());
        env.insert("HOME", box.path("home"));
        env.insert("XDG_DATA_HOME", box.path("home/.local/share"));
        env.insert("XDG_CONFIG_HOME", box.path("home/.config"));
        env.insert("XDG_CACHE_HOME", box.path("home/.cache"));
        env.insert("XDG_RUNTIME_DIR", box.path("runtime"));
        env.insert("VANTOREL_PORTS_FILE", box.path("ports.txt"));
        env.insert("VANTOREL_SIM_CALL_LOG", box.path("calls.log"));
        env.insert("VANTOREL_SIM_PAUSE_MS", "200");
        env.insert("VANTOREL_SIM_FAULT", "stall:30");
        if (env.contains("LSAN_OPTIONS")) {
            // In an X session the program also talks to the session bus, whose client library
            // keeps memory of its own to the end: that is not the suite's leak.
            QString supp = box.path("lsan.supp");
            QByteArray rules;
            for (const QString& option : env.value("LSAN_OPTIONS").split(':')) {
                if (option.startsWith("suppressions=")) {
                    rules += TestSupport::readAll(option.mid(13));
                }
            }
            QVERIFY(writeFile(supp, rules + "\nleak:libdbus-1.so\n"));
            env.insert("LSAN_OPTIONS", "suppressions=" + supp + ":print_suppressions=0");
        }
        suite.setProcessEnvironment(env);
        suite.setWorkingDirectory(box.start());
        suite.start(QStringLiteral(VANTOREL_SUITE), {"-f"});
        QVERIFY(suite.waitForStarted(10000));
        // Whatever happens, nothing this test started stays: the suite, and the uploader the
        // suite started (found below as the suite's child).
        qint64 uploader = 0;
        struct Ender {
            QProcess& p;
            const qint64& child;
            ~Ender() {
                if (p.state() != QProcess::NotRunning) {
                    p.kill();
                    p.waitForFinished(5000);
                }
                if (child > 0 && !processGone(child)) {
                    ::kill(static_cast<pid_t>(child), SIGKILL);
                }
            }
        } ender{suite, uploader};

        const Window tool = x.waitForWindow("Vantorel Firmware Tool");
        QVERIFY2(tool, qPrintable(QString::fromUtf8(suite.readAllStandardError())));
        // The installed bundle's files, as the start-up left them.
        const QStringList names{"master.vx", "device.txt", "device_overwrite_profiles.txt",
                                "device_keep_profiles.txt", "setting_tooltips.txt"};
        QMap<QString, QByteArray> installed;
        for (const QString& name : names) {
            installed.insert(name, TestSupport::readAll(box.work(name)));
            QVERIFY2(!installed.value(name).isEmpty(), qPrintable(name));
        }

        // The bundle typed into the file box, then "Update Firmware" (three tabs on).
        QTest::qWait(300);
        x.click(tool, 60, 40);
        x.type(tool, "../v2.001.vantorel");
        for (int i = 0; i < 3; ++i) {
            x.key(tool, XK_Tab);
        }
        x.key(tool, XK_space);

        // The uploader runs: a child of the suite, named in the call log.
        QElapsedTimer clock;
        clock.start();
        while (uploader == 0 && clock.elapsed() < 20000) {
            for (qint64 child : childrenOf(suite.processId())) {
                if (commandLineOf(child).contains("bootlink.exe")) {
                    uploader = child;
                }
            }
            QTest::qWait(20);
        }
        QVERIFY2(uploader > 0, qPrintable(QString::fromUtf8(suite.readAllStandardOutput())));
        QTRY_VERIFY_WITH_TIMEOUT(TestSupport::readAll(box.path("calls.log")).contains("-e\t-w"),
                                 10000);
        // Mid-flash: the upload has begun and the flashed bundle's files are unpacked.
        const QString logs = box.work("logs");
        auto flashLog = [&]() {
            const QStringList found = QDir(logs).entryList({"outputlog-*.txt"}, QDir::Files);
            return found.isEmpty() ? QByteArray()
                                   : TestSupport::readAll(logs + "/" + found.constFirst());
        };
        QTRY_VERIFY_WITH_TIMEOUT(flashLog().contains("Writing  30%"), 20000);
        QVERIFY(QFileInfo::exists(box.work("firmware_2.001.hex")));
        QVERIFY(!processGone(uploader));

        if (how == "frame") {
            x.requestClose(tool);
        } else {
            x.click(tool, 20, 10);  // "File" in the menu bar
            QTest::qWait(400);
            x.key(tool, XK_Up);  // from the top of the menu up to its last entry, "Exit"
            x.key(tool, XK_Return);
        }
        // The key's own short wait may already have seen the program end.
        QVERIFY2(suite.state() == QProcess::NotRunning || suite.waitForFinished(20000),
                 "the program did not end with its window");
        QCOMPARE(suite.exitStatus(), QProcess::NormalExit);
        QVERIFY2(suite.exitCode() == 0,
                 qPrintable(QString::fromUtf8(suite.readAllStandardError())));
        QTRY_VERIFY_WITH_TIMEOUT(processGone(uploader), 3000);
        for (const QString& name : names) {
            QVERIFY2(TestSupport::readAll(box.work(name)) == installed.value(name),
                     qPrintable(name));
        }
        QVERIFY(!QFileInfo::exists(box.work("firmware_2.001.hex")));
        QVERIFY(flashLog().contains("Flash cancelled: the tool window was closed."));
        QVERIFY(!flashLog().contains("Verified Flash OK"));
#endif
    }

    void firstStartInstallsEverything() {
        Sandbox box;
        box.writeConfig(box.work());
        const Run r = box.run();
        QVERIFY2(r.finished && r.status == QProcess::NormalExit && r.exitCode == 0,
                 qPrintable(r.describe()));
        QVERIFY2(r.boxes.isEmpty(), qPrintable(r.boxes.join('\n')));
        QVERIFY(r.shown);

        // The four self-check lines come first, in order.
        QVERIFY(r.lines.size() >= 4);
        QCOMPARE(r.lines.mid(0, 4), selfCheckLines);

        // The working directory is the suite folder inside the start directory.
        QCOMPARE(r.facts.value("cwd"), canonical(box.work()));

        // Every embedded file, byte for byte.
        QVERIFY(sameBytes(box.work("device.txt"), src("resources/device/device.txt")));
        QVERIFY(sameBytes(box.work("v1.039.vantorel"), VANTOREL_BUNDLE_FILE));
        for (const char* name : {"bootlink.exe", "bootlink.bin", "bootlink.mac"}) {
            QVERIFY2(sameBytes(box.work(name), QString(VANTOREL_UPLOADER_DIR) + "/" + name), name);
            const auto perms = QFile::permissions(box.work(name));
            QVERIFY2(perms & QFileDevice::ExeOwner && perms & QFileDevice::ExeGroup &&
                         perms & QFileDevice::ExeOther,
                     name);
            QVERIFY2(perms & QFileDevice::ReadOwner && perms & QFileDevice::WriteOwner, name);
        }
        for (const char* name :
             {"24v_default_profiles.xml", "48v_default_profiles.xml", "72v_default_profiles.xml"}) {
            QVERIFY2(sameBytes(box.work(QString("saved_profiles/") + name),
                               src(QString("resources/saved_profiles/") + name)),
                     name);
        }
        QVERIFY(QFile::permissions(box.work("device.txt")) & QFileDevice::WriteOwner);
        QVERIFY(!(QFile::permissions(box.work("device.txt")) & QFileDevice::ExeOwner));

        // The bundle's members are unpacked, and the overwrite description is in use.
        for (const auto& m : shippedMembers()) {
            QVERIFY2(sameBytes(box.work(m.first), m.second), qPrintable(m.first));
        }
        QVERIFY(sameBytes(box.work("device.txt"),
                          src("resources/device/device_overwrite_profiles.txt")));

        // Nothing but the suite folder appears in the start directory.
        QCOMPARE(QDir(box.start()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 QStringList({suiteFolder}));

        // The window as the entry function leaves it.
        QCOMPARE(r.facts.value("title"), QString("Vantorel Software Suite For Firmware v1.0+"));
        QCOMPARE(r.facts.value("styleSheet"),
                 QString("QLineEdit{border-color: rgb(176, 174, 171);border-width:  2px;"
                         "border-style: inset;border-radius: 3px;padding: 1px;padding-top: 0px;"
                         "padding-bottom: 0px;}QLineEdit:!enabled{border: none;color: black;}"));
        QCOMPARE(r.facts.value("font"), QString("Arial,9,50,0"));
        // The window built before the font was set shows it too.
        QCOMPARE(r.facts.value("widgetFont addProfileButton"), QString("Arial,9"));
        QCOMPARE(r.facts.value("widgetFont settingsList"), QString("Arial,9"));
        for (const char* button :
             {"addProfileButton", "openProfilesXML", "saveProfilesXML", "deleteAllProfiles"}) {
            QCOMPARE(r.facts.value(QString("icon ") + button), QString("1"));
        }
    }

    void shownWindowIsLaidOut() {
        Sandbox box;
        box.writeConfig(box.work());
        const Run r = box.run();
        QVERIFY2(r.exitCode == 0 && r.shown, qPrintable(r.describe()));
        const QStringList size = r.facts.value("size").split('x');
        QCOMPARE(size.size(), 2);
        const int W = size[0].toInt();
        const int H = size[1].toInt();
        auto g = [&r](const char* name) {
            const QStringList v = r.facts.value(QString("geometry ") + name).split(',');
            return v.size() == 4 ? QRect(v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt())
                                 : QRect();
        };
        // One layout ran for the size the window was shown at.
        QCOMPARE(g("viewDeviceSettings").top(), H - 88);
        QCOMPARE(g("settingsList").top(), 4);
        QCOMPARE(g("settingsList").right(), W - 7);
        QCOMPARE(g("settingsList").bottom(), H - 58);
        QCOMPARE(g("profileNamesList").bottom(), H - 117);
        if (W == 707 && H == 730) {
            QCOMPARE(g("profileSettingsName").left(), 355);
            QCOMPARE(g("containerScroll"), QRect(230, 110, 450, 549));
            QCOMPARE(g("saveChangesButton"), QRect(228, 629, 220, 21));
        }
    }

    void secondStartRestoresDefaultsAndKeepsUserFiles() {
        Sandbox box;
        box.writeConfig(box.work());
        QCOMPARE(box.run().exitCode, 0);
        QVERIFY(writeFile(box.work("saved_profiles/24v_default_profiles.xml"), "edited"));
        QVERIFY(writeFile(box.work("saved_profiles/my_profiles.xml"), "<VantorelProfiles/>\n"));
        QVERIFY(writeFile(box.work("bootlink.exe"), "damaged"));
        // A read-only copy left by an older installation is replaced as well.
        QVERIFY(QFile::setPermissions(box.work("device.txt"), QFileDevice::ReadOwner));

        const Run r = box.run();
        QVERIFY2(r.exitCode == 0 && r.shown && r.boxes.isEmpty(), qPrintable(r.describe()));
        QVERIFY(sameBytes(box.work("saved_profiles/24v_default_profiles.xml"),
                          src("resources/saved_profiles/24v_default_profiles.xml")));
        QCOMPARE(TestSupport::readAll(box.work("saved_profiles/my_profiles.xml")),
                 QByteArray("<VantorelProfiles/>\n"));
        QVERIFY(
            sameBytes(box.work("bootlink.exe"), QString(VANTOREL_UPLOADER_DIR) + "/bootlink.exe"));
        QVERIFY(sameBytes(box.work("device.txt"),
                          src("resources/device/device_overwrite_profiles.txt")));
        QVERIFY(QFile::permissions(box.work("device.txt")) & QFileDevice::WriteOwner);
    }

    void newerBundleIsChosen() {
        Sandbox box;
        box.writeConfig(box.work());
        QVERIFY(writeFile(box.work("v1.050.vantorel"), bundleText("1.050", newerMembers({}))));
        const Run r = box.run();
        QVERIFY2(r.exitCode == 0 && r.shown && r.boxes.isEmpty(), qPrintable(r.describe()));
        QCOMPARE(TestSupport::readAll(box.work("device_overwrite_profiles.txt")),
                 newerOverwriteDescription());
        QCOMPARE(TestSupport::readAll(box.work("device.txt")), newerOverwriteDescription());
        // The shipped bundle was still installed beside it.
        QVERIFY(sameBytes(box.work("v1.039.vantorel"), VANTOREL_BUNDLE_FILE));
    }

    void bundleWithoutOverwriteDescriptionKeepsTheEmbeddedOne() {
        // The newest bundle cannot install its device description; the description copied
        // from the embedded files stays in place and the start goes on.
        Sandbox box;
        box.writeConfig(box.work());
        QVERIFY(writeFile(box.work("v1.050.vantorel"),
                          bundleText("1.050", newerMembers("device_overwrite_profiles.txt"))));
        const Run r = box.run();
        QVERIFY2(r.exitCode == 0 && r.shown && r.boxes.isEmpty(), qPrintable(r.describe()));
        QVERIFY(r.lines.contains("Could not parse Vantorel Bundle"));
        QVERIFY(sameBytes(box.work("device.txt"), src("resources/device/device.txt")));
    }

    void installationFailureEndsWithCode1_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("text");
        QTest::newRow("a file named like the suite folder")
            << "suite folder is a file"
            << "The folder Vantorel Software Suite Files could not be found. Please try "
               "reinstalling the program.";
        QTest::newRow("newest bundle without master.vx")
            << "bundle without master.vx"
            << "The file \"master.vx\" could not be found.\n\nPlease try reinstalling the "
               "program. If that doesn't work the \".vantorel\" bundle might be corrupted, try "
               "looking for a more recent version of software.";
        QTest::newRow("a folder in place of the uploader")
            << "uploader in the way"
            << "The executable bootlink.exe could not be found. Please try reinstalling the "
               "program.";
        QTest::newRow("no overwrite description and a folder in place of device.txt")
            << "device description in the way"
            << "The file device.txt could not be found. Please try reinstalling the program.If "
               "that doesn't work the .vantorel bundle might be corrupted, please find a new one.";
    }
    void installationFailureEndsWithCode1() {
        QFETCH(QString, setup);
        QFETCH(QString, text);
        Sandbox box;
        if (setup == "suite folder is a file") {
            QVERIFY(writeFile(box.work(), "in the way"));
        } else {
            box.writeConfig(box.work());
        }
        if (setup == "bundle without master.vx") {
            QVERIFY(writeFile(box.work("v1.050.vantorel"),
                              bundleText("1.050", newerMembers("master.vx"))));
        } else if (setup == "uploader in the way") {
            QVERIFY(writeFile(box.work("bootlink.exe/keep.txt"), "x"));
        } else if (setup == "device description in the way") {
            QVERIFY(writeFile(box.work("v1.050.vantorel"),
                              bundleText("1.050", newerMembers("device_overwrite_profiles.txt"))));
            QVERIFY(writeFile(box.work("device.txt/keep.txt"), "x"));
        }
        const Run r = box.run();
        QVERIFY2(r.finished && r.status == QProcess::NormalExit, qPrintable(r.describe()));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(!r.shown, "the window must not be shown");
        QCOMPARE(r.boxes, QStringList(installationError + "\t" + text));
        QCOMPARE(r.lines.mid(0, 4), selfCheckLines);
        if (setup == "suite folder is a file") {
            QCOMPARE(TestSupport::readAll(box.work()), QByteArray("in the way"));
            QCOMPARE(QDir(box.start()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                     QStringList({suiteFolder}));
        }
    }

    void programFilesUsesTheApplicationDataLocation_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("appData");
        QTest::newRow("Program Files") << "Program Files" << true;
        QTest::newRow("Program Files (x86)") << "Program Files (x86)" << true;
        QTest::newRow("program files, other case") << "program files" << false;
    }
    void programFilesUsesTheApplicationDataLocation() {
        QFETCH(QString, folder);
        QFETCH(bool, appData);
        Sandbox box;
        const QString installed = box.path(folder + "/Vantorel/vantorel_suite_probe");
        QVERIFY(QDir().mkpath(QFileInfo(installed).absolutePath()));
        QVERIFY(QFile::copy(VANTOREL_SUITE_PROBE, installed));
        // Qt's default for a program without organisation or application name: the
        // program's own name below the data home.
        const QString appDataDir = box.dataHome() + "/vantorel_suite_probe";
        box.writeConfig(appData ? appDataDir : box.work());

        const Run r = box.run(installed);
        QVERIFY2(r.exitCode == 0 && r.shown && r.boxes.isEmpty(), qPrintable(r.describe()));
        const QString expected = appData ? appDataDir : box.work();
        QCOMPARE(r.facts.value("cwd"), canonical(expected));
        QVERIFY(QFileInfo(expected + "/master.vx").isFile());
        QVERIFY(QFileInfo(expected + "/saved_profiles/48v_default_profiles.xml").isFile());
        QCOMPARE(QFileInfo::exists(box.work()), !appData);
    }

    void realExecutableStartsAndStays() {
        // The shipped entry function itself: it installs everything and keeps running its
        // event loop until it is ended from outside.
        Sandbox box;
        box.writeConfig(box.work());
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", box.path("home"));
        env.insert("XDG_DATA_HOME", box.path("home/.local/share"));
        env.insert("XDG_RUNTIME_DIR", box.path("runtime"));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(box.start());
        p.start(QStringLiteral(VANTOREL_SUITE), QStringList());
        QVERIFY(p.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(
            QFileInfo(box.work("master.vx")).isFile() && QFileInfo(box.work("device.txt")).isFile(),
            30000);
        QTest::qWait(1500);
        QCOMPARE(p.state(), QProcess::Running);
        p.kill();
        p.waitForFinished(5000);
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.mid(0, 4), selfCheckLines);
        QVERIFY(sameBytes(box.work("device.txt"),
                          src("resources/device/device_overwrite_profiles.txt")));
    }
};

VANTOREL_TEST_MAIN(StartupTest)
#include "tst_startup.moc"
