/*
 * Table-driven checks of each shared message box. Each row names a box call, how the recorder
 * answers it (by clicking a button by its text, by Escape, or by the close button), and the
 * expected title, text, icon, button texts, default button and returned int. boxes() queues the
 * answer on a ModalBoxRecorder, calls the box with a parent widget, and compares the single
 * recorded box with the row, after masking the about text's build date. Two further tests inspect
 * the live basic-usage box through a zero-time timer and check that the incompatible-profile boxes
 * leave no child behind.
 */
#include <QAbstractButton>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QtTest>
#include <functional>

#include "app/boxes/messageboxes.h"
#include "device_link/core/bundleinfo.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/testmain.h"

using BoxCall = std::function<int(QWidget*)>;
// Both types become QTest data columns and so need metatype declarations; AnswerKind is declared
// the same way after its namespace.
Q_DECLARE_METATYPE(BoxCall)
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// The update and simulator links are built from build-time host macros, so the expected texts
// follow whatever the build was configured with.
const QString download = QStringLiteral("https://" VANTOREL_UPDATE_HOST
                                        "/downloads/?file=VantorelProfileEditor_Windows");
const QString simulator =
    QStringLiteral("https://" VANTOREL_SIMULATOR_HOST "/tools/charge-simulator.html");
const QString productPage = QStringLiteral(VANTOREL_PRODUCT_PAGE);
// 22 blanks that the about text puts before each line after the first.
const QString lead(22, QLatin1Char(' '));
// A placeholder that stands for the build date, both in the expected about text and, after
// maskBuildDate, in the recorded text.
const QString dateMark = QStringLiteral("<build date>");

// The full help text expected from the basic-usage box, character for character, with the
// simulator link spliced in.
const QString usageHelp =
    QStringLiteral(
        "<b><font size = \"5\">Vantorel Software Suite Basic Usage:</font></b><font size = "
        "\"4\"><ol>"
        "<li>Connect the USB end of the USB->TTL programming cable to your computer, and TRS end "
        "(1/8\" audio plug) to the programming adapter cable of the Vantorel.</li><br>"
        "<li>Put the Vantorel in bootloader mode. With V0.9 or later firmware, this is done by "
        "pressing and holding both buttons to enter the setup menu, then selecting \"Connect to "
        "PC\". Alternately, it can be accomplished by leaving the Vantorel powered off for 15 "
        "seconds, and then pressing and holding the lower button when AC power is applied. If "
        "bootloader mode is accessed while powering on the Vantorel, the OLED display screen will "
        "be completely blank.</li><br>"
        "<li>With the Vantorel on and in bootloader mode, you can then connect to it with the "
        "\"Connect to Vantorel\" button. This will read all the profiles and settings from the "
        "Vantorel and display them.</li><br>"
        "<li>You will be prompted to select the COM port in a pop-up window. Usually the default "
        "is "
        "correct, but if in doubt, unplug and replug the USB cable from your computer to see which "
        "COM Port item disappears and then reappears from the list.</li>"
        "</ol><b>Notes:</b><br/><br/>- If you are unsure about the meaning of any setting, hover "
        "over it's name. There are helpful tooltips for each one, even the advanced Device "
        "Settings</p><br/><br/>- If you are unsure of which profile to select, refer to our web "
        "app "
        "the <a href=\"") +
    simulator + QStringLiteral("\">Charge Simulator</a>.</font>");

// The expected about text. Its bundle version line matches the value that boxes() sets in
// BundleInfo before each row.
QString aboutText() {
    return QStringLiteral("<center><b>Vantorel Software Suite<br>") + lead +
           QStringLiteral("Build: v1.105 - RELEASE - ") + dateMark +
           QStringLiteral("<br><br></b>") + lead +
           QStringLiteral("Vantorel Bundle Version: v1.039<br><br>") + lead +
           QStringLiteral(VANTOREL_MAKER_LINE "<br>") + lead +
           QStringLiteral(VANTOREL_CREDITS_LINE "<br><br>") + lead +
           QStringLiteral("For more information and support, visit <a href=\"") + productPage +
           QStringLiteral("\">") + productPage + QStringLiteral("</a></center>");
}

