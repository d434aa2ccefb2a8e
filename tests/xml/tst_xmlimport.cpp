// Importing and exporting through the XML manager: the add-or-replace question, broken
// files, profiles outside the limits, failing exports and the file dialogs.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "HEXGeneratorParser/readfromhex.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/boxes/messageboxes.h"
#include "profile_editor/rows/profilename.h"
#include "tests/support/filedialoganswerer.h"
#include "tests/support/modalboxrecorder.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmain.h"
#include "tests/xml/xmlfixture.h"
#include "xml_profiles/readfromxml.h"

namespace {

QString fixture(const QString& name) {
    // Fixtures are read from the source tree, so the tests do not depend on the build folder.
    return TestSupport::sourcePath("tests/xml/fixtures/" + name);
}

// Three rows numbered 0, 1 and 3, and the device settings away from their defaults.
void prepareList(XmlFixture& f) {
    // Each title pairs with a row number; the gap at 2 shows which free numbers imported profiles
    // take when they are added.
    const char* titles[] = {"Kept A", "Kept B", "Kept C"};
    const int numbers[] = {0, 1, 3};
    for (int i = 0; i < 3; ++i) {
        // Only the first call passes true as the third argument.
        ProfileSettings* p = f.addProfile("Lithium", true, i == 0);
        p->getSettings()->getSetting("title")->setValue(QString(titles[i]));
        p->setProfileId(numbers[i]);
    }
    // Brightness 3 differs from the 7 in the settings fixtures, so a read of the device settings
    // shows up in deviceSettingsText.
    setMemberText(f.generator().getGlobalSettings(), "brightness", "3");
}

// The profiles of a device image, as a read from the charger puts them into the list.
bool importImage(XmlFixture& f, const QString& imageFixture) {
    HEXGeneratorParser::ReadFromHEX reader;
    // The image is read at the generator's profile start address; a failed read ends the import
    // with false before any element is parsed.
    if (!reader.readHEXFile(TestSupport::sourcePath("tests/image/fixtures/" + imageFixture),
                            f.generator().getProfileStartAddress())) {
        return false;
    }
    try {
        const QList<ImportProfiles::ParsedFSElement*> elements =
            reader.parseFSElements(&f.generator());
        // Earlier elements are cleared first so that elements from another read do not mix into
        // this import.
        f.importer().clearElements();
        f.importer().importFSElements(elements);
    } catch (int) {
        return false;
    }
    // The stats elements go in together with the profile elements; the third argument is left
    // empty.
    f.importer().importProfiles(f.importer().getProfileElements(), f.importer().getStatsElements(),
                                {});
    return true;
}

// Exports through the save dialog, confirming that an existing file may be replaced; the
// boxes that came up after that question.
QList<TestSupport::ModalBoxRecorder::Box> boxesOfAnExport(XmlFixture& f, const QString& path) {
    // The dialog answerer supplies the path to the save dialog, so no real file dialog waits for a
    // user.
    TestSupport::FileDialogAnswerer dialogs;
    dialogs.choose(path);
    TestSupport::ModalBoxRecorder boxes;
    const bool exists = QFileInfo::exists(path);
    // When the file already exists, the first box to come up is the replace question, which is
    // answered Yes.
    if (exists) {
        boxes.answer(QMessageBox::Yes);
    }
    // An Ok is queued for whatever box the export shows once the file has been chosen.
    boxes.answer(QMessageBox::Ok);
    f.manager().on_exportAsXMLButtonClicked(false);
    // The replace question is dropped from the result, so callers see only the boxes of the export
    // itself, with the same count whether or not the file existed.
    return boxes.seen().mid(exists ? 1 : 0);
}

// A picture of the box the export brings up, as the user sees it, when VANTOREL_SHOTS_DIR
// names a folder.
void photographExportBox(XmlFixture& f, const QString& path, const QString& name) {
    // Without a shots folder nothing is photographed and no export runs here.
    if (TestSupport::shotsFolder().isEmpty()) {
        return;
    }
    TestSupport::FileDialogAnswerer dialogs;
    dialogs.choose(path);
    QTimer grabber;
    grabber.setInterval(20);
    // The export blocks inside the box's modal loop, so the timer polls the active modal widget
    // from within that loop rather than after the call.
    QObject::connect(&grabber, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        // Only the replace question has a Yes button; it is clicked and the next tick waits for
        // the export's own box.
        if (QAbstractButton* replace = box->button(QMessageBox::Yes)) {
            replace->click();  // the file dialog's question whether to replace the file
            return;
        }
        // The picture is taken before Ok closes the box, which lets on_exportAsXMLButtonClicked
        // return.
        TestSupport::saveShot(box, name);
        box->button(QMessageBox::Ok)->click();
    });
    grabber.start();
    f.manager().on_exportAsXMLButtonClicked(false);
}

