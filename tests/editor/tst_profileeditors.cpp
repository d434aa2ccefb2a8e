// The profile editors: their forms, the grids they stack, and the end states of editing and
// "Override Defaults" driven by clicks, for every chemistry of the shipped definition files.
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/basicsettingsgrid.h"
#include "profile_editor/namesettingsgrid.h"
#include "profile_editor/newprofileedit.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslineedit.h"
#include "profile_editor/statssettingsgrid.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"

using HParser::StructSetting;
using HParser::StructSettings;

namespace {

// Both editors' Override Defaults buttons must carry exactly this rich-text tool tip. Both form
// tests compare it character for character, so even a markup change in either form breaks them.
const QString overrideTip = QStringLiteral(
    "<html><head/><body><p>Can generally be left at defaults. Leaving this button clicked "
    "disables autopopulating defaults.</p></body></html>");

// An advanced member of each chemistry, its default in master.vx worked out by hand, and a
// value that differs from it.
struct Advanced {
    // Name of the advanced setting in the profile's struct, passed to getSetting by both
    // importedProfile and profileEditEndStates.
    QString member;
    // Text getValueString gives once the default formula is applied: the setting's own string
    // (Lithium "0.2"), not the two-decimal text a field shows ("0.20").
    QString defaultText;
    // Value importedProfile writes into the member, so a test can tell whether the editor kept the
    // import or put the default back.
    double other;
    // The same value as getValueString reads it back, compared when the editor is expected to keep
    // the imported value.
    QString otherText;
};

// Only "Lithium" and "Nickel" are matched by name: any other string, including a misspelt
// chemistry, falls through to the Lead row.
Advanced advancedOf(const QString& chemistry) {
    if (chemistry == QLatin1String("Lithium")) {
        return {"start_I", "0.2", 1.5, "1.5"};  // (4 * 5) / 100
    }
    if (chemistry == QLatin1String("Nickel")) {
        return {"topup_time", "60", 90, "90"};
    }
    // Every chemistry other than Lithium and Nickel lands here, and the test data only ever passes
    // "Lead".
    return {"float_V", "13.54", 13.8, "13.8"};  // (14.4 * 94) / 100 rounded to 2 decimals
}

// Fields of a container, enabled or not.
QList<QWidget*> fieldsOf(QWidget* container) {
    // findChildren searches all descendants, not just direct children, so fields nested inside
    // inner widgets count too. Labels are left out, so the result holds only editable widgets,
    // enabled or not.
    QList<QWidget*> all;
    for (auto* f : container->findChildren<SettingsLineEdit*>()) {
        all << f;
    }
    for (auto* b : container->findChildren<SettingsCheckBox*>()) {
        all << b;
    }
    return all;
}

// "all", "none" or "some" of the fields are enabled.
QString enabledState(QWidget* container) {
    // Counts enabled fields first and then classifies them. Without the isEmpty check, a container
    // with no fields would give on == all.size() == 0 and read as "all".
    int on = 0;
    const QList<QWidget*> all = fieldsOf(container);
    for (QWidget* w : all) {
        on += w->isEnabled() ? 1 : 0;
    }
    if (all.isEmpty()) {
        return QStringLiteral("empty");
    }
    return on == all.size() ? QStringLiteral("all")
           : on == 0        ? QStringLiteral("none")
                            : QStringLiteral("some");
}

// A profile as the import leaves it: a copy whose members are all enabled, holding a
// non-default advanced value, marked advanced-edited or not.
std::unique_ptr<ProfileSettings> importedProfile(HParser::Generator* g, const QString& chemistry,
                                                 bool advancedEdited, bool withStats) {
    // Returns nullptr when the chemistry cannot be initialised from the generator. Every member is
    // then enabled and the advanced member is set to its non-default value before the profile
    // reaches any editor.
    auto p = std::make_unique<ProfileSettings>();
    if (!p->initialize(chemistry, g)) {
        return nullptr;
    }
    for (StructSetting* s : p->getSettings()->getSettings()) {
        s->markEnabled(true);
    }
    const Advanced a = advancedOf(chemistry);
    p->getSettings()->getSetting(a.member)->setValue(a.other);
    // The mark is set last, so it describes the finished profile that the editor sees on
    // construction.
    p->getSettings()->setAdvancedEdited(advancedEdited);
    if (withStats) {
        // The stats object is handed to setProfileStats even when "Profile stats" fails to load;
        // only its Wh and charge_count values stay unset in that case.
        auto* stats = new ProfileChemistry();
        if (stats->load(QStringLiteral("Profile stats"), g)) {
            stats->getSettings()->getSetting(QStringLiteral("Wh"))->setValue(960.0);
            stats->getSettings()->getSetting(QStringLiteral("charge_count"))->setValue(12.0);
        }
        p->setProfileStats(stats);
    }
    return p;
}

// Looks the widget up by objectName through all descendants and casts it. It gives nullptr when no
// widget of type T carries that name.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// Builds the cross product of every shipped definition file with the three chemistries. Each row
// is named "file chemistry", so a failure names both.
void addChemistryRows() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("chemistry");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        for (const char* c : {"Lithium", "Nickel", "Lead"}) {
            QTest::newRow(qPrintable(file + QLatin1Char(' ') + QLatin1String(c)))
                << file << QString::fromLatin1(c);
        }
    }
}