// The About box names the build date as the compiler gave it ("Mar 23 2023", or
// "Mar  3 2023" for a day below 10).
QString maskBuildDate(QString text) {
    // Static, so the pattern is compiled once. The day field "[ 1-3][0-9]" accepts a blank-padded
    // day as well as a two-digit one. The whole span through "<br>" is replaced, and the
    // replacement puts the "<br>" back. A text without such a span is left as it is and then fails
    // the comparison.
    static const QRegularExpression date(
        QStringLiteral(" - RELEASE - [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{4}<br>"));
    return text.replace(date, QStringLiteral(" - RELEASE - ") + dateMark + QStringLiteral("<br>"));
}

// How the recorder ends a box: by clicking the button with the given text, by pressing Escape, or
// with the window's close button.
enum AnswerKind { ClickText, Escape, CloseButton };

}  // namespace

Q_DECLARE_METATYPE(AnswerKind)

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
    void usageHelpIsWidened();
    void incompatibleProfilesBoxesDoNotOutliveTheCall();
};

// An empty defaultButton column means the box has no default button; result is the int the box
// call must return.
void TestMessageBoxes::boxes_data() {
    QTest::addColumn<BoxCall>("call");
    QTest::addColumn<AnswerKind>("answer");
    QTest::addColumn<QString>("answerText");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("defaultButton");
    QTest::addColumn<int>("result");

    const QStringList ok = {"OK"};
    const int okResult = QMessageBox::Ok;

    // Boxes with the one OK button: every way of closing them gives Ok.
    struct Plain {
        const char* name;
        BoxCall call;
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };
    // Each plain box expands below into three rows (OK, Escape and close button), all expecting Ok
    // and no default button.
    const QList<Plain> plain = {
        {"uploader missing", MessageBoxes::showUploaderMissing, "Installation Error",
         "The executable bootlink.exe could not be found. Please try reinstalling the program.",
         QMessageBox::Critical},
        {"master file missing", MessageBoxes::showMasterFileMissing, "Installation Error",
         "The file \"master.vx\" could not be found.\n\nPlease try reinstalling the program. If "
         "that doesn't work the \".vantorel\" bundle might be corrupted, try looking for a more "
         "recent version of software.",
         QMessageBox::Critical},
        {"device file missing", MessageBoxes::showDeviceFileMissing, "Installation Error",
         "The file device.txt could not be found. Please try reinstalling the program.If that "
         "doesn't work the .vantorel bundle might be corrupted, please find a new one.",
         QMessageBox::Critical},
        {"suite folder missing", MessageBoxes::showSuiteFolderMissing, "Installation Error",
         "The folder Vantorel Software Suite Files could not be found. Please try reinstalling "
         "the program.",
         QMessageBox::Critical},
        {"HEX import error", MessageBoxes::showHEXImportError, "Import from HEX status",
         "An error occured while importing profiles from HEX. Please try again.",
         QMessageBox::Warning},
        {"HEX checksum error", MessageBoxes::showHEXImportChecksumError, "Import from HEX status",
         "An error occured while importing profiles from HEX. Please try again. (Checksum)",
         QMessageBox::Warning},
        {"HEX type error", MessageBoxes::showHEXImportTypeError, "Import from HEX status",
         "An error occured while importing profiles from HEX. Please try again. (Invalid Type "
         "Field)",
         QMessageBox::Warning},
        {"XML read error", MessageBoxes::showXMLReadError, "Import from XML status",
         "Failed to read the XML file specified. Please try again.", QMessageBox::Warning},
        {"new firmware downloaded", MessageBoxes::showNewFirmwareDownloaded, "New Firmware!",
         "The latest firmware has been downloaded. Please go to File -->Update Vantorel "
         "Firmware... to flash it.",
         QMessageBox::Information},
        {"new bundle loaded later", MessageBoxes::showBundleLoadedLater, "New Bundle Loaded Later",
         "The new bundle is not loaded yet: the Vantorel does not hold the profiles in the list, "
         "and loading the bundle now would end the connection that Save Data needs to write "
         "them.\n\nThe bundle is loaded once Save Data has written the list to the Vantorel, or "
         "when you disconnect. The suite is then disconnected from the Vantorel.",
         QMessageBox::Information},
        {"update check error", MessageBoxes::showUpdateCheckError, "Error!",
         "An error occured while checking for firmware updates. Please make sure you are "
         "connected to the internet, and try again.",
         QMessageBox::Warning},
        {"new software", MessageBoxes::showNewSoftwareAvailable, "New Software Available!",
         "There is a new software upgrade available! Please click <a href=\"" + download +
             "\">here</a> to download the latest version.",
         QMessageBox::Information},
        {"software update required",
         [](QWidget* p) {
             // The required suite version is passed with blanks around it and appears in the text
             // as v2.0. The current version named is the build's own v1.105.
             return MessageBoxes::showSoftwareUpdateRequired(p, "1.200", VersionString(" 2.0 "));
         },
         "Software Update Required",
         "Vantorel Bundle v1.200 requires Vantorel Software Suite v2.0 or higher. You currently "
         "have v1.105. Download it from:<br/><center><a href = \"" +
             download + "\">" + download + "</a></center>",
         QMessageBox::Information},
        {"profiles not importable",
         [](QWidget* p) {
             // Each name is written on its own line between the header's blank line and the
             // closing sentence. Two names give one name per line, and an empty list leaves three
             // newlines in a row, as the next row expects.
             return MessageBoxes::showProfilesNotImportable(p, "48",
                                                            {"Li 14S - Fast", "Lead 24 - Float"});
         },
         "Incompatible Profiles",
         "The following profiles aren't compatible with the 48V Vantorel's hardware limits. "
         "\n\nLi 14S - Fast\nLead 24 - Float\n\nThey can not be imported.",
         QMessageBox::Information},
        {"profiles not importable, no names",
         [](QWidget* p) { return MessageBoxes::showProfilesNotImportable(p, "24", {}); },
         "Incompatible Profiles",
         "The following profiles aren't compatible with the 24V Vantorel's hardware limits. "
         "\n\n\nThey can not be imported.",
         QMessageBox::Information},
        {"basic usage", MessageBoxes::showBasicUsageHelp, "Basic Usage", usageHelp,
         QMessageBox::NoIcon},
        {"about", MessageBoxes::showAbout, "About Vantorel Software Suite", aboutText(),
         QMessageBox::NoIcon},
    };
    // Row names come from addRow's printf-style format filled with the box's name.
    for (const Plain& box : plain) {
        QTest::addRow("%s: OK", box.name) << box.call << ClickText << "OK" << box.title << box.text
                                          << box.icon << ok << "" << okResult;
        QTest::addRow("%s: Escape", box.name) << box.call << Escape << "" << box.title << box.text
                                              << box.icon << ok << "" << okResult;
        QTest::addRow("%s: close button", box.name) << box.call << CloseButton << "" << box.title
                                                    << box.text << box.icon << ok << "" << okResult;
    }

    // Add or replace: only "&Add Profiles" adds.
    const BoxCall addOrReplace = MessageBoxes::askAddOrReplaceProfiles;
    const QString addTitle = "Add Profiles to List?";
    const QString addText =
        "Do you want to add the imported profiles to the current list of profiles, or replace "
        "them?<br>";
    // No default button. Escape and the close button give No, the same answer as Replace, so only
    // the Add button yields Yes.
    const QStringList addButtons = {"&Add Profiles", "&Replace Profiles"};
    QTest::newRow("add or replace: add")
        << addOrReplace << ClickText << "&Add Profiles" << addTitle << addText
        << QMessageBox::Question << addButtons << "" << int(QMessageBox::Yes);
    QTest::newRow("add or replace: replace")
        << addOrReplace << ClickText << "&Replace Profiles" << addTitle << addText
        << QMessageBox::Question << addButtons << "" << int(QMessageBox::No);
    QTest::newRow("add or replace: Escape")
        << addOrReplace << Escape << "" << addTitle << addText << QMessageBox::Question
        << addButtons << "" << int(QMessageBox::No);
    QTest::newRow("add or replace: close button")
        << addOrReplace << CloseButton << "" << addTitle << addText << QMessageBox::Question
        << addButtons << "" << int(QMessageBox::No);

    // Delete all: Yes and No, No the default.
    const BoxCall deleteAll = MessageBoxes::askDeleteAllProfiles;
    const QString deleteTitle = "Delete All Profiles?";
    const QString deleteText =
        "This will remove all profiles from the profile list. This operation cannot be undone. "
        "Continue?";
    // Delete all has No as its default, and Escape and the close button also give No, so only an
    // explicit Yes deletes.
    const QStringList yesNo = {"&Yes", "&No"};
    QTest::newRow("delete all: yes")
        << deleteAll << ClickText << "&Yes" << deleteTitle << deleteText << QMessageBox::Question
        << yesNo << "&No" << int(QMessageBox::Yes);
    QTest::newRow("delete all: no")
        << deleteAll << ClickText << "&No" << deleteTitle << deleteText << QMessageBox::Question
        << yesNo << "&No" << int(QMessageBox::No);
    QTest::newRow("delete all: Escape")
        << deleteAll << Escape << "" << deleteTitle << deleteText << QMessageBox::Question << yesNo
        << "&No" << int(QMessageBox::No);
    QTest::newRow("delete all: close button")
        << deleteAll << CloseButton << "" << deleteTitle << deleteText << QMessageBox::Question
        << yesNo << "&No" << int(QMessageBox::No);

    // Remove out-of-bounds profiles: No and Yes, no default.
    const BoxCall removeOutOfBounds = [](QWidget* p) {
        return MessageBoxes::askRemoveOutOfBoundsProfiles(p, "72", {"Nickel 60 - Slow"});
    };
    // The names are laid out as in the not-importable box, one per line, but this question has no
    // default button.
    const QString removeText =
        "The following profiles aren't compatible with the 72V Vantorel's hardware limits. "
        "\n\nNickel 60 - Slow\n\nThey must be removed. Are you sure you would like to continue?";
    const QString removeTitle = "Incompatible Profiles";
    QTest::newRow("remove out of bounds: yes")
        << removeOutOfBounds << ClickText << "&Yes" << removeTitle << removeText
        << QMessageBox::Question << yesNo << "" << int(QMessageBox::Yes);
    QTest::newRow("remove out of bounds: no")
        << removeOutOfBounds << ClickText << "&No" << removeTitle << removeText
        << QMessageBox::Question << yesNo << "" << int(QMessageBox::No);
    QTest::newRow("remove out of bounds: Escape")
        << removeOutOfBounds << Escape << "" << removeTitle << removeText << QMessageBox::Question
        << yesNo << "" << int(QMessageBox::No);
    QTest::newRow("remove out of bounds: close button")
        << removeOutOfBounds << CloseButton << "" << removeTitle << removeText
        << QMessageBox::Question << yesNo << "" << int(QMessageBox::No);

    // Before a step that leaves a list the charger does not hold: save to a file, go on, or
    // cancel (also Escape and the close button). Each step names itself in the text and in
    // the button that goes on.
    using Step = MessageBoxes::ListLeavingStep;
    // Four steps, each expanding into five rows. The step's phrase goes into the sentence "If you
    // ... now", it also has its own go-on button text, and Save to File is the default.
    const struct {
        const char* name;
        Step step;
        QString taken;
        QString goOn;
    } steps[] = {
        {"disconnect", Step::Disconnect, "disconnect", "&Disconnect Anyway"},
        {"exit", Step::Exit, "exit", "E&xit Anyway"},
        {"close window", Step::CloseWindow, "close the suite", "&Close Anyway"},
        {"firmware update", Step::FirmwareUpdate, "update the firmware", "&Update Firmware Anyway"},
    };
    for (const auto& step : steps) {
        const Step which = step.step;
        // Captures the step by value because the call is stored in the row data and runs after
        // this loop iteration has ended.
        const BoxCall ask = [which](QWidget* p) {
            return MessageBoxes::askBeforeLeavingUnwrittenList(p, which);
        };
        const QString title = "Profiles Not Saved to Vantorel";
        const QString text =
            "The Vantorel does not hold the profiles in the list: the last write to it failed, "
            "and the list is now their only copy.\n\nIf you " +
            step.taken +
            " now, they are lost unless you save them to a file first. \"Save to File...\" "
            "saves the profiles and device settings, as File > Save Profiles and Device "
            "Settings to File... does. To write them to the Vantorel instead, press Cancel, "
            "then Save Data.";
        const QStringList buttons = {"&Save to File...", "Cancel", step.goOn};
        const QString save = "&Save to File...";
        // Save returns Save and the go-on button returns Discard. Cancel, Escape and the close
        // button all return Cancel.
        QTest::addRow("unwritten list, %s: save", step.name)
            << ask << ClickText << save << title << text << QMessageBox::Warning << buttons << save
            << int(QMessageBox::Save);
        QTest::addRow("unwritten list, %s: go on", step.name)
            << ask << ClickText << step.goOn << title << text << QMessageBox::Warning << buttons
            << save << int(QMessageBox::Discard);
        QTest::addRow("unwritten list, %s: cancel", step.name)
            << ask << ClickText << "Cancel" << title << text << QMessageBox::Warning << buttons
            << save << int(QMessageBox::Cancel);
        QTest::addRow("unwritten list, %s: Escape", step.name)
            << ask << Escape << "" << title << text << QMessageBox::Warning << buttons << save
            << int(QMessageBox::Cancel);
        QTest::addRow("unwritten list, %s: close button", step.name)
            << ask << CloseButton << "" << title << text << QMessageBox::Warning << buttons << save
            << int(QMessageBox::Cancel);
    }
}