QString deviceSettingsText(XmlFixture& f) {
    // Values are joined in display order, so any changed member yields a different string and a
    // before-and-after comparison catches it.
    QStringList out;
    for (HParser::StructSetting* m : f.generator().getGlobalSettings()->getOrderedSettings()) {
        out << m->getValueString();
    }
    return out.join(",");
}

// Each entry is title, description and row number, matching the three rows made by prepareList.
const QStringList keptRows{"Kept A|Custom|0", "Kept B|Custom|1", "Kept C|Custom|3"};

QByteArray hugeFile() {
    // The comment holds maxFileSize bytes, and the root tags add more, so the file is well-formed
    // XML yet larger than the reader accepts.
    QByteArray bytes = "<VantorelProfiles>\n<!--";
    bytes += QByteArray(int(XMLGeneratorParser::ReadFromXML::maxFileSize), 'x');
    bytes += "-->\n</VantorelProfiles>\n";
    return bytes;
}

QByteArray manyProfiles(int n) {
    QByteArray bytes = "<VantorelProfiles>\n";
    for (int i = 0; i < n; ++i) {
        // Each profile gets its own id from 0 up; with n of 256 the import refuses the file, while
        // 255 still reads, as asManyProfilesAsNumbers shows.
        bytes += "\t<profile id=\"" + QByteArray::number(i) +
                 "\"><name>Lead</name><title>P</title></profile>\n";
    }
    return bytes + "</VantorelProfiles>\n";
}

}  // namespace