using Geometries = QList<QPair<const char*, QRect>>;

// The form as its file lays it out, where the suite's font fits those sizes. In a taller font
// the form grows higher to show its texts whole: then every section keeps its left edge and
// width and only moves down or grows.
void compareFormGeometry(QWidget* form, const QSize& size, const Geometries& geometries) {
    // The width must match the .ui width exactly, while the height may only grow.
    QCOMPARE(form->width(), size.width());
    QVERIFY2(form->height() >= size.height(), qPrintable(QString::number(form->height())));
    // The exact layout is only checked when the form kept its designed height. For example, if
    // ProfileEdit grows from 540 to 560 pixels high, profileStats may sit at y 423 instead of 403,
    // but must keep x 0 and width 450.
    const bool asLaidOut = form->height() == size.height();
    for (const auto& g : geometries) {
        auto* w = form->findChild<QWidget*>(QLatin1String(g.first));
        // On failure QVERIFY2 returns only from this helper, not from the calling test; the caller
        // must check currentTestFailed itself.
        QVERIFY2(w, g.first);
        if (asLaidOut) {
            QCOMPARE(w->geometry(), g.second);
        } else {
            QCOMPARE(w->x(), g.second.x());
            QCOMPARE(w->width(), g.second.width());
            QVERIFY2(w->y() >= g.second.y() && w->height() >= g.second.height(), g.first);
        }
    }
}

}  // namespace

// Covers both editors. ProfileEdit wraps an imported profile with name-less basic, advanced and
// statistics grids, while NewProfileEdit adds a name grid and has no statistics.
class TestProfileEditors : public QObject {
    Q_OBJECT
private slots:
    // The editors are shown in the suite's font (the entry function sets it).
    void initTestCase() {
        // Stops the suite before any geometry is compared if the font setup check fails. Then
        // Arial 9 is made the application font, which the pixel rectangles below depend on.
        VANTOREL_VERIFY_FONT_SETUP();
        qApp->setFont(QFont(QStringLiteral("Arial"), 9));
    }
    void profileEditForm();
    void profileEditStacksTheGrids_data() { addChemistryRows(); }
    void profileEditStacksTheGrids();
    void profileEditEndStates_data();
    void profileEditEndStates();
    void profileEditOverrideClicks();
    void profileEditFollowsMarkSetElsewhere();
    void profileEditWithoutStats();

    void newProfileEditForm();
    void newProfileEditStacksTheGrids_data() { addChemistryRows(); }
    void newProfileEditStacksTheGrids();
    void newProfileEditOverrideClicks();
    void newProfileEditEnterPressesNoButton();
};