// Each row queues its answer, calls the box once with a parent widget, and compares both the
// recorded box and the returned int with the row.
void TestMessageBoxes::boxes() {
    QFETCH(BoxCall, call);
    QFETCH(AnswerKind, answer);
    QFETCH(QString, answerText);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QStringList, buttons);
    QFETCH(QString, defaultButton);
    QFETCH(int, result);

    // Set before every row so the about row sees bundle v1.039, whatever an earlier test left in
    // BundleInfo.
    BundleInfo::setValue("bundle_version", "1.039");
    QWidget parent;
    TestSupport::ModalBoxRecorder recorder;
    // The answer is queued before the call, because the call does not return until the box is
    // closed.
    switch (answer) {
        case ClickText:
            recorder.answerText(answerText);
            break;
        case Escape:
            recorder.answerEscape();
            break;
        case CloseButton:
            recorder.answerClose();
            break;
    }
    const int got = call(&parent);
    // Every queued answer must have been used and exactly one box seen; the problems text explains
    // any mismatch.
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QCOMPARE(recorder.seen().size(), 1);
    const TestSupport::ModalBoxRecorder::Box& box = recorder.seen().first();
    QCOMPARE(box.title, title);
    // Only the text is masked, so the real build date in the about box matches the placeholder in
    // the expected text.
    QCOMPARE(maskBuildDate(box.text), text);
    QCOMPARE(box.icon, icon);
    QCOMPARE(box.buttonTexts, buttons);
    QCOMPARE(box.defaultButtonText, defaultButton);
    QCOMPARE(got, result);
}

