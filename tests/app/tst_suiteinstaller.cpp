// Choosing and entering the working directory, and installing the embedded suite files and
// default profile files into it: names, bytes and permissions of every copy.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QtTest>

#include "app/shell/suiteinstaller.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

using TestSupport::TempWorkDir;

namespace {

// The three masks split a file mode into read, owner-write and execute bits. Tests AND a mode with
// their union so that only these bits are compared, and check group and other write separately.
// The User bits sit beside the Owner bits because Qt reports them for the current user, who owns
// every file these tests create.
const QFileDevice::Permissions readAll = QFileDevice::ReadOwner | QFileDevice::ReadUser |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther;
const QFileDevice::Permissions ownerWrite = QFileDevice::WriteOwner | QFileDevice::WriteUser;
// Every execute bit. executePermissionsFor must return exactly this set for an uploader name and
// an empty set for any other name.
const QFileDevice::Permissions exeAll =
    QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;

// Where the build put the files that are embedded.
QString builtFile(const QString& name) {
    // Maps an installed file name back to the file the build embedded, so copies are compared with
    // the build's inputs and not only with the resources they came from. Any name ending in
    // .vantorel maps to the single bundle file, whatever its version text. Names with the uploader
    // prefix map into the uploader build folder, device.txt maps to its source resource, and every
    // other name is taken to be a default profile.
    if (name.endsWith(QLatin1String(".vantorel"))) {
        return QStringLiteral(VANTOREL_BUNDLE_FILE);
    }
    if (name.startsWith(QLatin1String("bootlink."))) {
        return QStringLiteral(VANTOREL_UPLOADER_DIR) + QLatin1Char('/') + name;
    }
    if (name == QLatin1String("device.txt")) {
        return TestSupport::sourcePath(QStringLiteral("resources/device/device.txt"));
    }
    return TestSupport::sourcePath(QStringLiteral("resources/saved_profiles/") + name);
}

// Returns regular files only, sorted by name, so results compare directly with sorted literal
// lists. A directory, such as a folder named device.txt, is left out; the failed-install test
// relies on this.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files, QDir::Name);
}

}  // namespace

class SuiteInstallerTest : public QObject {
    Q_OBJECT
private slots:
    // Registers the compiled image and suite-file resources before any test opens a ':/' path.
    void initTestCase() {
        Q_INIT_RESOURCE(vantorel_images);
        Q_INIT_RESOURCE(vantorel_suite_files);
    }

    // The rows show the rule. An application folder whose path holds the exact, case-sensitive
    // text "Program Files" anywhere gets the app-data folder. Every other folder gets the
    // suite-files folder name under the start folder. For example, "C:/program files/..." fails on
    // case and yields "/start/here" plus the folder name.
    void workingDirectoryChoice_data() {
        QTest::addColumn<QString>("appDir");
        QTest::addColumn<bool>("appData");
        QTest::newRow("Program Files") << "C:/Program Files/Vantorel Suite" << true;
        QTest::newRow("Program Files (x86)") << "C:/Program Files (x86)/Vantorel Suite" << true;
        QTest::newRow("anywhere in the path") << "/home/u/Program Files/x/y" << true;
        QTest::newRow("lower case") << "C:/program files/Vantorel Suite" << false;
        QTest::newRow("no blank") << "C:/ProgramFiles/Vantorel Suite" << false;
        QTest::newRow("elsewhere") << "/opt/vantorel/bin" << false;
    }
    // The arguments are the application folder, the start folder and the app-data folder. The
    // fixed start and data paths need not exist, since only the chosen string is compared.
    void workingDirectoryChoice() {
        QFETCH(QString, appDir);
        QFETCH(bool, appData);
        const QString chosen =
            SuiteInstaller::chooseWorkingDirectory(appDir, "/start/here", "/data/app");
        QCOMPARE(chosen,
                 appData ? QString("/data/app") : QString("/start/here/Vantorel_Suite_Files"));
    }

