// The profile list rows: marks, labels, the "edited" mark, hovering, the edit backup, cloning
// and the rows' place in the list.
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/fonts/fontsetup.h"
#include "tests/image/codecfixture.h"
#include "tests/support/screenshots.h"
#include "tests/support/testmain.h"

namespace {

// Reads a member's value as text, so stored values compare as strings such as "false", "true" or
// "5", whatever the member's kind.
QString text(const ProfileSettings& p, const char* member) {
    return p.getSettings()->getSetting(QLatin1String(member))->getValueString();
}

// Callers dereference the result directly, so every name passed here must exist in the profile's
// settings.
HParser::StructSetting* member(const ProfileSettings& p, const char* name) {
    return p.getSettings()->getSetting(QLatin1String(name));
}

// findChild searches the whole widget tree below the row by object name and gives null when
// nothing matches.
QPushButton* button(ProfileName* row, const char* name) {
    return row->findChild<QPushButton*>(QLatin1String(name));
}

QLabel* label(ProfileName* row, const char* name) {
    return row->findChild<QLabel*>(QLatin1String(name));
}

// Rendering both icons at 16x16 and converting to ARGB32 lets two icons from different sources
// compare pixel by pixel.
QImage iconImage(const QIcon& icon) {
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The isNull check stops an icon resource that failed to load from matching a button whose icon is
// also empty.
bool showsIcon(QPushButton* b, const char* path) {
    const QImage wanted = iconImage(QIcon(QLatin1String(path)));
    return !wanted.isNull() && iconImage(b->icon()) == wanted;
}

// What the list does for a row while the "edited" mark is on: every member change refreshes
// the row's title and description.
void connectAllMembers(ProfileName* row) {
    // Uses string-based SIGNAL/SLOT, so settingValueChanged must be declared as a slot on
    // ProfileName for each connection to take.
    for (HParser::StructSetting* m : row->getProfileSettings()->getSettings()->getSettings()) {
        QObject::connect(m, SIGNAL(valueChanged()), row, SLOT(settingValueChanged()));
    }
}

// A change as the editors make it: through the member's normal setter for its kind.
void edit(const ProfileSettings& p, const QString& name, const QString& text) {
    // QVERIFY in a void helper returns only from this helper, not from the calling test. Text is
    // converted per kind: for Bool only "true" gives true, for Num "6" gives 6.0, and every other
    // kind takes the string unchanged.
    HParser::StructSetting* m = p.getSettings()->getSetting(name);
    QVERIFY(m != nullptr);
    switch (m->getKind()) {
        case HParser::StructSetting::Bool:
            m->setValue(text == "true");
            break;
        case HParser::StructSetting::Num:
            m->setValue(text.toDouble());
            break;
        default:
            m->setValue(text);
            break;
    }
}

}  // namespace

// Each private slot is a separate test, and a slot with a matching _data slot runs once per row of
// its table. Tests that set the shared profile list reset it to null before they end, so the next
// test starts without one.
class ProfileRowsTest : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all tests. The font check keeps the pixel geometries below repeatable, and
    // the resource registration makes the ":/new/images/" icons loadable, without which showsIcon
    // always fails.
    void initTestCase() {
        VANTOREL_VERIFY_FONT_SETUP();
        Q_INIT_RESOURCE(vantorel_images);
    }

    void aNewRowShowsTheProfileUnmarked() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lead", &f.generator()));
        member(p, "title")->setValue(QString("Pb 12V"));
        member(p, "description")->setValue(QString("Garage"));
        member(p, "active")->setValue(true);
        member(p, "defaultprofile")->setValue(true);
        // The spy is attached before the item is built, so any valueChanged emitted while the
        // constructor clears the marks would be counted.
        QSignalSpy activeSpy(member(p, "active"), SIGNAL(valueChanged()));

        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        QVERIFY(row != nullptr);
        QCOMPARE(row->getItem(), &item);
        QCOMPARE(row->getProfileSettings(), &p);
        // The item reports the row's 46-pixel height with zero width, both through sizeHint and
        // through the SizeHintRole data the list reads.
        QCOMPARE(item.sizeHint(), QSize(0, 46));
        QCOMPARE(item.data(Qt::SizeHintRole).toSize(), QSize(0, 46));