void TestMessageBoxes::usageHelpIsWidened() {
    // Looked at while the box runs; the box is always closed so that the test cannot hang.
    QWidget parent;
    bool found = false;
    QWidget* boxParent = nullptr;
    QSize spacerHint;
    Qt::Orientations spacerExpands;
    int boxWidth = 0;
    // A zero-time timer fires once the box's modal loop is running, so the lambda finds the box as
    // the active modal widget. It searches the box's grid layout for a spacer in the last row,
    // first column, spanning every column. It keeps that spacer's size hint and expanding
    // directions, then closes the box with Ok.
    QTimer::singleShot(0, this, [&]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            return;
        }
        found = true;
        boxParent = box->parentWidget();
        boxWidth = box->width();
        if (auto* grid = qobject_cast<QGridLayout*>(box->layout())) {
            for (int i = 0; i < grid->count(); ++i) {
                int row, column, rowSpan, columnSpan;
                grid->getItemPosition(i, &row, &column, &rowSpan, &columnSpan);
                if (grid->itemAt(i)->spacerItem() && row == grid->rowCount() - 1 && column == 0 &&
                    rowSpan == 1 && columnSpan == grid->columnCount()) {
                    spacerHint = grid->itemAt(i)->sizeHint();
                    spacerExpands = grid->itemAt(i)->expandingDirections();
                }
            }
        }
        box->done(QMessageBox::Ok);
    });
    MessageBoxes::showBasicUsageHelp(&parent);
    QVERIFY(found);
    QCOMPARE(boxParent, &parent);
    // A spacer 520 wide and 0 high that only expands vertically sets a minimum width without
    // adding height. The box must be at least that wide and parented to the given widget.
    QCOMPARE(spacerHint, QSize(520, 0));
    QCOMPARE(spacerExpands, Qt::Orientations(Qt::Vertical));
    QVERIFY(boxWidth >= 520);
}

// Two boxes are answered in order, OK then Yes. Afterwards the parent must have no message-box
// child at any depth, so each box is gone by the time its call returns.
void TestMessageBoxes::incompatibleProfilesBoxesDoNotOutliveTheCall() {
    QWidget parent;
    TestSupport::ModalBoxRecorder recorder;
    recorder.answerText("OK");
    recorder.answerText("&Yes");
    MessageBoxes::showProfilesNotImportable(&parent, "48", {"a - b"});
    MessageBoxes::askRemoveOutOfBoundsProfiles(&parent, "48", {"a - b"});
    QVERIFY2(recorder.allAnswered(), qPrintable(recorder.problems()));
    QVERIFY(parent.findChildren<QMessageBox*>().isEmpty());
}

// The moc output included below supplies the meta-object code for the Q_OBJECT class declared in
// this file.
VANTOREL_TEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