// A Lithium profile with statistics, as the import leaves it, fills every section of the form.
void TestProfileEditors::profileEditForm() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    auto p = importedProfile(g.get(), QStringLiteral("Lithium"), false, true);
    ProfileEdit e(g.get(), p.get());
    QCOMPARE(e.objectName(), QStringLiteral("ProfileEdit"));
    QCOMPARE(e.windowTitle(), QStringLiteral("Form"));
    // The minimum size equals the laid-out size, so the ProfileEdit form cannot be shrunk below
    // what its sections need.
    QCOMPARE(e.minimumSize(), e.size());
    const Geometries geometries = {
        {"profileSettings", QRect(0, -4, 450, 120)},
        {"editAdvanced", QRect(10, 126, 430, 27)},
        {"hline2", QRect(30, 374, 390, 10)},
        {"profileStats", QRect(0, 403, 450, 135)},
        {"hline", QRect(30, 116, 390, 10)},
        {"profileSettingsAdvanced", QRect(0, 156, 450, 220)},
    };
    // The expected rectangles come from the form's own layout. profileSettings starts at y -4,
    // above the form's top edge.
    compareFormGeometry(&e, QSize(450, 540), geometries);
    // The lookups below dereference widgets by name without a null check. The test stops here when
    // compareFormGeometry has already failed, for example on a missing widget.
    if (QTest::currentTestFailed()) {
        return;
    }
    for (const char* line : {"hline", "hline2"}) {
        auto* f = child<QFrame>(&e, line);
        QCOMPARE(f->frameShape(), QFrame::HLine);
        QCOMPARE(f->frameShadow(), QFrame::Sunken);
    }
    // The checkable Override Defaults button carries the advanced-edited mark of the profile.
    auto* button = child<QPushButton>(&e, "editAdvanced");
    QVERIFY(button->isCheckable());
    QCOMPARE(button->text(), QStringLiteral("Override Defaults"));
    QCOMPARE(button->toolTip(), overrideTip);
    // The text is red while the button is enabled and grey (161, 160, 160) while it is disabled,
    // so the colour shows whether editing is on.
    QCOMPARE(button->styleSheet(),
             QStringLiteral("QPushButton#editAdvanced:enabled{\ncolor:red;\n}\n\n"
                            "QPushButton#editAdvanced:!enabled{\ncolor:rgb(161, 160, 160);\n}"));
    auto* label = child<QLabel>(&e, "label");
    QCOMPARE(label->text(), QStringLiteral("Profile Stats"));
    QCOMPARE(label->font().pointSize(), 12);
    // The heading sits at 180, 384, 100 x 17, grown about its centre when its text needs it.
    const QRect heading(180, 384, 100, 17);
    // A tolerance of one pixel allows for integer rounding when the label grows evenly about its
    // centre.
    QVERIFY(qAbs(label->geometry().center().x() - heading.center().x()) <= 1);
    QVERIFY(qAbs(label->geometry().center().y() - heading.center().y()) <= 1);
    // The label keeps its designed 100 x 17 size and only grows in a direction where its sizeHint
    // asks for more.
    QCOMPARE(label->size(), label->sizeHint().expandedTo(heading.size()));
}

// Runs for every shipped file and chemistry. qobject_cast on a layout gives null unless the
// container's layout is exactly that grid class (or derives from it).
void TestProfileEditors::profileEditStacksTheGrids() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    auto p = importedProfile(g.get(), chemistry, false, true);
    ProfileEdit e(g.get(), p.get());
    // The basic grid must sit in profileSettings, the advanced grid in profileSettingsAdvanced and
    // the statistics grid in profileStats, each installed as that container's layout.
    QVERIFY(qobject_cast<BasicSettingsGrid*>(child<QWidget>(&e, "profileSettings")->layout()));
    QVERIFY(qobject_cast<AdvancedSettingsGrid*>(
        child<QWidget>(&e, "profileSettingsAdvanced")->layout()));
    QVERIFY(qobject_cast<StatsSettingsGrid*>(child<QWidget>(&e, "profileStats")->layout()));
    // Seven statistics fields: four totals and three averages.
    QCOMPARE(child<QWidget>(&e, "profileStats")->findChildren<SettingsLineEdit*>().size(), 7);
    // Editing starts off.
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettings")), QStringLiteral("none"));
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettingsAdvanced")), QStringLiteral("none"));
    // Switching editing off again just after construction must leave both grids fully disabled and
    // the Override Defaults button disabled too.
    e.enableEditingSlot(false);
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettings")), QStringLiteral("none"));
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettingsAdvanced")), QStringLiteral("none"));
    QVERIFY(!child<QPushButton>(&e, "editAdvanced")->isEnabled());
}