        // Whatever the profile held, the row starts unmarked and says so, without a signal.
        QCOMPARE(text(p, "active"), QString("false"));
        QCOMPARE(text(p, "defaultprofile"), QString("false"));
        QCOMPARE(activeSpy.count(), 0);
        QVERIFY(!row->isActive());
        QVERIFY(!row->isDefault());
        QVERIFY(!row->isEditing());
        QVERIFY(!row->hasReferenceCopy());
        QVERIFY(!row->hasEditBackup());

        QCOMPARE(row->getTitleText(), QString("Pb 12V"));
        QCOMPARE(row->getDescriptionText(), QString("Garage"));
        QCOMPARE(button(row, "activeProfileButton")->toolTip(), QString("Not Active"));
        QCOMPARE(button(row, "activeProfileButton")->styleSheet(), QString("border:none;"));
        QVERIFY(showsIcon(button(row, "activeProfileButton"), ":/new/images/nolight.PNG"));
        QCOMPARE(button(row, "defaultProfileButton")->toolTip(), QString("Not Default"));
        QCOMPARE(button(row, "defaultProfileButton")->styleSheet(),
                 QString("color: rgb(170,170,170); border:none;"));
        QCOMPARE(button(row, "defaultProfileButton")->text(), QString("D"));
        QCOMPARE(button(row, "deleteProfileButton")->toolTip(), QString("Delete Profile"));
        QCOMPARE(button(row, "deleteProfileButton")->styleSheet(),
                 QString("color: rgb(180,180,180); border:none;"));
        QCOMPARE(button(row, "deleteProfileButton")->text(), QString("x"));
        for (const char* name :
             {"activeProfileButton", "defaultProfileButton", "deleteProfileButton"}) {
            QCOMPARE(button(row, name)->cursor().shape(), Qt::PointingHandCursor);
        }
        // 184x46 is the row's size before any list lays it out.
        QCOMPARE(row->size(), QSize(184, 46));
        // The texts end before the divider (at 103), as high as the form makes them or as
        // their font needs.
        for (const auto& l : {std::make_pair("profileTitle", QRect(2, 5, 100, 20)),
                              std::make_pair("profileSubtitle", QRect(2, 25, 100, 16))}) {
            // With a form height of 20 and a font 22 pixels high, the expected title rectangle
            // becomes (2, 5, 100, 22).
            QRect expected = l.second;
            expected.setHeight(qMax(expected.height(), label(row, l.first)->fontMetrics().height()));
            QCOMPARE(label(row, l.first)->geometry(), expected);
        }
        // The divider starts at x 103, is 5 wide, and spans 8 to 38 vertically inside the 46-pixel
        // row.
        QCOMPARE(row->findChild<QFrame*>("line")->geometry(), QRect(103, 8, 5, 30));
        QVERIFY(label(row, "profileTitle")->font().bold());
        QVERIFY(!label(row, "profileSubtitle")->font().bold());
    }

    // All four combinations of the two marks, each with the icon, tooltips and default-button
    // style it should produce.
    void marksSetLooksAndValues_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("activeTip");
        QTest::addColumn<QString>("defaultStyle");
        QTest::addColumn<QString>("defaultTip");
        const QString grey = "color: rgb(170,170,170); border:none;";
        const QString black = "color: black; border:none;";
        QTest::newRow("neither") << false << false << ":/new/images/nolight.PNG"
                                 << "Not Active" << grey << "Not Default";
        QTest::newRow("active") << true << false << ":/new/images/greenlight.PNG"
                                << "Active" << grey << "Not Default";
        QTest::newRow("default") << false << true << ":/new/images/nolight.PNG"
                                 << "Not Active" << black << "Default";
        QTest::newRow("both") << true << true << ":/new/images/greenlight.PNG"
                              << "Active" << black << "Default";
    }

    void marksSetLooksAndValues() {
        QFETCH(bool, active);
        QFETCH(bool, isDefault);
        QFETCH(QString, icon);
        QFETCH(QString, activeTip);
        QFETCH(QString, defaultStyle);
        QFETCH(QString, defaultTip);
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Nickel", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        // From the opposite marks, so that every look really changes.
        row->setActive(!active);
        row->setDefault(!isDefault);
        // The spies start after the opposite marks are set, so they count only the emissions from
        // the two setters under test.
        QSignalSpy activeSpy(member(p, "active"), SIGNAL(valueChanged()));
        QSignalSpy defaultSpy(member(p, "defaultprofile"), SIGNAL(valueChanged()));

        row->setActive(active);
        row->setDefault(isDefault);
        QCOMPARE(row->isActive(), active);
        QCOMPARE(row->isDefault(), isDefault);
        QCOMPARE(text(p, "active"), QString(active ? "true" : "false"));
        QCOMPARE(text(p, "defaultprofile"), QString(isDefault ? "true" : "false"));
        // Each setter emits exactly one valueChanged on its member, even when both marks change.
        QCOMPARE(activeSpy.count(), 1);
        QCOMPARE(defaultSpy.count(), 1);
        QVERIFY(showsIcon(button(row, "activeProfileButton"), qPrintable(icon)));
        QCOMPARE(button(row, "activeProfileButton")->toolTip(), activeTip);
        QCOMPARE(button(row, "defaultProfileButton")->styleSheet(), defaultStyle);
        QCOMPARE(button(row, "defaultProfileButton")->toolTip(), defaultTip);
    }

    // The rows cover unmarked, active only, and both marks; the button clicks must request the
    // opposite of each.
    void buttonsAskForTheOppositeMark_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("isDefault");
        QTest::newRow("unmarked") << false << false;
        QTest::newRow("active") << true << false;
        QTest::newRow("default and active") << true << true;
    }

    void buttonsAskForTheOppositeMark() {
        QFETCH(bool, active);
        QFETCH(bool, isDefault);
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        row->setActive(active);
        row->setDefault(isDefault);
        QSignalSpy activeReq(row, SIGNAL(activeStatusChangeRequest(ProfileName*, bool)));
        QSignalSpy defaultReq(row, SIGNAL(defaultStatusChangeRequest(ProfileName*, bool)));
        QSignalSpy deleteReq(row, SIGNAL(deleteMeSignal(ProfileName*)));
        // The row is shown and exposed first so the simulated clicks reach visible, enabled
        // buttons.
        row->show();
        QVERIFY(QTest::qWaitForWindowExposed(row));

        QTest::mouseClick(button(row, "activeProfileButton"), Qt::LeftButton);
        QTest::mouseClick(button(row, "defaultProfileButton"), Qt::LeftButton);
        QTest::mouseClick(button(row, "deleteProfileButton"), Qt::LeftButton);

        QCOMPARE(activeReq.count(), 1);
        QCOMPARE(activeReq.at(0).at(0).value<ProfileName*>(), row);
        // The request carries the negated state: a row that is active asks for false, an unmarked
        // one asks for true.
        QCOMPARE(activeReq.at(0).at(1).toBool(), !active);
        QCOMPARE(defaultReq.count(), 1);
        QCOMPARE(defaultReq.at(0).at(1).toBool(), !isDefault);
        QCOMPARE(deleteReq.count(), 1);
        QCOMPARE(deleteReq.at(0).at(0).value<ProfileName*>(), row);
        // The row only asks: the marks are the list's to change.
        QCOMPARE(row->isActive(), active);
        QCOMPARE(row->isDefault(), isDefault);
    }

    // One member of each kind the edited mark must notice: the title and description text, a
    // number, a bit field and a flag.
    void editedMarkFollowsTheReferenceCopy_data() {
        QTest::addColumn<QString>("memberName");
        QTest::addColumn<QString>("changed");
        QTest::newRow("title") << "title"
                               << "LiFePO4";
        QTest::newRow("description") << "description"
                                     << "Winter";
        QTest::newRow("basic number") << "bulk_I"
                                      << "6";
        QTest::newRow("bit field") << "extraneous1"
                                   << "9";
        QTest::newRow("flag") << "active"
                              << "true";
    }

    void editedMarkFollowsTheReferenceCopy() {
        QFETCH(QString, memberName);
        QFETCH(QString, changed);
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        // Without these connections no edit would reach the row, and its labels would never
        // refresh.
        connectAllMembers(row);
        HParser::StructSetting* m = p.getSettings()->getSetting(memberName);
        QVERIFY(m != nullptr);
        // The original value is kept as text so edit() can restore it through the same per-kind
        // conversion.
        const QString original = m->getValueString();

        // Without a reference copy no change marks the title.
        edit(p, memberName, changed);
        QVERIFY(!row->getTitleText().endsWith("**"));
        edit(p, memberName, original);

        // The snapshot taken here is what later values are compared against; any difference
        // appends "**" to the shown title.
        row->takeReferenceCopy();
        edit(p, memberName, changed);
        // The title is read after the edit, so in the "title" row the expected label is
        // "LiFePO4**".
        const QString title = text(p, "title");
        QCOMPARE(row->getTitleText(), title + "**");
        QCOMPARE(row->getDescriptionText(), text(p, "description"));

        // Putting the original back makes the profile equal to its snapshot again, so the "**"
        // goes.
        edit(p, memberName, original);
        QCOMPARE(row->getTitleText(), text(p, "title"));

        // Dropping the copy drops the mark at the next change.
        edit(p, memberName, changed);
        QVERIFY(row->getTitleText().endsWith("**"));
        row->clearReferenceCopy();
        // Called directly, this stands in for the next member change that would refresh the
        // labels.
        row->settingValueChanged();
        QCOMPARE(row->getTitleText(), text(p, "title"));
    }

    // An import keeps a title longer than its array whole (only the image cuts it). The
    // reference must hold it whole too, or the row would show the mark with nothing edited.
    void editedMarkWithATitleLongerThanItsArray() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &f.generator()));
        // The quiet setter puts the 12-character title in place before the item is built.
        member(p, "title")->setValueQuietly(QString("ABCDEFGHIJKL"));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        connectAllMembers(row);
        row->takeReferenceCopy();
        QVERIFY(!row->differsFromReferenceCopy());
        // The mark clears when bulk_I goes back to 4, which only works because 4 is the value the
        // Lithium profile starts with.
        edit(p, "bulk_I", "6");
        QCOMPARE(row->getTitleText(), QString("ABCDEFGHIJKL**"));
        edit(p, "bulk_I", "4");
        QCOMPARE(row->getTitleText(), QString("ABCDEFGHIJKL"));
        QVERIFY(!row->differsFromReferenceCopy());
    }

    // setTitleText and setDescriptionText change only the labels; updateTitle and
    // updateDescription each re-read one member of the profile and leave the other label as it
    // was.
    void titleAndDescriptionSlotsReadTheProfile() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Nickel", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        row->setTitleText("typed");
        row->setDescriptionText("typed too");
        QCOMPARE(row->getTitleText(), QString("typed"));
        member(p, "title")->setValue(QString("NiMH 8 cell"));
        member(p, "description")->setValue(QString("Slow & gentle"));
        row->updateTitle();
        QCOMPARE(row->getTitleText(), QString("NiMH 8 cell"));
        QCOMPARE(row->getDescriptionText(), QString("typed too"));
        row->updateDescription();
        QCOMPARE(row->getDescriptionText(), QString("Slow & gentle"));
    }

    // Selection turns the background grey 200 and both texts italic while the title stays bold;
    // deselection goes back to white and upright.
    void selectionLooks() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lead", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        row->showSelected();
        QCOMPARE(row->styleSheet(), QString("background-color:rgb(200,200,200);"));
        QVERIFY(label(row, "profileTitle")->font().italic());
        QVERIFY(label(row, "profileSubtitle")->font().italic());
        QVERIFY(label(row, "profileTitle")->font().bold());
        row->showDeselected();
        QCOMPARE(row->styleSheet(), QString("background-color:rgb(255,255,255);"));
        QVERIFY(!label(row, "profileTitle")->font().italic());
        QVERIFY(!label(row, "profileSubtitle")->font().italic());
    }

    // An empty name stands for the row's own surface rather than a child widget.
    void hoveringTurnsTheDeleteButtonRed_data() {
        QTest::addColumn<QString>("over");
        QTest::newRow("title") << "profileTitle";
        QTest::newRow("description") << "profileSubtitle";
        QTest::newRow("active button") << "activeProfileButton";
        QTest::newRow("default button") << "defaultProfileButton";
        QTest::newRow("delete button") << "deleteProfileButton";
        QTest::newRow("empty part") << "";
    }

    void hoveringTurnsTheDeleteButtonRed() {
        QFETCH(QString, over);
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lead", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        QWidget window;
        window.resize(300, 120);
        // Parenting the row into a larger window leaves space around it for the pointer to leave.
        // At (20, 30) the row covers x 20 to 203 and y 30 to 75.
        row->setParent(&window);
        row->move(20, 30);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The pointer starts at window point (5, 5), outside the row, so the first style check
        // sees the button's resting grey.
        QTest::mouseMove(&window, QPoint(5, 5));
        QPushButton* del = button(row, "deleteProfileButton");
        QCOMPARE(del->styleSheet(), QString("color: rgb(180,180,180); border:none;"));

        QWidget* target = over.isEmpty() ? row : row->findChild<QWidget*>(over);
        QVERIFY(target != nullptr);
        // For the row itself, the point (120, 3) lies 3 pixels below the top edge, above where the
        // divider starts at y 8.
        const QPoint inside = over.isEmpty() ? QPoint(120, 3) : target->rect().center();
        QTest::mouseMove(target, inside);
        // QTRY_COMPARE polls while events run, because the hover style changes through enter and
        // leave events rather than at once.
        QTRY_COMPARE(del->styleSheet(), QString("color: rgb(255,0,0); border:none;"));
        // Window point (250, 100) lies outside the row's 20–203 by 30–75 area, so the row sees the
        // pointer leave.
        QTest::mouseMove(&window, QPoint(250, 100));
        QTRY_COMPARE(del->styleSheet(), QString("color: rgb(180,180,180); border:none;"));
        row->setParent(nullptr);  // back to the item, which deletes it
    }

    void restoringTheEditBackup_data() {
        QTest::addColumn<bool>("advancedAtBackup");
        QTest::newRow("advanced settings locked") << false;
        QTest::newRow("advanced settings edited") << true;
    }

    // Runs with the advanced settings either locked or edited when the backup is saved, and checks
    // that restoring brings back that state as well as the values.
    void restoringTheEditBackup() {
        QFETCH(bool, advancedAtBackup);
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        connectAllMembers(row);
        HParser::StructSettings* s = p.getSettings();
        member(p, "title")->setValue(QString("Pack A"));
        member(p, "bulk_I")->setValue(5.0);
        if (advancedAtBackup) {
            s->setAdvancedEdited(true);
            member(p, "start_I")->setEnabled(true);
            member(p, "start_I")->setValue(0.3);
        }
        // Default of start_I is bulk_I * 5 / 100.
        const QString startAtBackup = advancedAtBackup ? "0.3" : "0.25";
        QCOMPARE(text(p, "start_I"), startAtBackup);
        // Snapshot of the member values and the advanced flag that restoreEditBackup returns to.
        row->saveEditBackup();
        QVERIFY(row->hasEditBackup());

        // The edit: everything different, advanced settings unlocked.
        s->setAdvancedEdited(true);
        member(p, "start_I")->setEnabled(true);
        member(p, "start_I")->setValue(0.45);
        member(p, "bulk_I")->setValue(7.0);
        member(p, "title")->setValue(QString("Pack B"));
        member(p, "active")->setValue(true);
        QCOMPARE(row->getTitleText(), QString("Pack B"));

        // The spy starts after the edit, so only the restore's emission is counted: exactly one,
        // carrying the backed-up flag.
        QSignalSpy advancedSpy(s, SIGNAL(advancedEditedChanged(bool)));
        row->restoreEditBackup();
        QCOMPARE(advancedSpy.count(), 1);
        QCOMPARE(advancedSpy.at(0).at(0).toBool(), advancedAtBackup);
        QCOMPARE(s->isAdvancedEdited(), advancedAtBackup);
        QCOMPARE(text(p, "title"), QString("Pack A"));
        QCOMPARE(text(p, "bulk_I"), QString("5"));
        QCOMPARE(text(p, "start_I"), startAtBackup);
        QCOMPARE(text(p, "active"), QString("false"));
        QCOMPARE(member(p, "start_I")->isEnabled(), advancedAtBackup);
        // complete_I is never enabled by hand here, so its enabled state comes from the restored
        // advanced flag alone.
        QCOMPARE(member(p, "complete_I")->isEnabled(), advancedAtBackup);
        // The members' own setters ran, so the row's labels followed.
        QCOMPARE(row->getTitleText(), QString("Pack A"));
    }

    // With no backup saved, restoring leaves both the member values and the advanced flag as they
    // are.
    void restoringWithoutABackupChangesNothing() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Lithium", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        member(p, "title")->setValue(QString("Kept"));
        p.getSettings()->setAdvancedEdited(true);
        row->restoreEditBackup();
        QCOMPARE(text(p, "title"), QString("Kept"));
        QVERIFY(p.getSettings()->isAdvancedEdited());
    }

    void cloneCarriesLabelsAndMarksOnly() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileSettings p;
        QVERIFY(p.initialize("Nickel", &f.generator()));
        ProfileNameListWidget item(&p);
        ProfileName* row = item.getProfileName();
        row->setActive(true);
        row->setDefault(true);
        row->takeReferenceCopy();
        row->saveEditBackup();
        row->setEditing(true);
        row->setTitleText("Nickel**");
        row->setDescriptionText("shown text");

        // clone returns a new item owned by the caller; the unique_ptr deletes it, and with it its
        // own row, at the end of the test.
        std::unique_ptr<ProfileNameListWidget> copy(item.clone());
        ProfileName* copyRow = copy->getProfileName();
        QVERIFY(copyRow != nullptr && copyRow != row);
        QCOMPARE(copyRow->getItem(), copy.get());
        QCOMPARE(copyRow->getProfileSettings(), &p);
        // Label texts are copied as shown, "**" included, rather than rebuilt from the profile.
        QCOMPARE(copyRow->getTitleText(), QString("Nickel**"));
        QCOMPARE(copyRow->getDescriptionText(), QString("shown text"));
        QVERIFY(copyRow->isActive());
        QVERIFY(copyRow->isDefault());
        // Setting the marks on the clone's row leaves the shared profile's members true, with no
        // reset.
        QCOMPARE(text(p, "active"), QString("true"));
        QCOMPARE(text(p, "defaultprofile"), QString("true"));
        QCOMPARE(button(copyRow, "defaultProfileButton")->toolTip(), QString("Default"));
        QCOMPARE(button(copyRow, "activeProfileButton")->toolTip(), QString("Active"));
        // Editing state, the reference copy and the edit backup all stay with the original row.
        QVERIFY(!copyRow->isEditing());
        QVERIFY(!copyRow->hasReferenceCopy());
        QVERIFY(!copyRow->hasEditBackup());
        QCOMPARE(copy->sizeHint(), QSize(0, 46));
    }

    void rowsInTheList() {
        CodecFixture f;
        QVERIFY(f.ok());
        QListWidget list;
        // The list is a static shared by every item, so it is set before any addToList and cleared
        // at the end.
        ProfileNameListWidget::setProfileList(&list);
        ProfileSettings a, b, c;
        QVERIFY(a.initialize("Nickel", &f.generator()));
        QVERIFY(b.initialize("Lead", &f.generator()));
        QVERIFY(c.initialize("Lithium", &f.generator()));
        auto* first = new ProfileNameListWidget(&a);
        auto* second = new ProfileNameListWidget(&b);
        auto* between = new ProfileNameListWidget(&c);
        first->addToList();
        second->addToList();
        // Inserting at 1 places the third item between the two already appended, giving the order
        // a, c, b.
        between->insertIntoList(1);
        QCOMPARE(list.count(), 3);
        QCOMPARE(list.item(1), between);
        for (int i = 0; i < 3; ++i) {
            auto* item = static_cast<ProfileNameListWidget*>(list.item(i));
            QCOMPARE(ProfileNameListWidget::rowWidgetAt(&list, i), item->getProfileName());
            QCOMPARE(list.itemWidget(item), item->getProfileName());
        }
        QCOMPARE(ProfileNameListWidget::rowWidgetAt(&list, 0)->getProfileSettings(), &a);
        QCOMPARE(ProfileNameListWidget::rowWidgetAt(&list, 1)->getProfileSettings(), &c);
        // Index 3 is past the last of the three rows, so no widget is returned.
        QCOMPARE(ProfileNameListWidget::rowWidgetAt(&list, 3), nullptr);

        // Taking a row out of the list destroys its row widget (once events run); the
        // profile stays.
        QPointer<ProfileName> gone = between->getProfileName();
        QListWidgetItem* taken = list.takeItem(1);
        QCOMPARE(taken, between);
        // The row is destroyed through a deferred delete, so the posted DeferredDelete events are
        // flushed before checking the guarded pointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(gone.isNull());
        QVERIFY(between->getProfileName() == nullptr);
        // After takeItem the item belongs to the caller and must be deleted here.
        delete taken;
        // The profile still holds the title initialize gave it, showing that removing the row left
        // the settings alone.
        QCOMPARE(text(c, "title"), QString("Lithium"));

        // A moved row is a clone put back in.
        QListWidgetItem* moving = list.takeItem(0);
        // After item 0 is taken, the list holds only b. Inserting the clone at 1 appends it after
        // b, so row 1 shows profile a.
        auto* moved = static_cast<ProfileNameListWidget*>(moving)->clone();
        moved->insertIntoList(1);
        delete moving;
        QCOMPARE(ProfileNameListWidget::rowWidgetAt(&list, 1)->getProfileSettings(), &a);
        list.clear();
        // clear deletes the items, and the flush destroys their row widgets while the list and the
        // profiles still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProfileNameListWidget::setProfileList(nullptr);
    }

    void withoutAListRowsStayOut() {
        CodecFixture f;
        QVERIFY(f.ok());
        ProfileNameListWidget::setProfileList(nullptr);
        ProfileSettings p;
        QVERIFY(p.initialize("Lead", &f.generator()));
        ProfileNameListWidget item(&p);
        item.addToList();
        item.insertIntoList(0);
        QVERIFY(item.listWidget() == nullptr);
        QVERIFY(item.getProfileName()->parent() == nullptr);
    }

    // A row in a list as wide as the main window's shows its whole title and description left
    // of the divider, selected (italic) or not, with and without the list's scroll bar; a
    // text that fits keeps the form's font.
    void textsStayLeftOfTheDivider_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("edited");
        QTest::addColumn<bool>("fitsTheFormFont");
        // Titles of up to 12 characters and descriptions of up to 13; only the short pair is
        // expected to keep the form's 10-point font.
        QTest::newRow("short") << "Pb 12V" << "Garage" << false << true;
        QTest::newRow("12 characters") << "Lead Acid 12" << "Winter Charge" << false << false;
        QTest::newRow("11 characters, edited") << "Lithium 48V" << "0123456789012" << true << false;
        QTest::newRow("widest letters, edited") << "WWWWWWWWWWW" << "MMMMMMMMMMMMM" << true << false;
    }
    void textsStayLeftOfTheDivider() {
        QFETCH(QString, title);
        QFETCH(QString, description);
        QFETCH(bool, edited);
        QFETCH(bool, fitsTheFormFont);
        CodecFixture f;
        QVERIFY(f.ok());
        QListWidget list;
        // The 1-pixel item border makes each row take 47 pixels in the list, which the heights
        // below count on.
        list.setStyleSheet("QListWidget::item { border-bottom: 1px solid black; }");
        ProfileNameListWidget::setProfileList(&list);
        std::vector<std::unique_ptr<ProfileSettings>> profiles;
        // The profiles live in a vector that is still alive when clear and the deferred-delete
        // flush remove the items and rows.
        for (int i = 0; i < 12; ++i) {
            profiles.emplace_back(new ProfileSettings);
            QVERIFY(profiles.back()->initialize("Lithium", &f.generator()));
            auto* item = new ProfileNameListWidget(profiles.back().get());
            item->addToList();
        }
        ProfileName* row = ProfileNameListWidget::rowWidgetAt(&list, 0);
        connectAllMembers(row);
        // Taken before the edits, so the bulk_I change below adds the "**" mark.
        row->takeReferenceCopy();
        if (edited) {
            member(*profiles[0], "bulk_I")->setValue(6.0);
            member(*profiles[0], "title")->setValue(title);
            // The titles in the edited rows are 11 characters, so the expected label is the whole
            // title plus "**", 13 characters in all.
            QCOMPARE(row->getTitleText(), title.left(11) + "**");
        } else {
            // Unedited rows get the text straight into the label, including the 12-character title
            // the edited path never uses.
            row->setTitleText(title);
        }
        row->setDescriptionText(description);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // Tall enough for every row, then low enough for the scroll bar to take its width.
        for (const int height : {12 * 47 + 4, 300}) {
            for (const bool selected : {false, true}) {
                list.resize(200, height);
                selected ? row->showSelected() : row->showDeselected();
                QApplication::processEvents();
                const QString what = QStringLiteral("%1 high%2").arg(height).arg(
                    selected ? QStringLiteral(", selected") : QString());
                // The row follows the viewport's width, which shrinks when the scroll bar takes
                // its share of the 200 pixels.
                QCOMPARE(row->width(), list.viewport()->width());
                QCOMPARE(list.verticalScrollBar()->isVisible(), height == 300);
                const QRect divider = row->findChild<QFrame*>("line")->geometry();
                QLabel* texts[] = {label(row, "profileTitle"), label(row, "profileSubtitle")};
                for (QLabel* l : texts) {
                    const QFontMetrics fm = l->fontMetrics();
                    const QRect g = l->geometry();
                    // The label's right edge must stay left of the divider's left edge in every
                    // layout checked.
                    QVERIFY2(g.right() < divider.left(), qPrintable(what + ": " + l->text()));
                    // A label at least as wide as its text's advance shows the text uncut.
                    QVERIFY2(g.width() >= fm.horizontalAdvance(l->text()),
                             qPrintable(what + ": " + l->text() + " is cut"));
                    QVERIFY2(g.height() >= fm.height(), qPrintable(what + ": " + l->text()));
                    QVERIFY2(g.top() >= 0 && g.bottom() < row->height(), qPrintable(what));
                    QVERIFY(l->font().italic() == selected);
                }
                QVERIFY(texts[0]->geometry().bottom() < texts[1]->geometry().top());
                if (fitsTheFormFont) {
                    // Only a text that fits keeps the 10-point form font; the other rows may use a
                    // smaller one.
                    QCOMPARE(texts[0]->font().pointSize(), 10);
                    QCOMPARE(texts[1]->font().pointSize(), 10);
                }
                // The divider and the buttons in the form's order, inside the row, apart.
                QRect previous = divider;
                for (const char* name :
                     {"activeProfileButton", "defaultProfileButton", "deleteProfileButton"}) {
                    const QRect g = button(row, name)->geometry();
                    QVERIFY2(g.left() > previous.right(), name);
                    QVERIFY2(QRect(QPoint(0, 0), row->size()).contains(g), name);
                    previous = g;
                }
                // The file name joins the data tag with the height and selection, so each of the
                // four layouts per row gets its own shot.
                TestSupport::saveShot(&list, QStringLiteral("profile-rows-") + QTest::currentDataTag() + " " +
                                    what);
            }
        }
        list.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProfileNameListWidget::setProfileList(nullptr);
    }

    // Screenshots of rows in their states, in a list as wide as the main window's.
    void screenshots() {
        CodecFixture f;
        QVERIFY(f.ok());
        QListWidget list;
        // With no selection mode, the only selected look is the one showSelected paints on row 4.
        list.setSelectionMode(QAbstractItemView::NoSelection);
        list.setStyleSheet("QListWidget::item { border-bottom: 1px solid black; }");
        // 6 * 47 + 4 = 286 pixels fits all six bordered rows without a scroll bar.
        list.resize(200, 6 * 47 + 4);
        ProfileNameListWidget::setProfileList(&list);
        const char* chemistries[] = {"Nickel", "Lead", "Lithium", "Lead", "Lithium", "Nickel"};
        const char* titles[] = {"Default", "Active", "Edited", "Hover", "Selected", "ABCDEFGHIJK"};
        const char* subtitles[] = {"Custom", "Fast", "Winter", "Summer", "Bench", "ABCDEFGHIJKLM"};
        std::vector<std::unique_ptr<ProfileSettings>> profiles;
        for (int i = 0; i < 6; ++i) {
            profiles.emplace_back(new ProfileSettings);
            QVERIFY(profiles.back()->initialize(chemistries[i], &f.generator()));
            member(*profiles.back(), "title")->setValue(QString(titles[i]));
            member(*profiles.back(), "description")->setValue(QString(subtitles[i]));
            auto* item = new ProfileNameListWidget(profiles.back().get());
            item->addToList();
            item->getProfileName()->showDeselected();
        }
        auto row = [&list](int i) { return ProfileNameListWidget::rowWidgetAt(&list, i); };
        row(0)->setActive(true);
        row(0)->setDefault(true);
        row(1)->setActive(true);
        connectAllMembers(row(2));
        row(2)->takeReferenceCopy();
        // The change after the reference copy puts the "**" mark on row 2.
        member(*profiles[2], "bulk_I")->setValue(6.0);
        QVERIFY(row(2)->getTitleText().endsWith("**"));
        row(4)->showSelected();
        row(4)->setActive(true);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // The pointer is moved into row 3, and the shot waits until its delete button has turned
        // red.
        QTest::mouseMove(row(3), QPoint(60, 20));
        QTRY_VERIFY(button(row(3), "deleteProfileButton")->styleSheet().contains("255,0,0"));
        TestSupport::saveShot(&list, "profile_rows_list");
        const char* names[] = {"row_default", "row_active",   "row_edited",
                               "row_hover",   "row_selected", "row_long_texts"};
        for (int i = 0; i < 6; ++i) {
            TestSupport::saveShot(row(i), names[i]);
        }
        list.clear();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ProfileNameListWidget::setProfileList(nullptr);
    }
};

// The macro supplies main() for this test class, and the moc include compiles the meta-object code
// its slots need.
VANTOREL_TEST_MAIN(ProfileRowsTest)
#include "tst_profilerows.moc"
