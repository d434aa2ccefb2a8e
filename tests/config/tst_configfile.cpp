// The configuration file "config.txt" and its set-up dialog: reading a file into the setting,
// the first-choice dialog, changing the choice, and writes that fail.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

#include "firmware/configfile.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/screenshots.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// The file as the suite writes it, spelt out line by line.
const QByteArray header =
    "############################\n"
    "## Configuration Settings ##\n"
    "############################\n"
    "\n"
    "# Any line starting with '#' is ignored\n"
    "\n";

// Both helpers look children up by object name, so these tests depend on the dialog naming its
// button "done" and its radio buttons "autoRadio" and "manualRadio".
QPushButton* doneButton(ConfigFile& c) {
    return c.findChild<QPushButton*>("done");
}
QRadioButton* radio(ConfigFile& c, const char* name) {
    return c.findChild<QRadioButton*>(name);
}
// Clicks a radio button on its indicator (the button is wider than its text).
void choose(ConfigFile& c, const char* name) {
    QRadioButton* b = radio(c, name);
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

}  // namespace

class TestConfigFile : public QObject {
    Q_OBJECT
private slots:
    // The header is three 29-byte banner lines, an empty line, the 40-byte comment line and a
    // final empty line: 3 × 29 + 1 + 40 + 1 = 129 bytes. fileText() must return exactly that text
    // followed by a single setting line, for either value.
    void headerIsTheFixedText() {
        QCOMPARE(header.size(), 129);
        QCOMPARE(ConfigFile::fileText(false).toUtf8(), header + "automatic_updates false\n");
        QCOMPARE(ConfigFile::fileText(true).toUtf8(), header + "automatic_updates true\n");
    }

    // The rows pin down the reading rule as seen from outside. Only lines that start with the
    // exact key count, and the last such line wins. The value is off only when the word after a
    // single space is exactly "false", with anything after it ignored. Every other form of the
    // line, including the bare key, counts as on. Carriage returns and blank lines make no
    // difference.
    void readsTheSetting_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("expected");