// Four rows per chemistry, from the advanced-edited mark on import crossed with the editing
// switch. The columns give the expected enabled state of the basic and advanced grids and whether
// the imported advanced value survives.
void TestProfileEditors::profileEditEndStates_data() {
    QTest::addColumn<QString>("chemistry");
    QTest::addColumn<bool>("advancedEdited");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("basic");
    QTest::addColumn<QString>("advanced");
    QTest::addColumn<bool>("kept");
    for (const char* c : {"Lithium", "Nickel", "Lead"}) {
        const QByteArray n(c);
        // With editing off, nothing is enabled, but a profile marked advanced-edited keeps its
        // imported value.
        QTest::newRow(n + ": off, checked") << c << true << false << "none"
                                            << "none" << true;
        // Even with editing off, an unmarked profile gets its advanced default back, so the
        // restore does not wait for editing.
        QTest::newRow(n + ": off, unchecked") << c << false << false << "none"
                                              << "none" << false;
        // With editing on and the profile marked, both grids are editable.
        QTest::newRow(n + ": on, checked") << c << true << true << "all"
                                           << "all" << true;
        // With editing on but the profile unmarked, the advanced fields stay locked and show the
        // defaults.
        QTest::newRow(n + ": on, unchecked") << c << false << true << "all"
                                             << "none" << false;
    }
}

// Builds the editor on an imported profile, then applies the editing switch exactly as the
// settings pane does and checks the end state.
void TestProfileEditors::profileEditEndStates() {
    QFETCH(QString, chemistry);
    QFETCH(bool, advancedEdited);
    QFETCH(bool, editing);
    QFETCH(QString, basic);
    QFETCH(QString, advanced);
    QFETCH(bool, kept);
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    auto p = importedProfile(g.get(), chemistry, advancedEdited, true);
    const Advanced a = advancedOf(chemistry);
    StructSetting* member = p->getSettings()->getSetting(a.member);
    ProfileEdit e(g.get(), p.get());
    auto* button = child<QPushButton>(&e, "editAdvanced");
    // The button takes its checked state from the profile's mark at construction, before editing
    // is switched.
    QCOMPARE(button->isChecked(), advancedEdited);
    // As the settings pane does: switch editing right after construction.
    e.enableEditingSlot(editing);
    // The button is only usable while editing is on, yet its checked state is independent of the
    // switch.
    QCOMPARE(button->isEnabled(), editing);
    QCOMPARE(button->isChecked(), advancedEdited);
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettings")), basic);
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettingsAdvanced")), advanced);
    // For example, with Lithium unmarked start_I reads "0.2" even though the import wrote 1.5, and
    // with Lithium marked it still reads "1.5".
    QCOMPARE(member->getValueString(), kept ? a.otherText : a.defaultText);
    // Neither construction nor the editing switch may change the profile's mark.
    QCOMPARE(p->getSettings()->isAdvancedEdited(), advancedEdited);
    // Statistics are never editable.
    QCOMPARE(enabledState(child<QWidget>(&e, "profileStats")), QStringLiteral("none"));
}