// Each test builds its own XmlFixture with a fresh list, generator and folder, and queues answers
// for message boxes and file dialogs before the call that opens them.
class XmlImportTest : public QObject {
    Q_OBJECT
private slots:
    // The question comes only when the list has rows and the file holds profiles; Escape and
    // the close button cancel the whole import.
    void addOrReplace_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<int>("deleteAll");
        QTest::addColumn<bool>("settingsTaken");
        // The title carries XML's special characters and the description non-ASCII letters and
        // both quote marks, so the row checks prove they survive escaping.
        const QString a = QString::fromUtf8("Fast<1&2>|Grüße \"x\" 'y'|");
        // With rows 0, 1 and 3 kept, the two added profiles take the free numbers 2 and 4 in turn;
        // after a replace they take 0 and 1.
        QTest::newRow("add") << "&Add Profiles"
                             << (keptRows + QStringList{a + "2", "Lead|Custom|4"}) << 0 << true;
        QTest::newRow("replace") << "&Replace Profiles" << QStringList{a + "0", "Lead|Custom|1"}
                                 << 1 << true;
        // Escape and the close button both cancel: the rows stay, nothing is deleted and the
        // device settings are not read.
        QTest::newRow("Escape") << "<Escape>" << keptRows << 0 << false;
        QTest::newRow("close button") << "<Close>" << keptRows << 0 << false;
    }
    void addOrReplace() {
        QFETCH(QString, answer);
        QFETCH(QStringList, rows);
        QFETCH(int, deleteAll);
        QFETCH(bool, settingsTaken);
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        const QString settingsBefore = deviceSettingsText(f);

        TestSupport::ModalBoxRecorder boxes;
        if (answer == "<Escape>") {
            boxes.answerEscape();
        } else if (answer == "<Close>") {
            boxes.answerClose();
        } else {
            boxes.answerText(answer);
        }
        f.manager().importFile(fixture("two_profiles_with_settings.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // Exactly one box is expected: the question, with no status box after a successful import.
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Add Profiles to List?"));
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Question);
        QCOMPARE(f.rowSummary(), rows);
        // A replace counts as one delete-all on the list; adding and cancelling count none.
        QCOMPARE(f.deleteAllCount(), deleteAll);
        QCOMPARE(f.unitSettingsReadCount(), settingsTaken ? 1 : 0);
        QCOMPARE(deviceSettingsText(f) != settingsBefore, settingsTaken);
        if (settingsTaken) {
            // The file's brightness of 7 replaces the 3 set by prepareList.
            QCOMPARE(f.generator().getGlobalSettings()->getSetting("brightness")->getValueString(),
                     QString("7"));
        }
    }

    void theQuestionsButtons() {
        // A picture of the box as the user sees it, when a shots folder is named.
        if (!TestSupport::shotsFolder().isEmpty()) {
            // The timer fires inside the box's modal loop, 300 ms after the call below opens it,
            // then photographs the box and clicks Add.
            QTimer::singleShot(300, [] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    TestSupport::saveShot(box, "xml-add-or-replace");
                    for (QAbstractButton* b : box->buttons()) {
                        if (b->text() == "&Add Profiles") {
                            b->click();
                        }
                    }
                }
            });
            QCOMPARE(MessageBoxes::askAddReplaceOrCancelProfiles(nullptr), int(QMessageBox::Yes));
        }
        // The recorder is created after the photographed call, so seen() holds only the four boxes
        // asked below.
        TestSupport::ModalBoxRecorder boxes;
        boxes.answerText("&Add Profiles");
        // Add maps to Yes, Replace to No, and both Escape and closing the window to Cancel.
        QCOMPARE(MessageBoxes::askAddReplaceOrCancelProfiles(nullptr), int(QMessageBox::Yes));
        boxes.answerText("&Replace Profiles");
        QCOMPARE(MessageBoxes::askAddReplaceOrCancelProfiles(nullptr), int(QMessageBox::No));
        boxes.answerEscape();
        QCOMPARE(MessageBoxes::askAddReplaceOrCancelProfiles(nullptr), int(QMessageBox::Cancel));
        boxes.answerClose();
        QCOMPARE(MessageBoxes::askAddReplaceOrCancelProfiles(nullptr), int(QMessageBox::Cancel));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // Every one of the four boxes must carry the same text and both button labels.
        for (const auto& box : boxes.seen()) {
            QCOMPARE(box.text, QString("Do you want to add the imported profiles to the current "
                                       "list of profiles, or replace them?<br>"));
            QVERIFY(box.buttonTexts.contains("&Add Profiles"));
            QVERIFY(box.buttonTexts.contains("&Replace Profiles"));
        }
    }

    void noQuestionWithoutRowsOrProfiles_data() {
        QTest::addColumn<bool>("listHasRows");
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("rowsAfter");
        QTest::addColumn<int>("settingsRead");
        // An empty list brings no question: both profiles arrive as the only rows.
        QTest::newRow("empty list") << false << "two_profiles.xml" << 2 << 0;
        // A file with settings but no profiles reads the device settings once and leaves the three
        // rows alone.
        QTest::newRow("file of device settings only")
            << true << "no_rows_with_settings.xml" << 3 << 1;
        // This file's settings block is too small, so neither the settings nor any profile are
        // taken and the rows stay.
        QTest::newRow("block too small, no profiles") << true << "settings_four.xml" << 3 << 0;
    }
    void noQuestionWithoutRowsOrProfiles() {
        QFETCH(bool, listHasRows);
        QFETCH(QString, file);
        QFETCH(int, rowsAfter);
        QFETCH(int, settingsRead);
        XmlFixture f;
        QVERIFY(f.ok());
        if (listHasRows) {
            prepareList(f);
        }
        const QString settingsBefore = deviceSettingsText(f);
        // No answers are queued, so each case must finish without any modal box being answered.
        TestSupport::ModalBoxRecorder boxes;
        f.manager().importFile(fixture(file));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(f.list().count(), rowsAfter);
        QCOMPARE(f.deleteAllCount(), 0);
        QCOMPARE(f.unitSettingsReadCount(), settingsRead);
        QCOMPARE(deviceSettingsText(f) != settingsBefore, settingsRead > 0);
        if (listHasRows) {
            QCOMPARE(f.rowSummary(), keptRows);
        }
    }

    // Broken files: the read error box; the list and the device settings stay as they were.
    void brokenFiles_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // Rows with empty bytes use the named fixture; "." resolves to the fixtures folder itself,
        // and no_such_file.xml is absent.
        QTest::newRow("not XML") << "not_xml.xml" << QByteArray();
        QTest::newRow("wrong root") << "wrong_root.xml" << QByteArray();
        QTest::newRow("truncated") << "truncated.xml" << QByteArray();
        QTest::newRow("mismatched tags") << "mismatched.xml" << QByteArray();
        QTest::newRow("empty") << "empty.xml" << QByteArray();
        QTest::newRow("binary") << "binary.xml" << QByteArray();
        QTest::newRow("missing") << "no_such_file.xml" << QByteArray();
        QTest::newRow("folder") << "." << QByteArray();
        // Generated cases write their bytes to made.xml in the fixture's folder, since no fixture
        // file holds them.
        QTest::newRow("huge") << "" << hugeFile();
        QTest::newRow("more profiles than numbers") << "" << manyProfiles(256);
    }
    void brokenFiles() {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        const QString settingsBefore = deviceSettingsText(f);
        QString path = fixture(file);
        if (!bytes.isEmpty()) {
            QVERIFY(f.dir().writeFile("made.xml", bytes));
            path = f.dir().filePath("made.xml");
        }

        TestSupport::ModalBoxRecorder boxes;
        // One Ok is queued for the read error box; every broken case must bring up exactly that
        // one box.
        boxes.answer(QMessageBox::Ok);
        f.manager().importFile(path);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        QCOMPARE(boxes.seen().at(0).title, QString("Import from XML status"));
        QCOMPARE(boxes.seen().at(0).text,
                 QString("Failed to read the XML file specified. Please try again."));
        QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Warning);
        QCOMPARE(f.rowSummary(), keptRows);
        QCOMPARE(f.deleteAllCount(), 0);
        // The device settings string must match exactly, so no member was changed before the read
        // failed.
        QCOMPARE(deviceSettingsText(f), settingsBefore);
        QCOMPARE(f.unitSettingsReadCount(), 0);
    }

    void asManyProfilesAsNumbers() {
        XMLGeneratorParser::ReadFromXML reader;
        // 255 profiles with ids 0 to 254 are accepted by the reader alone, one below the 256 that
        // the import refuses.
        QVERIFY(reader.readBytes(manyProfiles(255)));
        QCOMPARE(reader.getProfileElements().size(), 255);
    }

    // Values outside the limits: the profiles are refused in one box, and even a replace
    // leaves the list as it was.
    void valuesOutsideTheLimits_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("replace") << "&Replace Profiles";
        QTest::newRow("add") << "&Add Profiles";
    }
    void valuesOutsideTheLimits() {
        QFETCH(QString, answer);
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        TestSupport::ModalBoxRecorder boxes;
        // The add-or-replace answer is queued first and the Ok for the refusal second, matching
        // the order in which the boxes appear.
        boxes.answerText(answer);
        boxes.answer(QMessageBox::Ok);
        f.manager().importFile(fixture("out_of_limits.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // The first box is the question; the second lists both profiles that break the limits, by
        // name and title.
        QCOMPARE(boxes.seen().size(), 2);
        QCOMPARE(boxes.seen().at(1).title, QString("Incompatible Profiles"));
        QCOMPARE(boxes.seen().at(1).text,
                 QString("The following profiles aren't compatible with the 48V Vantorel's "
                         "hardware limits. \n\nToo much - x\nToo high - y\n\nThey can not be "
                         "imported."));
        QCOMPARE(f.rowSummary(), keptRows);
        // Even when Replace was chosen, the list is not cleared, because the refusal comes before
        // any delete.
        QCOMPARE(f.deleteAllCount(), 0);
    }

    // Values that hold only together: the device settings' long press of 0.03 s needs the
    // short press of 0.01 s that follows it, a start current of 4.5 A the bulk current of 5 A
    // that follows it, a minimum starting voltage of 30 V the full voltage of 34 V. They read
    // in as they stand, and an export writes them back.
    void valuesThatHoldOnlyTogether() {
        XmlFixture f;
        QVERIFY(f.ok());
        // The list starts empty, so no add-or-replace question is asked.
        TestSupport::ModalBoxRecorder boxes;
        f.manager().importFile(fixture("quick_presses.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(f.unitSettingsReadCount(), 1);
        HParser::StructSettings* g = f.generator().getGlobalSettings();
        // The long press of 0.03 s is longer than the 0.01 s short press read after it, and both
        // stay as the file wrote them.
        QCOMPARE(g->getSetting("longpress_time_cs")->getValueString(), QString("0.03"));
        QCOMPARE(g->getSetting("shortpress_time_cs")->getValueString(), QString("0.01"));
        QCOMPARE(f.list().count(), 2);
        QCOMPARE(memberValue(f.profile(0), "start_I"), QString("4.5"));
        QCOMPARE(memberValue(f.profile(0), "bulk_I"), QString("5"));
        QCOMPARE(memberValue(f.profile(1), "min_start_V"), QString("30"));
        QCOMPARE(memberValue(f.profile(1), "start_I"), QString("4.5"));
        QCOMPARE(memberValue(f.profile(1), "bulk_start_V"), QString("32"));
        QCOMPARE(memberValue(f.profile(1), "full_V"), QString("34"));

        // The export writes under the file's own element names, such as longpress_time and
        // start_current, not under the member names.
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("out.xml"), true));
        const QByteArray out = f.dir().readFile("out.xml");
        for (const char* line : {"\t\t<longpress_time>0.03</longpress_time>\n",
                                 "\t\t<start_current>4.5</start_current>\n",
                                 "\t\t<min_starting_voltage>30</min_starting_voltage>\n",
                                 "\t\t<bulk_start_voltage>32</bulk_start_voltage>\n"}) {
            QVERIFY2(out.contains(line), line);
        }
    }

    // A file holds the displayed device settings only. The others (the calibration tweaks,
    // the temperature limit, the short press, as a charger was read with them) keep their
    // values unless the file names them, while a displayed one the file leaves out goes back
    // to its default.
    void deviceSettingsNoFileHolds() {
        XmlFixture f;
        QVERIFY(f.ok());
        HParser::StructSettings* g = f.generator().getGlobalSettings();
        // These values stand for members that a charger read would set but that the file does not
        // name.
        const QList<QPair<QString, QString>> charger = {
            {"current_tweak", "-0.5"},       {"voltage_tweak", "0.25"},
            {"temperature_tweak", "-10"},    {"temperature_limit_C", "85"},
            {"shortpress_time_cs", "0.03"},  {"debounce_time_cs", "0.1"},
            {"splashscreen_time_ds", "4.5"}, {"current_tare_period_m", "60"},
        };
        for (const auto& member : charger) {
            setMemberText(g, member.first, member.second);
        }
        auto valueOf = [g](const QString& name) { return g->getSetting(name)->getValueString(); };
        // The file names five displayed settings under their XML element names, which map onto
        // members with unit suffixes such as screensaver_delay_m.
        QVERIFY(f.dir().writeFile(
            "five.xml",
            "<VantorelProfiles>\n\t<GlobalSettings>\n\t\t<brightness>7</brightness>\n"
            "\t\t<flip_display>true</flip_display>\n\t\t<screensaver_delay>9</screensaver_delay>\n"
            "\t\t<longpress_time>0.9</longpress_time>\n"
            "\t\t<cable_resistance>0.5</cable_resistance>\n\t</GlobalSettings>\n"
            "</VantorelProfiles>\n"));
        f.manager().importFile(f.dir().filePath("five.xml"));
        QCOMPARE(f.unitSettingsReadCount(), 1);
        QCOMPARE(valueOf("brightness"), QString("7"));
        QCOMPARE(valueOf("flip_display"), QString("true"));
        QCOMPARE(valueOf("screensaver_delay_m"), QString("9"));
        QCOMPARE(valueOf("longpress_time_cs"), QString("0.9"));
        QCOMPARE(valueOf("cable_resistance_mohm"), QString("0.5"));
        // Set to 60 above, this displayed member is absent from the file and so falls back to 30.
        QCOMPARE(valueOf("current_tare_period_m"), QString("30"));  // displayed, left out
        // Every other charger value survives, because a member that is not displayed keeps its
        // value unless the file names it.
        for (const auto& member : charger) {
            if (member.first != "current_tare_period_m") {
                QCOMPARE(valueOf(member.first), member.second);
            }
        }

        // Named in the file, a member that is not displayed takes the file's value.
        f.manager().importFile(fixture("quick_presses.xml"));
        // The short press changes from 0.03 to 0.01 because quick_presses.xml names it, while
        // current_tweak keeps -0.5 because that file leaves it out.
        QCOMPARE(valueOf("shortpress_time_cs"), QString("0.01"));
        QCOMPARE(valueOf("longpress_time_cs"), QString("0.03"));
        QCOMPARE(valueOf("current_tweak"), QString("-0.5"));
    }

    // Only chemistry structs become profiles: a profile element that names one of the single
    // structs of the definitions (version, device settings, statistics, ...) is skipped like
    // an unknown chemistry, so no row can carry such a struct into the charger's profile
    // area. A replace with nothing left to import keeps the list.
    void singleStructsAreNoProfiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("listHasRows");
        QTest::addColumn<QStringList>("rows");
        // The fixture mixes one chemistry profile with single structs; only the chemistry profile,
        // named Real, becomes a row, numbered 0.
        QTest::newRow("among a chemistry, into an empty list")
            << TestSupport::readAll(fixture("single_structs.xml")) << false
            << QStringList{"Real|Custom|0"};
        // Both elements name single structs, so nothing is left to import even though Replace is
        // chosen.
        QTest::newRow("nothing but single structs, replacing")
            << QByteArray(
                   "<VantorelProfiles>\n"
                   "\t<profile id=\"0\"><name>Version</name><version>1</version></profile>\n"
                   "\t<profile id=\"1\"><chemistry>Barcode</chemistry></profile>\n"
                   "</VantorelProfiles>\n")
            << true << keptRows;
    }
    void singleStructsAreNoProfiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, listHasRows);
        QFETCH(QStringList, rows);
        XmlFixture f;
        QVERIFY(f.ok());
        if (listHasRows) {
            prepareList(f);
        }
        const QString settingsBefore = deviceSettingsText(f);
        QVERIFY(f.dir().writeFile("made.xml", bytes));
        TestSupport::ModalBoxRecorder boxes;
        // The Replace answer is queued and must be used, so the question still comes when every
        // element in the file is a single struct.
        if (listHasRows) {
            boxes.answerText("&Replace Profiles");
        }
        f.manager().importFile(f.dir().filePath("made.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(f.rowSummary(), rows);
        // No delete-all happens, so a replace with nothing to import keeps the three rows.
        QCOMPARE(f.deleteAllCount(), 0);
        for (int i = 0; i < f.list().count(); ++i) {
            // Every remaining row, kept or imported, must hold a chemistry struct.
            QCOMPARE(f.profile(i)->getSettings()->getStructType(), QString("chemistry"));
        }
        if (!listHasRows) {
            // On an empty list the single imported row comes in as inactive and marked default.
            QVERIFY(!f.row(0)->isActive());
            QVERIFY(f.row(0)->isDefault());
        }
        // The device's own structs are not touched by such elements either.
        QCOMPARE(deviceSettingsText(f), settingsBefore);
        // The version and barcode keep the fixture's values although the file has elements named
        // after those structs.
        QCOMPARE(f.generator().getVersionInfo()->getSetting("version")->getValueString(),
                 QString("2"));
        QCOMPARE(f.generator().getBarcode()->getSetting("barcode")->getValueString(),
                 QString("0000"));
    }

    // Unknown elements are skipped whole; the profiles around them arrive as written.
    void unknownElements() {
        XmlFixture f;
        QVERIFY(f.ok());
        TestSupport::ModalBoxRecorder boxes;
        f.manager().importFile(fixture("unknown_elements.xml"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // Both profiles arrive in file order, numbered 0 and 1, with their titles and descriptions
        // intact.
        QCOMPARE(f.rowSummary(), QStringList({"First|One|0", "Second|Two|1"}));
        // The active, default and modifiable flags of the two profiles come from the file, so they
        // differ between the rows.
        QVERIFY(f.row(0)->isActive());
        QVERIFY(!f.row(0)->isDefault());
        QVERIFY(!f.row(1)->isActive());
        QVERIFY(f.row(1)->isDefault());
        QVERIFY(f.profile(0)->isModifiable());
        QVERIFY(!f.profile(1)->isModifiable());
        // "start_current" stood inside an unknown element: the default stays.
        QCOMPARE(memberValue(f.profile(1), "start_I"), QString("0.13"));
    }

    // A failing export is reported and leaves the file that was there.
    void failingExport_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::newRow("read-only file") << "read-only";
        QTest::newRow("folder in its place") << "folder";
        QTest::newRow("symbolic link") << "link";
        QTest::newRow("missing folder") << "missing";
    }
    void failingExport() {
        QFETCH(QString, obstacle);
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        const QByteArray old = TestSupport::readAll(fixture("two_profiles.xml"));
        QString target = f.dir().filePath("export.xml");
        // Each obstacle makes the target unwritable in a different way, with an earlier file or
        // link whose content must survive.
        if (obstacle == "read-only") {
            QVERIFY(f.dir().writeFile("export.xml", old));
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner));
        } else if (obstacle == "folder") {
            QVERIFY(QDir(f.dir().path()).mkpath("export.xml/inner"));
        } else if (obstacle == "link") {
            QVERIFY(f.dir().writeFile("real.xml", old));
            QVERIFY(QFile::link(f.dir().filePath("real.xml"), target));
        } else {
            // The folder nowhere is never created, so the target's parent is missing.
            target = f.dir().filePath("nowhere/export.xml");
        }
        // The export reports failure by returning false; no box is answered here because
        // exportProfiles is called directly.
        QVERIFY(!f.manager().exportProfiles(target, true));
        if (obstacle == "read-only") {
            QCOMPARE(f.dir().readFile("export.xml"), old);
            // Write permission is restored so that the fixture's folder can be removed afterwards.
            QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        } else if (obstacle == "folder") {
            QVERIFY(QFileInfo(target).isDir());
        } else if (obstacle == "link") {
            QVERIFY(QFileInfo(target).isSymLink());
            QCOMPARE(f.dir().readFile("real.xml"), old);
        } else {
            QVERIFY(!QFileInfo::exists(f.dir().filePath("nowhere")));
        }
        // No temporary file left next to the target.
        const QMap<QString, QStringList> expected{{"read-only", {"export.xml"}},
                                                  {"folder", {"export.xml"}},
                                                  {"link", {"export.xml", "real.xml"}},
                                                  {"missing", {}}};
        QStringList left =
            QDir(f.dir().path())
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        // The filter keeps only names starting like the target, the link target or the missing
        // folder, ignoring any other files in the folder.
        left = left.filter(QRegularExpression("^(export|real|nowhere)"));
        QCOMPARE(left, expected.value(obstacle));
    }

    // Titles read from a charger can hold any byte, and some have no form in an XML file. Such
    // an export is refused with a box naming the profile and the field, and writes nothing
    // (an earlier file stays); once the texts are mended the export reads back whole.
    void unwritableTextsFromAnImage() {
        XmlFixture f;
        QVERIFY(f.ok());
        QVERIFY(importImage(f, "unwritable_texts.hex"));
        // Row 0's description holds U+FFFE and row 2's title holds U+0001; the summary shows them
        // as they were read from the image.
        QCOMPARE(f.rowSummary(),
                 QStringList({QString("Nickel|Cold") + QChar(0xFFFE) + "|0", "Good|Fast|1",
                              QString("Li") + QChar(0x01) + "on||2"}));
        const QString path = f.dir().filePath("export.xml");
        // This text must still be there after each refused export, proving that nothing was
        // written.
        QVERIFY(f.dir().writeFile("export.xml", "an earlier export"));
        const QString after =
            ", which an XML file cannot hold.\n\nChange the %1 of that profile, then export again.";

        photographExportBox(f, path, "xml-export-refused-description");
        // Only the first offending profile is named: row 1 is profile 0, so its description is
        // reported while row 3 is still left unmentioned.
        QList<TestSupport::ModalBoxRecorder::Box> boxes = boxesOfAnExport(f, path);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).title, QString("Export to XML Status"));
        QCOMPARE(boxes.at(0).icon, QMessageBox::Critical);
        QCOMPARE(boxes.at(0).text,
                 "Nothing was exported: the Description of the profile in row 1 "
                 "(\"Nickel\") holds the character U+FFFE" +
                     after.arg("Description"));
        QCOMPARE(f.dir().readFile("export.xml"), QByteArray("an earlier export"));

        // Once the description is mended, the next export stops at the next offending profile, row
        // 3, whose title shows a question mark for U+0001.
        f.profile(0)->getSettings()->getSetting("description")->setValueQuietly(QString("Cold"));
        photographExportBox(f, path, "xml-export-refused-title");
        boxes = boxesOfAnExport(f, path);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.at(0).text,
                 "Nothing was exported: the Name of the profile in row 3 "
                 "(\"Li?on\") holds the character U+0001" +
                     after.arg("Name"));
        QCOMPARE(f.dir().readFile("export.xml"), QByteArray("an earlier export"));

        f.profile(2)->getSettings()->getSetting("title")->setValueQuietly(QString("Lion"));
        {
            TestSupport::FileDialogAnswerer dialogs;
            dialogs.choose(path);
            // Only the replace question is answered, so a successful export through the dialog
            // must bring up no other box.
            TestSupport::ModalBoxRecorder onlyTheQuestion;
            onlyTheQuestion.answer(QMessageBox::Yes);
            f.manager().on_exportAsXMLButtonClicked(false);
            QVERIFY2(onlyTheQuestion.allAnswered(), qPrintable(onlyTheQuestion.problems()));
            QCOMPARE(onlyTheQuestion.seen().size(), 1);
        }
        QVERIFY(f.dir().readFile("export.xml").startsWith("<?xml"));
        f.clearRows();
        // Clearing the rows first makes the read-back the only source of the three rows, which
        // return with the mended texts and numbers 0 to 2.
        f.manager().importFile(path);
        QCOMPARE(f.rowSummary(), QStringList({"Nickel|Cold|0", "Good|Fast|1", "Lion||2"}));
    }

    void exportReplacesAnEarlierFile() {
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        QVERIFY(f.dir().writeFile("export.xml", "an earlier export"));
        QVERIFY(f.manager().exportProfiles(f.dir().filePath("export.xml"), false));
        const QByteArray bytes = f.dir().readFile("export.xml");
        QVERIFY(
            bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VantorelProfiles>\n"));
        // The three rows of prepareList produce exactly three profile elements, replacing the
        // earlier text entirely.
        QCOMPARE(bytes.count("<profile "), 3);
    }

    // The save dialog: ".xml" only for a name without any suffix; the folder is remembered; a
    // failure shows the export box.
    void exportThroughTheDialog_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::addColumn<bool>("fails");
        // A name with no suffix gets .xml; any suffix, even a double one, is kept as chosen.
        QTest::newRow("no suffix") << "profiles"
                                   << "profiles.xml" << false;
        QTest::newRow("other suffix") << "profiles.txt"
                                      << "profiles.txt" << false;
        QTest::newRow("double suffix") << "profiles.tar.gz"
                                       << "profiles.tar.gz" << false;
        // out/blocked.xml is made as a folder below, so the name blocked becomes blocked.xml and
        // the export fails.
        QTest::newRow("folder in its place") << "blocked"
                                             << "blocked.xml" << true;
    }
    void exportThroughTheDialog() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QFETCH(bool, fails);
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        QVERIFY(QDir(f.dir().path()).mkpath("saved_profiles"));
        QVERIFY(QDir(f.dir().path()).mkpath("out/blocked.xml"));
        // The remembered folder starts as the relative saved_profiles, which the dialog opens
        // inside the fixture's folder, as checked below.
        QCOMPARE(f.manager().getLastFolder(), QString("saved_profiles"));

        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(f.dir().filePath("out/" + chosen));
        TestSupport::ModalBoxRecorder boxes;
        if (fails) {
            boxes.answer(QMessageBox::Ok);
        }
        f.manager().on_exportAsXMLButtonClicked(false);
        QCOMPARE(dialogs.seen().size(), 1);
        QVERIFY(dialogs.allAnswered());
        QCOMPARE(dialogs.seen().at(0).title, QString("Select XML File to Export Profiles"));
        QCOMPARE(dialogs.seen().at(0).directory, f.dir().filePath("saved_profiles"));
        QCOMPARE(dialogs.seen().at(0).nameFilters.join(";;"),
                 QString("XML files (*.xml);;Any files (*.*)"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        // The stored export path carries the added suffix even when the export fails.
        QCOMPARE(f.manager().getExportFilePath(), f.dir().filePath("out/" + written));
        // The remembered folder becomes the absolute folder of the chosen file, whether or not the
        // export succeeded.
        QCOMPARE(f.manager().getLastFolder(), f.dir().filePath("out"));
        if (fails) {
            QCOMPARE(boxes.seen().size(), 1);
            QCOMPARE(boxes.seen().at(0).title, QString("Export to XML Status"));
            QCOMPARE(boxes.seen().at(0).text, QString("The profiles failed to be exported!"));
            QCOMPARE(boxes.seen().at(0).icon, QMessageBox::Critical);
            QVERIFY(QFileInfo(f.dir().filePath("out/blocked.xml")).isDir());
        } else {
            // A successful dialog export shows no box at all.
            QCOMPARE(boxes.seen().size(), 0);
            QCOMPARE(f.dir().readFile("out/" + written).count("<profile "), 3);
        }
    }

    void dialogsCancelled() {
        XmlFixture f;
        QVERIFY(f.ok());
        prepareList(f);
        {
            TestSupport::FileDialogAnswerer dialogs;
            dialogs.cancel();
            // Cancelling the save dialog opens one dialog and writes nothing.
            f.manager().on_exportAsXMLButtonClicked(true);
            QCOMPARE(dialogs.seen().size(), 1);
            QVERIFY(dialogs.allAnswered());
        }
        {
            TestSupport::FileDialogAnswerer dialogs;
            dialogs.cancel();
            f.manager().on_importFromXMLButtonClicked();
            QCOMPARE(dialogs.seen().size(), 1);
            QVERIFY(dialogs.allAnswered());
            QCOMPARE(dialogs.seen().at(0).title, QString("Select XML File to Import"));
        }
        QCOMPARE(f.rowSummary(), keptRows);
        // Neither cancelled dialog changes the remembered folder, and no .xml file appears in the
        // fixture's folder.
        QCOMPARE(f.manager().getLastFolder(), QString("saved_profiles"));
        QCOMPARE(QDir(f.dir().path()).entryList({"*.xml"}, QDir::Files), QStringList{});
    }

    void importThroughTheDialog() {
        XmlFixture f;
        QVERIFY(f.ok());
        TestSupport::FileDialogAnswerer dialogs;
        dialogs.choose(fixture("two_profiles.xml"));
        f.manager().on_importFromXMLButtonClicked();
        QCOMPARE(dialogs.seen().size(), 1);
        QVERIFY(dialogs.allAnswered());
        // The list starts empty, so the two profiles import without the add-or-replace question.
        QCOMPARE(f.list().count(), 2);
        QCOMPARE(f.manager().getImportFilePath(), fixture("two_profiles.xml"));
        // Importing remembers the absolute folder of the chosen file as the last folder.
        QCOMPARE(f.manager().getLastFolder(),
                 QFileInfo(fixture("two_profiles.xml")).absolutePath());
    }
};

VANTOREL_TEST_MAIN(XmlImportTest)
#include "tst_xmlimport.moc"