        QTest::newRow("as written, off") << (header + "automatic_updates false\n") << false;
        QTest::newRow("as written, on") << (header + "automatic_updates true\n") << true;
        QTest::newRow("no line end") << QByteArray("automatic_updates false") << false;
        QTest::newRow("capital False counts as on")
            << QByteArray("automatic_updates False\n") << true;
        QTest::newRow("key alone counts as on") << QByteArray("automatic_updates\n") << true;
        QTest::newRow("two blanks count as on") << QByteArray("automatic_updates  false\n") << true;
        QTest::newRow("any other word counts as on")
            << QByteArray("automatic_updates no\n") << true;
        QTest::newRow("further words after false")
            << QByteArray("automatic_updates false because I say so\n") << false;
        QTest::newRow("last line decides: on") << QByteArray(
                                                      "automatic_updates false\n"
                                                      "automatic_updates true\n")
                                               << true;
        QTest::newRow("last line decides: off") << QByteArray(
                                                       "automatic_updates true\n"
                                                       "automatic_updates false\n")
                                                << false;
        QTest::newRow("leading blank is no setting line") << QByteArray(
                                                                 "automatic_updates true\n"
                                                                 " automatic_updates false\n")
                                                          << true;
        QTest::newRow("leading # is a comment") << QByteArray(
                                                       "automatic_updates true\n"
                                                       "#automatic_updates false\n")
                                                << true;
        QTest::newRow("key is case-sensitive") << QByteArray(
                                                      "automatic_updates true\n"
                                                      "Automatic_updates false\n")
                                               << true;
        QTest::newRow("blank lines do not count")
            << QByteArray("\n\n\nautomatic_updates false\n\n\n") << false;
        QTest::newRow("carriage returns")
            << QByteArray("# x\r\nautomatic_updates false\r\n") << false;
        // Nothing said yet: no update check without the user's choice.
        QTest::newRow("header only is off") << header << false;
        QTest::newRow("empty file is off") << QByteArray() << false;
        // Neither "proxy" nor "updates" is the key, so this file has no setting line at all;
        // "updates true" shows that a key which only ends like the real one does not count.
        QTest::newRow("other keys only are off")
            << QByteArray("proxy none\nupdates true\n") << false;
    }
    // Each row runs in a fresh temporary working directory holding only config.txt with the row's
    // bytes. An existing file is read without showing the dialog and emits parsed() exactly once,
    // whatever value it holds.
    void readsTheSetting() {
        QFETCH(QByteArray, content);
        QFETCH(bool, expected);
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile("config.txt", content));

        ConfigFile config(nullptr);
        QSignalSpy parsed(&config, &ConfigFile::parsed);
        config.readConfigFile();
        QCOMPARE(parsed.count(), 1);
        QCOMPARE(config.automaticUpdates(), expected);
        QVERIFY(!config.isVisible());
        QCOMPARE(dir.readFile("config.txt"), content);  // reading leaves the file alone
    }

    // openConfigFile accepts the modes 0, 1 and 2 and refuses 3 and -1 with false. Mode 2 is tried
    // last because it empties the file, which the final comparison checks.
    void openModes() {
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile("config.txt", "automatic_updates true\n"));
        ConfigFile config(nullptr);
        QVERIFY(config.openConfigFile(0));
        QVERIFY(config.openConfigFile(1));
        QVERIFY(!config.openConfigFile(3));
        QVERIFY(!config.openConfigFile(-1));
        QVERIFY(config.openConfigFile(2));  // truncates, as a write-only open does
        QCOMPARE(dir.readFile("config.txt"), QByteArray());
    }

    // No file yet: the dialog asks, "Done" writes the choice and emits parsed().
    void firstChoiceWritesTheFile_data() {
        // The "automatic" row clicks nothing and so checks the preselected choice; the "manual"
        // row clicks manualRadio and expects "false" to be written.
        QTest::addColumn<bool>("manual");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("automatic") << false << (header + "automatic_updates true\n");
        QTest::newRow("manual") << true << (header + "automatic_updates false\n");
    }
    // With no config.txt the dialog opens non-modal with "automatic" preselected, and nothing is
    // written or emitted until "Done" is clicked. Only then do the file, automaticUpdates() and
    // the single parsed() appear, all at once.
    void firstChoiceWritesTheFile() {
        QFETCH(bool, manual);
        QFETCH(QByteArray, written);
        TestSupport::TempWorkDir dir;
        ConfigFile config(nullptr);
        QSignalSpy parsed(&config, &ConfigFile::parsed);

        config.readConfigFile();
        QVERIFY(config.isVisible());
        QVERIFY(!config.isModal());
        // The title, the question text and the preselected radio are compared verbatim, so any
        // change of wording in the dialog must be made here as well.
        QCOMPARE(config.windowTitle(), QString("Setup"));
        QCOMPARE(config.findChild<QLabel*>("title")->text(), QString("Setup Notifications"));
        QCOMPARE(config.findChild<QLabel*>("label")->text(),
                 QString("Would you like to get automatic notifications when there is a new "
                         "software or firmware update available? You will have the option to "
                         "confirm the download yourself.\n\nIf you choose to manually check for "
                         "updates, they can be found under the File menu, at \"Check for new "
                         "Firmware...\" and \"Check for new Software...\"."));
        QVERIFY(radio(config, "autoRadio")->isChecked());
        QCOMPARE(parsed.count(), 0);
        QVERIFY(!dir.exists("config.txt"));

        if (manual) {
            choose(config, "manualRadio");
            QVERIFY(!radio(config, "autoRadio")->isChecked());
        }
        QTest::mouseClick(doneButton(config), Qt::LeftButton);
        QCOMPARE(dir.readFile("config.txt"), written);
        QCOMPARE(parsed.count(), 1);
        QCOMPARE(config.automaticUpdates(), !manual);
        QVERIFY(!config.isVisible());
        // Nothing but the file itself is left behind.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{"config.txt"});
    }

    void closingTheDialogWritesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Escape") << true;
        QTest::newRow("close button") << false;
    }
    // Escape and close() both hide the dialog without writing a file or emitting parsed(), and the
    // setting stays off, the same value an empty file gives.
    void closingTheDialogWritesNothing() {
        QFETCH(bool, escape);
        TestSupport::TempWorkDir dir;
        ConfigFile config(nullptr);
        QSignalSpy parsed(&config, &ConfigFile::parsed);
        config.readConfigFile();
        QVERIFY(config.isVisible());
        if (escape) {
            QTest::keyClick(&config, Qt::Key_Escape);
        } else {
            config.close();
        }
        QVERIFY(!config.isVisible());
        QCOMPARE(parsed.count(), 0);
        QVERIFY(!dir.exists("config.txt"));
        QVERIFY(!config.automaticUpdates());
    }

    // "Change Auto Update...": the dialog shows the current choice and "Done" rewrites the file
    // once, however often the dialog was opened.
    void changeTheChoice() {
        // parsed() counts the read plus one per "Done": 1 after reading, then 2 and 3 after the
        // two changes. The second editFile call before the first "Done" must not add a count.
        TestSupport::TempWorkDir dir;
        QVERIFY(dir.writeFile("config.txt", header + "automatic_updates false\n"));
        ConfigFile config(nullptr);
        QSignalSpy parsed(&config, &ConfigFile::parsed);
        config.readConfigFile();
        QCOMPARE(parsed.count(), 1);
        QVERIFY(!config.automaticUpdates());

        config.editFile();
        QVERIFY(config.isVisible());
        QVERIFY(radio(config, "manualRadio")->isChecked());
        config.editFile();
        choose(config, "autoRadio");
        QTest::mouseClick(doneButton(config), Qt::LeftButton);
        QCOMPARE(parsed.count(), 2);
        QVERIFY(config.automaticUpdates());
        QCOMPARE(dir.readFile("config.txt"), header + "automatic_updates true\n");
        QVERIFY(!config.isVisible());

        // On: the buttons stay as they are, and "Done" writes the same again.
        config.editFile();
        QVERIFY(radio(config, "autoRadio")->isChecked());
        choose(config, "manualRadio");
        QTest::mouseClick(doneButton(config), Qt::LeftButton);
        QCOMPARE(parsed.count(), 3);
        QVERIFY(!config.automaticUpdates());
        QCOMPARE(dir.readFile("config.txt"), header + "automatic_updates false\n");
    }

    // A file that cannot be written: a window-modal warning, the dialog stays open, the old
    // file stays as it was, the setting keeps its value and no parsed() starts a check.
    void failedWriteKeepsTheOldFile_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<bool>("rewrite");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("opening");
        QTest::newRow("folder, first choice") << "folder" << false << "Cannot Create Config File"
                                              << "Unable to create the config file!";
        QTest::newRow("folder, change") << "folder" << true << "Cannot Write To Config File"
                                        << "Unable to overwrite the config file!";
        QTest::newRow("read-only file, change")
            << "read-only" << true << "Cannot Write To Config File"
            << "Unable to overwrite the config file!";
        QTest::newRow("symbolic link, change") << "link" << true << "Cannot Write To Config File"
                                               << "Unable to overwrite the config file!";
    }
    // Each row puts an obstacle at config.txt: a directory with a subdirectory inside, a file
    // without write permission, or a symbolic link to another file. For the folder, whether the
    // read emitted parsed() is not checked; only the path through the dialog is.
    void failedWriteKeepsTheOldFile() {
        QFETCH(QString, obstacle);
        QFETCH(bool, rewrite);
        QFETCH(QString, title);
        QFETCH(QString, opening);
        TestSupport::TempWorkDir dir;
        const QByteArray old = header + "automatic_updates false\n";
        if (obstacle == "folder") {
            QVERIFY(QDir(dir.path()).mkpath("config.txt/inside"));
        } else if (obstacle == "read-only") {
            QVERIFY(dir.writeFile("config.txt", old));
            QVERIFY(QFile::setPermissions(dir.filePath("config.txt"),
                                          QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        } else {
            QVERIFY(dir.writeFile("elsewhere.txt", old));
            QVERIFY(QFile::link(dir.filePath("elsewhere.txt"), dir.filePath("config.txt")));
        }

        ConfigFile config(nullptr);
        QSignalSpy parsed(&config, &ConfigFile::parsed);
        config.readConfigFile();
        if (rewrite) {
            if (obstacle != "folder") {
                QCOMPARE(parsed.count(), 1);  // the file was read
            }
            config.editFile();
        }
        // The counts are taken after the read and any editFile, so the comparisons below measure
        // only the effect of the failed "Done".
        const int parsedBefore = parsed.count();
        const bool settingBefore = config.automaticUpdates();
        choose(config, "autoRadio");

        TestSupport::ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::Ok);
        QTest::mouseClick(doneButton(config), Qt::LeftButton);  // returns before the box closes
        // Waits for one warning to appear. allAnswered() must hold for the recorder's OK answer to
        // have closed it, and problems() supplies the failure message otherwise.
        QVERIFY(boxes.waitForBoxes(1));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        const auto& box = boxes.seen().at(0);
        QCOMPARE(box.title, title);
        // The text is the row's opening sentence followed by a fixed pointer to the manual checks
        // in the File menu, identical for all four rows.
        QCOMPARE(box.text, opening +
                               " To check for updates manually, go to File -> Check for new "
                               "Firmware... and File -> Check for new software...");
        QCOMPARE(box.icon, QMessageBox::Warning);

        QVERIFY(config.isVisible());
        QCOMPARE(parsed.count(), parsedBefore);
        QCOMPARE(config.automaticUpdates(), settingBefore);
        // Each obstacle must be found unchanged: the folder still holds its subdirectory and the
        // read-only file still holds the old bytes. The link is still a link and its target still
        // holds the old bytes, so the write neither replaced the link nor wrote through it.
        if (obstacle == "folder") {
            QVERIFY(QFileInfo(dir.filePath("config.txt")).isDir());
            QVERIFY(QFileInfo(dir.filePath("config.txt/inside")).isDir());
        } else if (obstacle == "read-only") {
            QCOMPARE(dir.readFile("config.txt"), old);
        } else {
            QVERIFY(QFileInfo(dir.filePath("config.txt")).isSymLink());
            QCOMPARE(dir.readFile("elsewhere.txt"), old);
        }
        // No temporary file left behind next to it.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::Files | QDir::Hidden | QDir::System)
                     .filter(QRegularExpression("^config")),
                 obstacle == "folder" ? QStringList{} : QStringList{"config.txt"});
        // Gives the owner write permission on config.txt again after the read-only row, so nothing
        // in the temporary directory is left without it.
        QFile::setPermissions(dir.filePath("config.txt"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // The dialog keeps its 409 x 347 where the text fits, and grows higher to show the whole
    // question in a taller font.
    void screenshot() {
        VANTOREL_VERIFY_FONT_SETUP();
        // The application font is swapped for Arial 9 for this test only and set back at the end,
        // because the dialog's height depends on the font.
        const QFont before = QApplication::font();
        QApplication::setFont(QFont("Arial", 9));  // the suite's application font
        TestSupport::TempWorkDir dir;
        ConfigFile config(nullptr);
        config.readConfigFile();
        QVERIFY(QTest::qWaitForWindowExposed(&config));
        // The width is fixed at 409 while the height may grow. The label must be at least as tall
        // as heightForWidth asks, so no line of the question is cut off. When the dialog is taller
        // than 347, it must be exactly the layout's height for width 409.
        QCOMPARE(config.width(), 409);
        QVERIFY(config.height() >= 347);
        auto* question = config.findChild<QLabel*>("label");
        QVERIFY(question);
        QVERIFY2(question->height() >= question->heightForWidth(question->width()),
                 qPrintable(QString("%1 < %2").arg(question->height())
                                .arg(question->heightForWidth(question->width()))));
        if (config.height() > 347) {
            QCOMPARE(config.height(), config.layout()->totalHeightForWidth(409));
        }
        TestSupport::saveShot(&config, "configfile-first-choice");
        // Writing the file before the second read makes readConfigFile parse "false" instead of
        // opening the first-choice dialog, so editFile shows manualRadio checked for the second
        // shot.
        QVERIFY(dir.writeFile("config.txt", "automatic_updates false\n"));
        config.close();
        config.readConfigFile();
        config.editFile();
        TestSupport::saveShot(&config, "configfile-change-manual");
        QApplication::setFont(before);
    }
};

// The .moc include below is required because the Q_OBJECT class is declared in this .cpp file
// rather than in a header.
VANTOREL_TEST_MAIN(TestConfigFile)
#include "tst_configfile.moc"