// Follows one Lithium profile through a check, an edit, an editing off/on cycle and an uncheck.
void TestProfileEditors::profileEditOverrideClicks() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    auto p = importedProfile(g.get(), QStringLiteral("Lithium"), false, true);
    StructSettings* s = p->getSettings();
    ProfileEdit e(g.get(), p.get());
    // The editor is shown so that the clicked button and the focused field act as on screen.
    e.show();
    e.enableEditingSlot(true);
    auto* button = child<QPushButton>(&e, "editAdvanced");
    QWidget* advanced = child<QWidget>(&e, "profileSettingsAdvanced");
    // marks counts changes of the settings' advanced-edited mark, while modes counts the editor's
    // own editAdvancedSignal.
    QSignalSpy marks(s, SIGNAL(advancedEditedChanged(bool)));
    QSignalSpy modes(&e, SIGNAL(editAdvancedSignal(bool)));

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(button->isChecked());
    QVERIFY(s->isAdvancedEdited());
    QCOMPARE(enabledState(advanced), QStringLiteral("all"));
    // One click changes the mark once and emits the mode signal once, carrying true.
    QCOMPARE(marks.count(), 1);
    QCOMPARE(modes.count(), 1);
    QCOMPARE(modes.last().first().toBool(), true);

    // Edit an advanced value through its field.
    auto* start = advanced->findChildren<SettingsLineEdit*>().at(1);
    // The field is taken by index, which assumes findChildren returns the fields in row order
    // (min_start_V first, start_I second). This name check guards that assumption.
    QCOMPARE(start->getSetting()->getName(), QStringLiteral("start_I"));
    start->setFocus();
    start->selectAll();
    // selectAll makes the typed text replace the old value, and Return commits it to the setting.
    QTest::keyClicks(start, QStringLiteral("2.5"));
    QTest::keyClick(start, Qt::Key_Return);
    // The setting stores "2.5"; the field formats the same value with two decimals as "2.50".
    QCOMPARE(s->getSetting(QStringLiteral("start_I"))->getValueString(), QStringLiteral("2.5"));

    // Switching editing off and on keeps the value while the button stays checked.
    e.enableEditingSlot(false);
    // Editing off disables the advanced fields even though the button stays checked.
    QCOMPARE(enabledState(advanced), QStringLiteral("none"));
    e.enableEditingSlot(true);
    QCOMPARE(enabledState(advanced), QStringLiteral("all"));
    // The edited value survives the off/on cycle, and no default is put back while the mark holds.
    QCOMPARE(start->text(), QStringLiteral("2.50"));

    // Unchecking puts the defaults back.
    QTest::mouseClick(button, Qt::LeftButton);
    // The click both unchecks the button and clears the settings' mark.
    QVERIFY(!button->isChecked());
    QVERIFY(!s->isAdvancedEdited());
    QCOMPARE(enabledState(advanced), QStringLiteral("none"));
    // "0.20" is the Lithium default (4 * 5) / 100 in the field's two-decimal form.
    QCOMPARE(start->text(), QStringLiteral("0.20"));
    // Two in total: the editing off/on cycle added no mark changes, and only the uncheck did.
    QCOMPARE(marks.count(), 2);
}

// Sets the mark directly on the settings, not through the button, to check that the editor keeps
// the button in step.
void TestProfileEditors::profileEditFollowsMarkSetElsewhere() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    auto p = importedProfile(g.get(), QStringLiteral("Nickel"), false, true);
    ProfileEdit e(g.get(), p.get());
    e.enableEditingSlot(true);
    auto* button = child<QPushButton>(&e, "editAdvanced");
    QSignalSpy modes(&e, SIGNAL(editAdvancedSignal(bool)));
    // As when an edit backup is put back into the profile.
    p->getSettings()->setAdvancedEdited(true);
    // The button follows the mark without being clicked.
    QVERIFY(button->isChecked());
    p->getSettings()->setAdvancedEdited(false);
    QVERIFY(!button->isChecked());
    // A mark changed elsewhere updates the button without emitting editAdvancedSignal; only clicks
    // emit it.
    QCOMPARE(modes.count(), 0);
}