    // enterWorkingDirectory must create the missing a and b parents as well as the target, then
    // make the target the process's current directory. Paths are compared in canonical form
    // because the temporary folder may be reached through a link, which would make two names for
    // one folder differ.
    void enterCreatesParentsAndMakesCurrent() {
        TempWorkDir tmp;
        const QString target = tmp.filePath("a/b/Vantorel_Suite_Files");
        QVERIFY(SuiteInstaller::enterWorkingDirectory(target));
        QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                 QFileInfo(target).canonicalFilePath());
        // Entering it again (a later start) works the same.
        QVERIFY(SuiteInstaller::enterWorkingDirectory(target));
    }

    // The blocker is a regular file placed either at the target itself or at one of its parents,
    // so the folder cannot be created in either position.
    void enterFailsWithAFileInTheWay_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<QString>("target");
        QTest::newRow("the folder itself") << "Vantorel_Suite_Files"
                                           << "Vantorel_Suite_Files";
        QTest::newRow("a parent") << "data"
                                  << "data/Vantorel_Suite_Files";
    }
    // A failed entry must return false, leave the current directory where it was, and leave the
    // blocking file's bytes as written. This shows that nothing was removed or replaced to make
    // room.
    void enterFailsWithAFileInTheWay() {
        QFETCH(QString, blocker);
        QFETCH(QString, target);
        TempWorkDir tmp;
        QVERIFY(tmp.writeFile(blocker, "not a folder"));
        const QString before = QDir::currentPath();
        QVERIFY(!SuiteInstaller::enterWorkingDirectory(tmp.filePath(target)));
        QCOMPARE(QDir::currentPath(), before);
        QCOMPARE(tmp.readFile(blocker), QByteArray("not a folder"));
    }

    // Execute rights depend only on the name. The three uploader builds get them, and "a.bin.txt"
    // shows that .bin counts anywhere in the name. The upper-case row shows the match is
    // case-sensitive. The device file and the bundle get none.
    void installedPermissions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("executable");
        QTest::newRow("bootlink.exe") << "bootlink.exe" << true;
        QTest::newRow("bootlink.bin") << "bootlink.bin" << true;
        QTest::newRow("bootlink.mac") << "bootlink.mac" << true;
        QTest::newRow(".bin inside the name") << "a.bin.txt" << true;
        QTest::newRow("upper case .EXE") << "BOOTLINK.EXE" << false;
        QTest::newRow("device.txt") << "device.txt" << false;
        QTest::newRow("bundle") << "v1.039.vantorel" << false;
    }
    // Checks the returned set, then installs the device resource under each row's name. Only the
    // mode of the copy matters here, not its bytes.
    void installedPermissions() {
        QFETCH(QString, name);
        QFETCH(bool, executable);
        QCOMPARE(SuiteInstaller::executePermissionsFor(name),
                 executable ? exeAll : QFileDevice::Permissions());
        TempWorkDir tmp;
        // The resource itself is read-only; the copy must be writable by its owner, and an
        // uploader build keeps read and write next to its execute permissions.
        QVERIFY(SuiteInstaller::installFile(":/Vantorel Software Suite Files/device.txt",
                                            tmp.filePath(name),
                                            SuiteInstaller::executePermissionsFor(name)));
        // Masked to read, owner-write and execute bits. Every row expects all read bits plus owner
        // write, with execute bits only for uploader names, and group or other write must be
        // absent.
        const auto perms = QFile::permissions(tmp.filePath(name));
        QCOMPARE(perms & (readAll | ownerWrite | exeAll),
                 readAll | ownerWrite | (executable ? exeAll : QFileDevice::Permissions()));
        QVERIFY(!(perms & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
    }

    // An existing read-only copy with other bytes must be overwritten rather than make the install
    // fail. The result is compared with the source file the build embedded, which also proves the
    // resource matches that file. No execute set is passed, so the default argument applies.
    void installReplacesAReadOnlyCopy() {
        TempWorkDir tmp;
        QVERIFY(tmp.writeFile("device.txt", "old"));
        QVERIFY(QFile::setPermissions(tmp.filePath("device.txt"), readAll));
        QVERIFY(SuiteInstaller::installFile(":/Vantorel Software Suite Files/device.txt",
                                            tmp.filePath("device.txt")));
        QCOMPARE(tmp.readFile("device.txt"), TestSupport::readAll(builtFile("device.txt")));
    }

    // A link in the working directory under a suite file's name is replaced by the regular
    // file; what it pointed at outside stays as it was (or missing), whether or not it already
    // held the same bytes.
    void linkIsReplacedNotFollowed_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("outside");  // null: the link dangles
        // The resource's own bytes, used for the row where the outside file already matches the
        // source. Reading through the link then finds the same bytes as the source, yet the link
        // must still be replaced.
        const QByteArray same = TestSupport::readAll(":/Vantorel Software Suite Files/device.txt");
        QTest::newRow("link to a file outside") << "device.txt" << QByteArray("outside\n");
        QTest::newRow("link to a file outside with the same bytes") << "device.txt" << same;
        QTest::newRow("dangling link") << "device.txt" << QByteArray();
        QTest::newRow("uploader link") << "bootlink.bin" << QByteArray("outside\n");
    }
    void linkIsReplacedNotFollowed() {
        QFETCH(QString, name);
        QFETCH(QByteArray, outside);
        TempWorkDir root;
        QVERIFY(QDir(root.path()).mkpath("work"));
        const QString target = root.filePath("victim.txt");
        if (!outside.isNull()) {
            QVERIFY(root.writeFile("victim.txt", outside));
            QVERIFY(
                QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        const QString link = root.filePath("work/" + name);
        QVERIFY(QFile::link(target, link));

        const QString source = ":/Vantorel Software Suite Files/device.txt";
        QVERIFY(
            SuiteInstaller::installFile(source, link, SuiteInstaller::executePermissionsFor(name)));
        // After the install the name is a regular file holding the source's bytes, so the copy
        // went to the link's own path rather than through it.
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(TestSupport::readAll(link), TestSupport::readAll(source));
        // A dangling link's target must still not exist, so nothing was created through the link.
        if (outside.isNull()) {
            QVERIFY(!QFileInfo::exists(target));
        } else {
            QCOMPARE(root.readFile("victim.txt"), outside);
            // The victim's mode is unchanged: owner read and write with the matching User bits, no
            // other read bits and no execute bits. This holds even for the uploader row, whose
            // install asks for execute.
            QCOMPARE(QFile::permissions(target) & (readAll | ownerWrite | exeAll),
                     QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                         QFileDevice::WriteUser);
        }
        // The root listing includes hidden and system entries, so a leftover temporary file or
        // broken link beside work would show. Only work, plus the victim when it was created, may
        // remain.
        QCOMPARE(
            QDir(root.path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
            outside.isNull() ? QStringList{"work"} : (QStringList{"victim.txt", "work"}));
    }

    // Each row writes the source's exact bytes with a wrong mode: read-only, an uploader lacking
    // execute, an uploader with execute but no read or write, and a copy writable by group and
    // other. The mode travels as an int and is turned back into Permissions when used.
    void identicalCopyGetsItsPermissionsMended_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("before");
        QTest::newRow("read-only device.txt") << "device.txt" << int(readAll);
        QTest::newRow("uploader without execute") << "bootlink.exe" << int(readAll | ownerWrite);
        QTest::newRow("uploader execute only") << "bootlink.bin" << int(exeAll);
        QTest::newRow("writable by all")
            << "device.txt"
            << int(readAll | ownerWrite | QFileDevice::WriteGroup | QFileDevice::WriteOther);
    }
    // The content already matches, so the test checks that the install still sets the mode.
    // Missing bits are added, extra group and other write bits are removed, and the bytes stay the
    // source's.
    void identicalCopyGetsItsPermissionsMended() {
        QFETCH(QString, name);
        QFETCH(int, before);
        TempWorkDir tmp;
        const QString source = ":/Vantorel Software Suite Files/device.txt";
        QVERIFY(tmp.writeFile(name, TestSupport::readAll(source)));
        QVERIFY(QFile::setPermissions(tmp.filePath(name), QFileDevice::Permissions(before)));
        QVERIFY(SuiteInstaller::installFile(source, tmp.filePath(name),
                                            SuiteInstaller::executePermissionsFor(name)));
        const auto perms = QFile::permissions(tmp.filePath(name));
        const auto expected = readAll | ownerWrite | SuiteInstaller::executePermissionsFor(name);
        QCOMPARE(perms & (readAll | ownerWrite | exeAll), expected);
        QVERIFY(!(perms & (QFileDevice::WriteGroup | QFileDevice::WriteOther)));
        QCOMPARE(tmp.readFile(name), TestSupport::readAll(source));
    }

    // Two ways to fail: the resource does not exist, or a non-empty folder sits at the destination
    // path.
    void failedInstallKeepsTheOldCopy_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("folderInTheWay");
        QTest::newRow("source missing") << ":/Vantorel Software Suite Files/none.txt" << false;
        QTest::newRow("folder in the way") << ":/Vantorel Software Suite Files/device.txt" << true;
    }
    // The first row starts from an old regular copy, the second from a folder holding one file. In
    // both, the old content must survive a failed install.
    void failedInstallKeepsTheOldCopy() {
        QFETCH(QString, source);
        QFETCH(bool, folderInTheWay);
        TempWorkDir tmp;
        if (folderInTheWay) {
            QVERIFY(tmp.writeFile("device.txt/inside.txt", "kept"));
        } else {
            QVERIFY(tmp.writeFile("device.txt", "old copy"));
        }
        // installFile must return false in both cases rather than remove the folder or truncate
        // the old copy.
        QVERIFY(!SuiteInstaller::installFile(source, tmp.filePath("device.txt")));
        if (folderInTheWay) {
            QCOMPARE(tmp.readFile("device.txt/inside.txt"), QByteArray("kept"));
        } else {
            QCOMPARE(tmp.readFile("device.txt"), QByteArray("old copy"));
        }
        // No half-written copy is left behind.
        QCOMPARE(filesIn(tmp.path()), folderInTheWay ? QStringList() : QStringList({"device.txt"}));
    }

    // The suite-files resource is listed at its top level only, without the Subdirectories flag,
    // and must hold exactly the five files. The default profiles are walked recursively and
    // compared by file name alone, so the folders they sit in do not matter.
    void suiteFilesTreeHoldsEveryFile() {
        QStringList top;
        QDirIterator it(SuiteInstaller::suiteFilesResource, QDir::Files);
        while (it.hasNext()) {
            it.next();
            top << it.fileName();
        }
        top.sort();
        QCOMPARE(top, QStringList({"bootlink.bin", "bootlink.exe", "bootlink.mac", "device.txt",
                                   "v1.039.vantorel"}));
        QStringList profiles;
        QDirIterator p(SuiteInstaller::defaultProfilesResource, QDir::Files,
                       QDirIterator::Subdirectories);
        while (p.hasNext()) {
            p.next();
            profiles << p.fileName();
        }
        profiles.sort();
        QCOMPARE(profiles, QStringList({"24v_default_profiles.xml", "48v_default_profiles.xml",
                                        "72v_default_profiles.xml"}));
    }

    // An older uploader copy must be overwritten, while master.vx, which is not among the suite
    // files, stays untouched. copySuiteFiles must not create saved_profiles.
    void copySuiteFilesByteForByte() {
        TempWorkDir tmp;
        QVERIFY(tmp.writeFile("bootlink.exe", "an older uploader"));
        QVERIFY(tmp.writeFile("master.vx", "left alone"));
        SuiteInstaller::copySuiteFiles(SuiteInstaller::suiteFilesResource, tmp.path());
        QCOMPARE(filesIn(tmp.path()), QStringList({"bootlink.bin", "bootlink.exe", "bootlink.mac",
                                                   "device.txt", "master.vx", "v1.039.vantorel"}));
        for (const QString& name : filesIn(tmp.path())) {
            if (name == "master.vx") {
                continue;
            }
            const QByteArray expected = TestSupport::readAll(builtFile(name));
            // A build file that reads back empty fails here and names its path. Without this, an
            // empty copy could pass the comparison below by matching it.
            QVERIFY2(!expected.isEmpty(), qPrintable(builtFile(name)));
            QVERIFY2(tmp.readFile(name) == expected, qPrintable(name));
            const auto perms = QFile::permissions(tmp.filePath(name));
            // Execute for other users is set exactly for names with the uploader prefix, and every
            // copy keeps owner read and write.
            QCOMPARE(bool(perms & QFileDevice::ExeOther), name.startsWith("bootlink."));
            QVERIFY(perms & QFileDevice::WriteOwner);
            QVERIFY(perms & QFileDevice::ReadOwner);
        }
        QCOMPARE(tmp.readFile("master.vx"), QByteArray("left alone"));
        QVERIFY(!tmp.exists("saved_profiles"));
    }

    // Inside saved_profiles, a user-edited default profile made read-only must be replaced by the
    // shipped default. The user's own mine.xml must keep its bytes. Every default ends up writable
    // by its owner and without owner execute.
    void copyDefaultProfilesLeavesOtherFilesAlone() {
        TempWorkDir tmp;
        QVERIFY(tmp.writeFile("saved_profiles/24v_default_profiles.xml", "edited by the user"));
        QVERIFY(tmp.writeFile("saved_profiles/mine.xml", "the user's own"));
        QVERIFY(QFile::setPermissions(tmp.filePath("saved_profiles/24v_default_profiles.xml"),
                                      readAll));
        SuiteInstaller::copyDefaultProfiles(SuiteInstaller::defaultProfilesResource,
                                            tmp.filePath("saved_profiles"));
        QCOMPARE(filesIn(tmp.filePath("saved_profiles")),
                 QStringList({"24v_default_profiles.xml", "48v_default_profiles.xml",
                              "72v_default_profiles.xml", "mine.xml"}));
        for (const char* name :
             {"24v_default_profiles.xml", "48v_default_profiles.xml", "72v_default_profiles.xml"}) {
            const QString path = tmp.filePath(QString("saved_profiles/") + name);
            QCOMPARE(TestSupport::readAll(path), TestSupport::readAll(builtFile(name)));
            QVERIFY(QFile::permissions(path) & QFileDevice::WriteOwner);
            QVERIFY(!(QFile::permissions(path) & QFileDevice::ExeOwner));
        }
        QCOMPARE(tmp.readFile("saved_profiles/mine.xml"), QByteArray("the user's own"));
    }

    // Each name must decode from the images resource, and a failure names the file. Converting to
    // one format means two pictures are compared by their pixels alone, not by how they were
    // stored.
    void imagesLoadAndDiffer() {
        const QStringList names = {"icon_linux.png",
                                   "new_file.ico",
                                   "LEDoff.png",
                                   "LEDon.png",
                                   "redLEDon.png",
                                   "download.png",
                                   "upload.png",
                                   "kestrom_logo.png",
                                   "greenlight.PNG",
                                   "greenlight2.PNG",
                                   "nolight.PNG",
                                   "upload_download.png",
                                   "vantorel.png",
                                   "addprofilebutton.PNG",
                                   "arrowUp.png",
                                   "arrowDown.png",
                                   "help.png",
                                   "help2.png",
                                   "kestrom_logo_screen.png"};
        QList<QImage> images;
        for (const QString& name : names) {
            QImage image(":/new/images/" + name);
            QVERIFY2(!image.isNull(), qPrintable(name));
            images << image.convertToFormat(QImage::Format_ARGB32);
        }
        // Every picture is its own.
        for (int i = 0; i < images.size(); ++i) {
            // Every pair is compared once, so the 19 images give 19 × 18 / 2 = 171 comparisons; a
            // failure names both files.
            for (int j = i + 1; j < images.size(); ++j) {
                QVERIFY2(images[i] != images[j], qPrintable(names[i] + " = " + names[j]));
            }
        }
        // The lit LED is green, the dark one grey: the centre pixels tell them apart.
        const QColor off = QImage(":/new/images/LEDoff.png").pixelColor(12, 12);
        const QColor on = QImage(":/new/images/LEDon.png").pixelColor(12, 12);
        // Pixel (12, 12) is read as the centre. The lit LED must be strongly green with little
        // red. The dark one must have low green, with red within 10 of green, as a grey would.
        QVERIFY(on.green() > 200 && on.red() < 100);
        QVERIFY(off.green() < 100 && qAbs(off.red() - off.green()) < 10);
    }

    // The stylesheet must open and contain each of the eight horizontal selectors with its opening
    // brace, so a renamed or dropped rule fails with that selector as the message.
    void sliderStyleSheet() {
        QFile qss(":/style/slider.qss");
        QVERIFY(qss.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(qss.readAll());
        for (const char* selector :
             {"QSlider::groove:horizontal {", "QSlider::sub-page:horizontal {",
              "QSlider::add-page:horizontal {", "QSlider::handle:horizontal {",
              "QSlider::handle:horizontal:hover {", "QSlider::sub-page:horizontal:disabled {",
              "QSlider::add-page:horizontal:disabled {", "QSlider::handle:horizontal:disabled {"}) {
            QVERIFY2(text.contains(selector), selector);
        }
        // Later declarations win, so the second sub-page gradient is the one in force.
        const int first = text.indexOf("stop: 0 #66e, stop: 1 #bbf");
        const int second = text.indexOf("rgba(191, 120, 132, 255)");
        // first > 0 requires the first gradient to be found and not at offset 0. second > first
        // requires the rgba colour to come after it in the text.
        QVERIFY(first > 0 && second > first);
    }
};

// The test class is declared in this source file with Q_OBJECT, so the moc output included after
// the main supplies its meta-object code.
VANTOREL_TEST_MAIN(SuiteInstallerTest)
#include "tst_suiteinstaller.moc"
