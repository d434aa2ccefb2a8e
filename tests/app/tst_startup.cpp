// The start-up end to end: the suite's entry function runs as a child process (offscreen,
// a temporary start directory, temporary HOME and XDG folders, automatic updates off, a time
// limit) and is judged by what it prints and what it leaves on disk.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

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