// Without statistics attached, the statistics area must hold no fields at all, only a single
// placeholder label.
void TestProfileEditors::profileEditWithoutStats() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    auto p = importedProfile(g.get(), QStringLiteral("Lead"), false, false);
    ProfileEdit e(g.get(), p.get());
    QWidget* stats = child<QWidget>(&e, "profileStats");
    QCOMPARE(stats->findChildren<SettingsLineEdit*>().size(), 0);
    const QList<QLabel*> labels = stats->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.first()->text(), QStringLiteral("No stats yet for this profile!"));
}

// Builds the form on a plain initialised profile that has not been marked as new.
void TestProfileEditors::newProfileEditForm() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    ProfileSettings p;
    QVERIFY(p.initialize(QStringLiteral("Lithium"), g.get()));
    NewProfileEdit e(g.get(), &p);
    QCOMPARE(e.objectName(), QStringLiteral("NewProfileEdit"));
    QCOMPARE(e.windowTitle(), QStringLiteral("Form"));
    // Unlike ProfileEdit, this form has no minimum size.
    QCOMPARE(e.minimumSize(), QSize(0, 0));
    const Geometries geometries = {
        {"editAdvanced", QRect(0, 220, 430, 27)},
        {"profileSettings", QRect(0, 94, 430, 120)},
        {"profileName", QRect(0, 0, 430, 91)},
        {"hline2", QRect(20, 210, 390, 10)},
        {"hline", QRect(20, 90, 390, 10)},
        {"profileSettingsAdvanced", QRect(0, 250, 430, 260)},
    };
    // Geometry is compared against the 430 x 520 designed size, with the same rule as for
    // ProfileEdit when the font makes the form taller.
    compareFormGeometry(&e, QSize(430, 520), geometries);
    if (QTest::currentTestFailed()) {
        return;
    }
    auto* button = child<QPushButton>(&e, "editAdvanced");
    QVERIFY(button->isCheckable());
    // The button is neither default nor autoDefault, so Enter in a field of an enclosing dialog
    // has no button to press; newProfileEditEnterPressesNoButton checks this behaviour.
    QVERIFY(!button->isDefault());
    QVERIFY(!button->autoDefault());
    QCOMPARE(button->text(), QStringLiteral("Override Defaults"));
    QCOMPARE(button->toolTip(), overrideTip);
    // Here the style sheet only makes the text red and has no rule for the disabled state.
    QCOMPARE(button->styleSheet(), QStringLiteral("QPushButton{\ncolor:red;\n}"));
}

// Runs for every shipped file and chemistry, on a profile marked as new before the editor is
// built.
void TestProfileEditors::newProfileEditStacksTheGrids() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    ProfileSettings p;
    QVERIFY(p.initialize(chemistry, g.get()));
    p.markAsNew();
    NewProfileEdit e(g.get(), &p);
    QWidget* name = child<QWidget>(&e, "profileName");
    QVERIFY(qobject_cast<NameSettingsGrid*>(name->layout()));
    QVERIFY(qobject_cast<BasicSettingsGrid*>(child<QWidget>(&e, "profileSettings")->layout()));
    QVERIFY(qobject_cast<AdvancedSettingsGrid*>(
        child<QWidget>(&e, "profileSettingsAdvanced")->layout()));
    const QList<SettingsLineEdit*> names = name->findChildren<SettingsLineEdit*>();
    // Two name fields: the profile's title and its description.
    QCOMPARE(names.size(), 2);
    // A new profile starts with the chemistry name as its title and "Custom" as its description.
    QCOMPARE(names.at(0)->text(), chemistry);
    QCOMPARE(names.at(1)->text(), QStringLiteral("Custom"));
    QCOMPARE(enabledState(name), QStringLiteral("all"));
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettings")), QStringLiteral("all"));
    // The name and basic grids are editable from the start, while the advanced grid waits for
    // Override Defaults.
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettingsAdvanced")), QStringLiteral("none"));
    QVERIFY(!child<QPushButton>(&e, "editAdvanced")->isChecked());
    QVERIFY(!p.getSettings()->isAdvancedEdited());
}

// Follows a new Nickel profile through three clicks: on, off and on again.
void TestProfileEditors::newProfileEditOverrideClicks() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    ProfileSettings p;
    QVERIFY(p.initialize(QStringLiteral("Nickel"), g.get()));
    p.markAsNew();
    StructSettings* s = p.getSettings();
    NewProfileEdit e(g.get(), &p);
    e.show();
    auto* button = child<QPushButton>(&e, "editAdvanced");
    QWidget* advanced = child<QWidget>(&e, "profileSettingsAdvanced");
    QSignalSpy marks(s, SIGNAL(advancedEditedChanged(bool)));

    // The first click sets the mark and unlocks the advanced fields.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(marks.count(), 1);
    QCOMPARE(marks.last().first().toBool(), true);
    QCOMPARE(enabledState(advanced), QStringLiteral("all"));
    // Index 6 is topup_time, the seventh Nickel advanced row after start_I, bulk_start_V, dV,
    // max_T, dTdt and topup_I. The name check guards that order.
    auto* topupTime = advanced->findChildren<SettingsLineEdit*>().at(6);
    QCOMPARE(topupTime->getSetting()->getName(), QStringLiteral("topup_time"));
    topupTime->setFocus();
    topupTime->selectAll();
    QTest::keyClicks(topupTime, QStringLiteral("120"));
    QTest::keyClick(topupTime, Qt::Key_Return);
    QCOMPARE(s->getSetting(QStringLiteral("topup_time"))->getValueString(), QStringLiteral("120"));

    // The second click clears the mark and puts the advanced defaults back.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(marks.count(), 2);
    QCOMPARE(marks.last().first().toBool(), false);
    QCOMPARE(enabledState(advanced), QStringLiteral("none"));
    // The 120 typed before is replaced by the default 60, both in the setting and in the field.
    QCOMPARE(s->getSetting(QStringLiteral("topup_time"))->getValueString(), QStringLiteral("60"));
    QCOMPARE(topupTime->text(), QStringLiteral("60"));

    // The third click unlocks the fields again.
    QTest::mouseClick(button, Qt::LeftButton);
    // Each click changes the mark exactly once.
    QCOMPARE(marks.count(), 3);
    QCOMPARE(enabledState(advanced), QStringLiteral("all"));
    // The basic fields stay editable throughout.
    QCOMPARE(enabledState(child<QWidget>(&e, "profileSettings")), QStringLiteral("all"));
}

// Places the editor in a dialog. A QPushButton inside a QDialog can take Enter as the dialog's
// default button, which this test rules out.
void TestProfileEditors::newProfileEditEnterPressesNoButton() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    ProfileSettings p;
    QVERIFY(p.initialize(QStringLiteral("Lead"), g.get()));
    // Inside a dialog, as on the wizard's page.
    QDialog dialog;
    // The layout is parented to the dialog, and adding the editor to it makes the dialog the
    // editor's parent.
    auto* box = new QVBoxLayout(&dialog);
    auto* e = new NewProfileEdit(g.get(), &p);
    box->addWidget(e);
    dialog.show();
    // The dialog is made the active window so that key events reach the focused field.
    QApplication::setActiveWindow(&dialog);
    auto* button = child<QPushButton>(e, "editAdvanced");
    // Every click of the button is counted, whether it comes from the mouse or from the keyboard.
    QSignalSpy clicks(button, SIGNAL(clicked(bool)));
    for (SettingsLineEdit* field : e->findChildren<SettingsLineEdit*>()) {
        // Disabled fields are skipped, because they would not act on the key presses the way an
        // editable field does.
        if (!field->isEnabled()) {
            continue;
        }
        field->setFocus();
        // Both Return and keypad Enter are sent, since a dialog handles either one as a
        // default-button press.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Enter);
    }
    // Neither key pressed the button, in any field.
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!button->isChecked());
    // The dialog stays open, so Enter did not accept it either.
    QVERIFY(dialog.isVisible());
}

VANTOREL_TEST_MAIN(TestProfileEditors)
#include "tst_profileeditors.moc"
