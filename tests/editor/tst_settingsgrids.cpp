// The settings grids built from the shipped definition files for every chemistry and from
// small fixtures: rows by grid position, widget sizes, maximum lengths, shown values, tool
// tips from the tooltip file, and the enabled states that editing and advanced mode give.
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QtTest>
#include <memory>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/basicsettingsgrid.h"
#include "profile_editor/namesettingsgrid.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslineedit.h"
#include "profile_editor/statssettingsgrid.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"

using HParser::StructSetting;
using HParser::StructSettings;

namespace {

// One expected row of a grid: member name, display name, unit, shown text, and how the tool
// tip from the tooltip file begins ("" for none).
struct Row {
    // Name of the setting the field or checkbox is bound to, matched against
    // getSetting()->getName().
    QString member;
    // Text of the row's name label; the advanced grid shows it bold and followed by a colon.
    QString display;
    // Unit label text; it is empty for the bool row, which basicGridRows uses to pick the checkbox
    // branch.
    QString unit;
    // Text the field shows, or "true"/"false" for the checkbox's checked state.
    QString shown;
    // Prefix the label's tool tip must start with, after the "<FONT>" tag it is wrapped in.
    QString tip;
};

// Worked out by hand from master.vx (defaults and decimals are the same in every shipped
// file) and setting_tooltips.txt.
QList<Row> basicRows(const QString& chemistry) {
    // Rows are listed in grid order. Lithium and Lead have two rows, and Nickel has three, ending
    // with the thermistor checkbox.
    if (chemistry == QLatin1String("Lithium")) {
        return {{"full_V", "Full Voltage", "Volts", "29.40", "Final charging voltage of the pack"},
                {"bulk_I", "Bulk Current", "Amps", "4.0", "Main charging current in amps. Stay"}};
    }
    if (chemistry == QLatin1String("Nickel")) {
        return {
            {"nominal_full_V", "Nominal Voltage", "Volts", "24.0", "Nominal voltage of the"},
            {"bulk_I", "Bulk Current", "Amps", "2.0",
             "Main charging current in amps. A "
             "common choice is 0.5"},
            {"external_thermistor", "Thermistor Reqd?", "", "false", "Tick when a temperature"}};
    }
    // Any chemistry not matched above falls through to the Lead rows.
    return {{"full_V", "Full Voltage", "Volts", "14.40", "Absorption voltage of the battery"},
            {"bulk_I", "Bulk Current", "Amps", "4.0",
             "Main charging current in amps. A common "
             "choice is 10"}};
}

// Rows are listed in grid order. Defaults that come from formulas are worked out from the basic
// values above: for example, the Lithium complete_I (4 * 3) / 80 = 0.15 is shown as "0.15".
QList<Row> advancedRows(const QString& chemistry) {
    if (chemistry == QLatin1String("Lithium")) {
        // min_start_V (29.4 * 50) / 100, start_I (4 * 5) / 100, bulk_start_V (29.4 * 70) / 100,
        // complete_I (4 * 3) / 80.
        return {{"min_start_V", "Min Starting Voltage", "Volts", "14.70", "Below this pack"},
                {"start_I", "Start Current", "Amps", "0.20", "Gentle current used while the pack"},
                {"bulk_start_V", "Bulk Start Voltage", "Volts", "20.58", "The pack voltage above"},
                {"complete_I", "Charge Complete Current", "Amps", "0.15", "Once the pack"}};
    }
    // Nickel has eight advanced rows, more than either other chemistry.
    if (chemistry == QLatin1String("Nickel")) {
        // bulk_start_V (24 * 3) / 4, topup_I (2 * 10) / 100, max_V (24 * 14) / 10.
        return {{"start_I", "Slow Start Current", "Amps", "0.5",
                 "Gentle current used while a "
                 "deeply discharged pack"},
                {"bulk_start_V", "Bulk Start Voltage", "Volts", "18.00", "The pack voltage above"},
                {"dV", "-Delta V Termination", "mV/cell", "5",
                 "The charge ends when the pack "
                 "voltage falls"},
                {"max_T", "Max Temp Termination", "°C", "50",
                 "The charge ends when the pack "
                 "reaches"},
                {"dTdt", "dT/dt Termination", "°C/min", "1.0",
                 "The charge ends when the pack "
                 "temperature"},
                {"topup_I", "Top-up Current", "Amps", "0.20", "Small current applied"},
                {"topup_time", "Top-up Time", "min", "60", "How long, in minutes"},
                {"max_V", "Max Voltage", "Volts", "33.60", "Safety limit"}};
    }
    // start_I (4 * 10) / 100, float_V (14.4 * 94) / 100 = 13.536, complete_I (4 * 5) / 100.
    return {{"start_I", "Start Current", "Amps", "0.40",
             "Gentle current used while a deeply "
             "discharged battery"},
            {"float_V", "Float Voltage", "Volts", "13.54", "Voltage held after the battery"},
            {"complete_I", "Charge Complete Current", "Amps", "0.20", "The charge at the full"}};
}

// Installs a grid on a container that then owns it and its widgets.
template <typename Grid>
Grid* install(QWidget* container, Grid* grid) {
    // setLayout makes the container own the grid and the widgets the grid builds, so the container
    // on the stack deletes them at the end of each test. The grid comes back typed for the calls
    // that follow.
    container->setLayout(grid);
    return grid;
}

// Gives null for an empty cell and for a cell whose item is a spacer rather than a widget.
QWidget* widgetAt(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? item->widget() : nullptr;
}

// itemAtPosition gives only one item per cell, so this misses a spacer that shares its cell with a
// widget; spacerAmong handles that case.
QSpacerItem* spacerAt(QGridLayout* grid, int row, int column) {
    QLayoutItem* item = grid->itemAtPosition(row, column);
    return item ? item->spacerItem() : nullptr;
}

// The spacer among the items at a cell (a cell may hold a widget and a spacer).
QSpacerItem* spacerAmong(QGridLayout* grid, int row, int column) {
    // Scans every item and compares its top-left position, returning the first spacer found at the
    // cell, or null when there is none.
    for (int i = 0; i < grid->count(); ++i) {
        int r, c, rs, cs;
        grid->getItemPosition(i, &r, &c, &rs, &cs);
        if (r == row && c == column && grid->itemAt(i)->spacerItem()) {
            return grid->itemAt(i)->spacerItem();
        }
    }
    return nullptr;
}

QString labelText(QGridLayout* grid, int row, int column) {
    auto* label = qobject_cast<QLabel*>(widgetAt(grid, row, column));
    // The "<no label>" text makes a failing QCOMPARE show a missing or non-label cell instead of
    // dereferencing null.
    return label ? label->text() : QStringLiteral("<no label>");
}

// Duplicates are kept on purpose, so hiddenMembersInNoGrid can count how often each setting
// appears.
QList<StructSetting*> boundSettings(QWidget* container) {
    QList<StructSetting*> bound;
    for (auto* f : container->findChildren<SettingsLineEdit*>()) {
        bound << f->getSetting();
    }
    for (auto* b : container->findChildren<SettingsCheckBox*>()) {
        bound << b->getSetting();
    }
    return bound;
}

// One row per shipped definition file and chemistry, named "file chemistry".
void addFileAndChemistryRows() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("chemistry");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        for (const char* chemistry : {"Lithium", "Nickel", "Lead"}) {
            QTest::newRow(qPrintable(file + QLatin1Char(' ') + QLatin1String(chemistry)))
                << file << QString::fromLatin1(chemistry);
        }
    }
}

}  // namespace

class TestSettingsGrids : public QObject {
    Q_OBJECT
private slots:
    // Only checks the font setup; these tests compare sizes taken from font metrics, not fixed
    // form rectangles.
    void initTestCase() { VANTOREL_VERIFY_FONT_SETUP(); }
    void nameGridRows_data() { addFileAndChemistryRows(); }
    void nameGridRows();
    void nameGridWithOneDisplayedMember();
    void basicGridRows_data() { addFileAndChemistryRows(); }
    void basicGridRows();
    void basicGridEditSettings();
    void advancedGridRows_data() { addFileAndChemistryRows(); }
    void advancedGridRows();
    void advancedGridModes();
    void hiddenMembersInNoGrid_data() { addFileAndChemistryRows(); }
    void hiddenMembersInNoGrid();
    void statsGridLayout();
    void statsGridHoursRule_data();
    void statsGridHoursRule();
    void statsGridShowsWholeValues();
    void statsGridEmpty();
};

// Each name row holds a 65-wide spacer, an 18-point field, a 30-wide spacer, a 15-point label and
// an expanding spacer, in columns 0 to 4.
void TestSettingsGrids::nameGridRows() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    ProfileSettings profile;
    QVERIFY(profile.initialize(chemistry, g.get()));
    QWidget container;
    auto* grid = install(&container, new NameSettingsGrid(profile.getSettings(), g.get()));
    // Exactly two rows, with no leading or trailing spacer rows.
    QCOMPARE(grid->rowCount(), 2);
    // Label text and maximum length per row: 11 characters for the name and 13 for the
    // description.
    const QList<QPair<QString, int>> expected = {{"Name", 11}, {"Description", 13}};
    const QStringList values = {chemistry, QStringLiteral("Custom")};
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(spacerAt(grid, r, 0)->sizeHint(), QSize(65, 0));
        auto* field = qobject_cast<SettingsLineEdit*>(widgetAt(grid, r, 1));
        QVERIFY(field);
        // The maximum length limits what the user can type into the field.
        QCOMPARE(field->maxLength(), expected.at(r).second);
        QCOMPARE(field->text(), values.at(r));
        QCOMPARE(field->width(), 150);
        // 34 high, or as high as the 18-point text needs inside the field's 2-pixel border.
        QCOMPARE(field->height(), qMax(34, field->fontMetrics().height() + 4));
        QCOMPARE(field->font().pointSize(), 18);
        // Name fields start enabled, so a new name can be typed at once.
        QVERIFY(field->isEnabled());
        QCOMPARE(spacerAt(grid, r, 2)->sizeHint(), QSize(30, 0));
        QCOMPARE(labelText(grid, r, 3), expected.at(r).first);
        QCOMPARE(widgetAt(grid, r, 3)->font().pointSize(), 15);
        QCOMPARE(spacerAt(grid, r, 4)->expandingDirections(), Qt::Horizontal);
    }
    // Typing a name goes straight into the profile.
    auto* name = qobject_cast<SettingsLineEdit*>(widgetAt(grid, 0, 1));
    // selectAll makes the typed name replace the chemistry text.
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Pack A"));
    // Return commits the text to the title member at once.
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(profile.getSettings()->getSetting(QStringLiteral("title"))->getValueString(),
             QStringLiteral("Pack A"));
    // editSettings(false) locks both rows.
    grid->editSettings(false);
    QVERIFY(!name->isEnabled());
    QVERIFY(!widgetAt(grid, 1, 1)->isEnabled());
}

// Builds the grid from a two-member fixture and with no generator.
void TestSettingsGrids::nameGridWithOneDisplayedMember() {
    // The second member's fourth argument, "-1", gives it a negative order, which
    // hiddenMembersInNoGrid treats as hidden.
    std::unique_ptr<StructSettings> s(VxTest::makeStruct(
        {EditorTest::stringLine(QStringLiteral("title"), 6, QStringLiteral("Pb")),
         EditorTest::stringLine(QStringLiteral("hidden"), 6, QStringLiteral("x"),
                                QStringLiteral("-1"))}));
    QWidget container;
    auto* grid = install(&container, new NameSettingsGrid(s.get(), nullptr));
    // Only the displayed member gets a field.
    QCOMPARE(container.findChildren<SettingsLineEdit*>().size(), 1);
    QVERIFY(widgetAt(grid, 0, 1));
    // The hidden member leaves no gap: the grid has no row 1 at all.
    QVERIFY(!grid->itemAtPosition(1, 1));
}

// Layout: row 0 holds a vertical spacer, rows 1 to n hold the settings, and row n + 1 holds a
// spacer that expands both ways. Columns: a 65 spacer, the field, the unit or checkbox, a 20
// spacer, and the name label.
void TestSettingsGrids::basicGridRows() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    ProfileSettings profile;
    QVERIFY(profile.initialize(chemistry, g.get()));
    QWidget container;
    auto* grid = install(&container, new BasicSettingsGrid(profile.getSettings(), g.get()));
    const QList<Row> rows = basicRows(chemistry);
    // The leading vertical spacer pushes the settings down, so the settings start at row 1.
    QCOMPARE(spacerAt(grid, 0, 0)->expandingDirections(), Qt::Vertical);
    for (int i = 0; i < rows.size(); ++i) {
        const Row& row = rows.at(i);
        // Grid rows are offset by one from the list index because of the leading spacer row.
        const int r = i + 1;
        QCOMPARE(grid->rowMinimumHeight(r), 25);
        QCOMPARE(spacerAt(grid, r, 0)->sizeHint(), QSize(65, 0));
        auto* name = qobject_cast<QLabel*>(widgetAt(grid, r, 4));
        QVERIFY(name);
        QCOMPARE(name->text(), row.display);
        QCOMPARE(name->font().pointSize(), 15);
        // Tool tips are wrapped in "<FONT>" and "</FONT>", and only their opening text is
        // compared.
        QVERIFY2(name->toolTip().startsWith(QStringLiteral("<FONT>") + row.tip),
                 qPrintable(name->toolTip()));
        QVERIFY(name->toolTip().endsWith(QStringLiteral("</FONT>")));
        // A bool member shows a checkbox in the unit column and leaves the field column empty.
        if (row.unit.isEmpty()) {  // the bool row
            auto* box = qobject_cast<SettingsCheckBox*>(widgetAt(grid, r, 2));
            QVERIFY(box);
            QCOMPARE(box->getSetting()->getName(), row.member);
            QCOMPARE(box->isChecked(), row.shown == QLatin1String("true"));
            // The checkbox item is centred in its cell.
            QCOMPARE(grid->itemAt(grid->indexOf(box))->alignment(), Qt::AlignCenter);
            QVERIFY(!grid->itemAtPosition(r, 1));
            continue;
        }
        auto* field = qobject_cast<SettingsLineEdit*>(widgetAt(grid, r, 1));
        QVERIFY(field);
        QCOMPARE(field->getSetting()->getName(), row.member);
        QCOMPARE(field->text(), row.shown);
        // Six characters, for example "29.40" plus one more.
        QCOMPARE(field->maxLength(), 6);
        QCOMPARE(field->width(), 85);
        // At least 26 pixels, and more when the 18-point digits need it.
        QVERIFY(field->height() >= 26);
        QVERIFY(field->height() >= field->fontMetrics().height() + 4);
        QCOMPARE(field->font().pointSize(), 18);
        QCOMPARE(field->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        auto* unit = qobject_cast<QLabel*>(widgetAt(grid, r, 2));
        QVERIFY(unit);
        QCOMPARE(unit->text(), row.unit);
        QCOMPARE(unit->font().pointSize(), 18);
        // The unit label is at least 70 wide and never narrower than its text needs.
        QVERIFY(unit->width() >= 70);
        QVERIFY(unit->width() >= unit->minimumSizeHint().width());
        // The unit label's height follows the field when the field is taller than 30.
        QCOMPARE(unit->height(), qMax(30, field->height()));
        QCOMPARE(unit->toolTip(), name->toolTip());
        QCOMPARE(spacerAt(grid, r, 3)->sizeHint(), QSize(20, 0));
    }
    // For example, Nickel has three rows, so the closing spacer sits in row 4 and rowCount is 5.
    const int end = rows.size() + 1;
    QCOMPARE(spacerAt(grid, end, 4)->expandingDirections(), Qt::Horizontal | Qt::Vertical);
    QCOMPARE(grid->rowCount(), end + 1);
}

// Uses Nickel because its basic grid has a checkbox as well as two fields.
void TestSettingsGrids::basicGridEditSettings() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    ProfileSettings nickel;
    QVERIFY(nickel.initialize(QStringLiteral("Nickel"), g.get()));
    QWidget container;
    auto* grid = install(&container, new BasicSettingsGrid(nickel.getSettings(), g.get()));
    container.show();
    // The thermistor checkbox is at row 3, column 2, as the bool row is laid out.
    QList<QWidget*> fields = {widgetAt(grid, 1, 1), widgetAt(grid, 2, 1), widgetAt(grid, 3, 2)};
    for (QWidget* w : fields) {
        // The basic fields are enabled from construction, with no editSettings call.
        QVERIFY(w && w->isEnabled());
    }
    grid->editSettings(false);
    for (QWidget* w : fields) {
        QVERIFY(!w->isEnabled());
    }
    grid->editSettings(true);
    for (QWidget* w : fields) {
        QVERIFY(w->isEnabled());
    }
    // Ticking the thermistor goes into the profile.
    QTest::mouseClick(fields.at(2), Qt::LeftButton);
    // A single click on the checkbox stores "true" in the profile.
    QCOMPARE(
        nickel.getSettings()->getSetting(QStringLiteral("external_thermistor"))->getValueString(),
        QStringLiteral("true"));
    // A changed nominal voltage moves the advanced defaults that follow it.
    auto* nominal = qobject_cast<SettingsLineEdit*>(fields.at(0));
    nominal->selectAll();
    QTest::keyClicks(nominal, QStringLiteral("36"));
    QTest::keyClick(nominal, Qt::Key_Return);
    // The field shows the voltage with one decimal.
    QCOMPARE(nominal->text(), QStringLiteral("36.0"));
    // max_V follows the nominal voltage: (36 * 14) / 10 = 50.4, replacing the earlier (24 * 14) /
    // 10 = 33.60.
    QCOMPARE(nickel.getSettings()->getSetting(QStringLiteral("max_V"))->getValueString(),
             QStringLiteral("50.4"));
}

// The third constructor argument is the profile's external_thermistor setting. Rows start at 0,
// with no leading spacer. Columns: a 20 spacer, the bold name, a 10 spacer, the field, and the
// unit.
void TestSettingsGrids::advancedGridRows() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    ProfileSettings profile;
    QVERIFY(profile.initialize(chemistry, g.get()));
    QWidget container;
    auto* grid = install(&container, new AdvancedSettingsGrid(
                                         profile.getSettings(), g.get(),
                                         profile.getSettings()->getSetting("external_thermistor")));
    const QList<Row> rows = advancedRows(chemistry);
    // The name column is kept at least 150 wide.
    QCOMPARE(grid->columnMinimumWidth(1), 150);
    // The name, field and unit all use a font two points above the suite's label size.
    const int bigger = EditorTest::labelPointSize() + 2;
    for (int r = 0; r < rows.size(); ++r) {
        const Row& row = rows.at(r);
        QCOMPARE(grid->rowMinimumHeight(r), 25);
        QCOMPARE(spacerAt(grid, r, 0)->sizeHint(), QSize(20, 0));
        auto* name = qobject_cast<QLabel*>(widgetAt(grid, r, 1));
        QVERIFY(name);
        // Names are bold and end with a colon.
        QCOMPARE(name->text(), QStringLiteral("<b>") + row.display + QStringLiteral(":</b>"));
        QCOMPARE(name->alignment(), Qt::AlignRight | Qt::AlignVCenter);
        QCOMPARE(name->font().pointSize(), bigger);
        QVERIFY2(name->toolTip().startsWith(QStringLiteral("<FONT>") + row.tip),
                 qPrintable(name->toolTip()));
        QCOMPARE(spacerAt(grid, r, 2)->sizeHint(), QSize(10, 0));
        auto* field = qobject_cast<SettingsLineEdit*>(widgetAt(grid, r, 3));
        QVERIFY(field);
        QCOMPARE(field->getSetting()->getName(), row.member);
        QCOMPARE(field->text(), row.shown);
        // Seven characters allowed in advanced fields, one more than in the basic grid.
        QCOMPARE(field->maxLength(), 7);
        // 20 high, or as high as the row font needs inside the field's 2-pixel border.
        QCOMPARE(field->width(), 70);
        QCOMPARE(field->height(), qMax(20, field->fontMetrics().height() + 4));
        QCOMPARE(field->font().pointSize(), bigger);
        // Advanced fields start disabled until editing and advanced mode are both on.
        QVERIFY(!field->isEnabled());
        auto* unit = qobject_cast<QLabel*>(widgetAt(grid, r, 4));
        QVERIFY(unit);
        QCOMPARE(unit->text(), row.unit);
        QCOMPARE(unit->font().pointSize(), bigger);
        QCOMPARE(unit->toolTip(), name->toolTip());
    }
    // After the n rows, row n holds a horizontal spacer and row n + 1 a spacer that expands both
    // ways, so rowCount is n + 2.
    const int n = rows.size();
    QCOMPARE(spacerAt(grid, n, 4)->expandingDirections(), Qt::Horizontal);
    QCOMPARE(spacerAt(grid, n + 1, 4)->expandingDirections(), Qt::Horizontal | Qt::Vertical);
    QCOMPARE(grid->rowCount(), n + 2);
}

// On Lithium, checks that advanced fields are only enabled while both editing and advanced mode
// are on, and that leaving advanced mode restores the defaults.
void TestSettingsGrids::advancedGridModes() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    ProfileSettings lithium;
    QVERIFY(lithium.initialize(QStringLiteral("Lithium"), g.get()));
    StructSettings* s = lithium.getSettings();
    QWidget container;
    auto* grid = install(&container, new AdvancedSettingsGrid(s, g.get(), nullptr));
    container.show();
    // Lithium has four advanced fields.
    const QList<SettingsLineEdit*> fields = container.findChildren<SettingsLineEdit*>();
    QCOMPARE(fields.size(), 4);
    // Counts the enabled fields among the four each time it is called.
    auto enabledCount = [&fields] {
        int n = 0;
        for (auto* f : fields) {
            n += f->isEnabled() ? 1 : 0;
        }
        return n;
    };
    QCOMPARE(enabledCount(), 0);
    grid->editSettings(true);
    // Editing alone does not unlock the advanced fields.
    QCOMPARE(enabledCount(), 0);

    // Advanced mode on top of editing unlocks all four.
    grid->setAdvancedMode(true);
    QCOMPARE(enabledCount(), 4);
    SettingsLineEdit* start = fields.at(1);
    QCOMPARE(start->getSetting()->getName(), QStringLiteral("start_I"));
    start->selectAll();
    QTest::keyClicks(start, QStringLiteral("1.5"));
    QTest::keyClick(start, Qt::Key_Return);
    QCOMPARE(s->getSetting(QStringLiteral("start_I"))->getValueString(), QStringLiteral("1.5"));
    // The setting stores "1.5"; the field shows it with two decimals.
    QCOMPARE(start->text(), QStringLiteral("1.50"));

    // Leaving advanced mode puts every default back and disables the fields.
    grid->setAdvancedMode(false);
    // Leaving advanced mode locks the fields and rewrites every advanced member from its default
    // formula.
    QCOMPARE(enabledCount(), 0);
    // start_I is back to (4 * 5) / 100 = 0.2.
    QCOMPARE(s->getSetting(QStringLiteral("start_I"))->getValueString(), QStringLiteral("0.2"));
    QCOMPARE(start->text(), QStringLiteral("0.20"));

    // Advanced mode stays on while editing is turned off.
    grid->setAdvancedMode(true);
    grid->editSettings(false);
    // Turning editing off locks the fields even in advanced mode.
    QCOMPARE(enabledCount(), 0);
}

// The name, basic and advanced grids together must bind every ordered member exactly once and none
// of the hidden ones.
void TestSettingsGrids::hiddenMembersInNoGrid() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    ProfileSettings profile;
    QVERIFY(profile.initialize(chemistry, g.get()));
    // Each grid gets its own container, so boundSettings counts each grid's fields separately.
    QWidget name, basic, advanced;
    name.setLayout(new NameSettingsGrid(profile.getSettings(), g.get()));
    basic.setLayout(new BasicSettingsGrid(profile.getSettings(), g.get()));
    advanced.setLayout(new AdvancedSettingsGrid(profile.getSettings(), g.get(), nullptr));
    // Lists are concatenated, so a member bound by two grids appears twice and fails the count
    // below.
    QList<StructSetting*> shown =
        boundSettings(&name) + boundSettings(&basic) + boundSettings(&advanced);
    // Every displayed member exactly once, none of the hidden ones.
    QCOMPARE(shown.size(), profile.getSettings()->getOrderedSettings().size());
    // Checks each member of the profile's settings.
    for (StructSetting* s : profile.getSettings()->getSettings()) {
        // A member counts as hidden when its order formula text parses to a negative number. Text
        // that does not parse gives 0 and counts as shown.
        const bool hidden = s->getOrder()->getFormulaText().toDouble() < 0;
        QCOMPARE(shown.count(s), hidden ? 0 : 1);
    }
    // These members must never be bound to a field.
    for (const char* member : {"type", "profile_id", "checksum", "active", "modifiable"}) {
        QVERIFY(!shown.contains(profile.getSettings()->getSetting(QString::fromLatin1(member))));
    }
}

namespace {
// A profile's statistics as the import leaves them: a prepared copy of "Profile stats" with
// the given totals.
std::unique_ptr<ProfileChemistry> statsWith(HParser::Generator* g, double wh, double ah,
                                            double hours, double cycles) {
    // Returns nullptr when "Profile stats" cannot be loaded, and every caller checks for that. The
    // four totals are set on the loaded copy.
    auto stats = std::make_unique<ProfileChemistry>();
    if (!stats->load(QStringLiteral("Profile stats"), g)) {
        return nullptr;
    }
    StructSettings* s = stats->getSettings();
    s->getSetting(QStringLiteral("Wh"))->setValue(wh);
    s->getSetting(QStringLiteral("Ah"))->setValue(ah);
    s->getSetting(QStringLiteral("charge_time"))->setValue(hours);
    s->getSetting(QStringLiteral("charge_count"))->setValue(cycles);
    return stats;
}
}  // namespace

// Totals of 480 Wh, 20.5 Ah, 6.25 h and 8 charges are used to check the two-block layout and the
// worked averages.
void TestSettingsGrids::statsGridLayout() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    // Eight charges give averages that need rounding.
    auto stats = statsWith(g.get(), 480, 20.5, 6.25, 8);
    QVERIFY(stats);
    QWidget container;
    auto* grid = install(
        &container, new StatsSettingsGrid(stats->getSettings()->getOrderedSettings(), g.get()));
    // Statistics rows use a font one point above the suite's label size.
    const int font = EditorTest::labelPointSize() + 1;
    // Rows as high as their text (the editor's statistics area is 135 pixels high).
    QLabel probe;
    // The probe takes the row font, so the expected height comes from the same metrics the grid
    // uses.
    QFont rowFont = probe.font();
    rowFont.setPointSize(font);
    probe.setFont(rowFont);
    // A row is the text height plus 6, but never less than 20.
    const int rowHeight = qMax(20, probe.fontMetrics().height() + 6);
    // Row 0 holds the two headings: totals in column 2 and averages in column 5.
    QCOMPARE(labelText(grid, 0, 2), QStringLiteral("<b>Lifetime Totals</b>"));
    QCOMPARE(labelText(grid, 0, 5), QStringLiteral("<b>Averages</b>"));
    int row, column, rowSpan, columnSpan;
    // Looks up the totals heading's span through its item index.
    grid->getItemPosition(grid->indexOf(widgetAt(grid, 0, 2)), &row, &column, &rowSpan,
                          &columnSpan);
    // The totals heading spans two columns.
    QCOMPARE(columnSpan, 2);

    // One field: its grid cell, the name label in column 0 (empty for averages), the field text,
    // and the unit label in the next column.
    struct Expect {
        int row;
        int column;
        QString label;
        QString shown;
        QString unit;
    };
    // Averages by hand: 480 / 8 = 60.0 Wh, 20.5 / 8 = 2.5625 -> 2.56 Ah, 6.25 / 8 = 0.78125 ->
    // 0.78 h.
    const QList<Expect> cells = {
        {1, 2, "<b>Watt Hours:</b>", "480", "<FONT>Wh</FONT>"},
        {2, 2, "<b>Amp Hours:</b>", "20.5", "<FONT>Ah</FONT>"},
        {3, 2, "<b>Charge Time:</b>", "6.25", "<FONT>h</FONT>"},
        {4, 2, "<b>Charge Cycles:</b>", "8", "<FONT></FONT>"},
        {1, 5, "", "60.0", "<FONT>Wh/Charge</FONT>"},
        {2, 5, "", "2.56", "<FONT>Ah/Charge</FONT>"},
        {3, 5, "", "0.78", "<FONT>h/Charge</FONT>"},
    };
    // Checks every cell the same way, adding the name label checks only for totals.
    for (const Expect& c : cells) {
        // Averages share the row label of the total beside them and have none of their own.
        if (!c.label.isEmpty()) {
            QCOMPARE(labelText(grid, c.row, 0), c.label);
            auto* label = qobject_cast<QLabel*>(widgetAt(grid, c.row, 0));
            QCOMPARE(label->height(), rowHeight);
            QCOMPARE(label->alignment(), Qt::AlignRight | Qt::AlignVCenter);
            QCOMPARE(label->font().pointSize(), font);
        }
        auto* field = qobject_cast<SettingsLineEdit*>(widgetAt(grid, c.row, c.column));
        QVERIFY(field);
        QCOMPARE(field->text(), c.shown);
        QVERIFY(!field->isEnabled());
        QVERIFY(field->width() >= 40);
        QCOMPARE(field->font().pointSize(), font);
        // Fields are centred in their cells.
        QCOMPARE(grid->itemAt(grid->indexOf(field))->alignment(), Qt::AlignCenter);
        QCOMPARE(labelText(grid, c.row, c.column + 1), c.unit);
        QCOMPARE(widgetAt(grid, c.row, c.column + 1)->height(), rowHeight);
        QCOMPARE(grid->rowMinimumHeight(c.row), rowHeight);
    }
    // Charge cycles have no average, so cell (4, 5) stays empty.
    QVERIFY(!grid->itemAtPosition(4, 5));
    // The closing spacers take the row below the last total, which keeps its own height.
    QCOMPARE(spacerAt(grid, 5, 2)->expandingDirections(), Qt::Vertical);
    // Horizontal spacers in columns 1, 4 and 7 of row 5 keep the blocks apart.
    for (int c : {1, 4, 7}) {
        QCOMPARE(spacerAt(grid, 5, c)->expandingDirections(), Qt::Horizontal);
    }
    // Row 4 holds no spacer, so the last total keeps its own row height.
    QVERIFY(!spacerAmong(grid, 4, 2));
    // Six rows: the headings, four totals and the closing spacers.
    QCOMPARE(grid->rowCount(), 6);
    // The averages follow the totals while shown.
    stats->getSettings()->getSetting(QStringLiteral("charge_count"))->setValue(16.0);
    // The Wh average is recomputed in the shown grid: 480 / 16 = 30.0.
    QCOMPARE(qobject_cast<QLineEdit*>(widgetAt(grid, 1, 5))->text(), QStringLiteral("30.0"));
}

// Pairs a charge_time total with the decimals formula text the grid leaves on it and the text its
// field shows, from zero up to six whole digits.
void TestSettingsGrids::statsGridHoursRule_data() {
    QTest::addColumn<double>("hours");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("shown");
    // The charge time has four whole digits.
    QTest::newRow("four digits") << 1234.5 << "1"
                                 << "1234.5";
    QTest::newRow("five digits") << 12345.6 << "0"
                                 << "12345.6";
    QTest::newRow("three digits") << 123.4 << "2"
                                  << "123.40";
    QTest::newRow("two digits") << 12.3 << "2"
                                << "12.30";
    QTest::newRow("below one") << 0.5 << "2"
                               << "0.50";
    QTest::newRow("zero") << 0.0 << "2"
                          << "0.00";
    QTest::newRow("six digits") << 654321.0 << "0"
                                << "654321";
}

// Only charge_time is given a value, so the other totals stay at 0.
void TestSettingsGrids::statsGridHoursRule() {
    QFETCH(double, hours);
    QFETCH(QString, decimals);
    QFETCH(QString, shown);
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    // Every value except hours is zero.
    auto stats = statsWith(g.get(), 0, 0, hours, 0);
    QVERIFY(stats);
    StructSetting* time = stats->getSettings()->getSetting(QStringLiteral("charge_time"));
    QWidget container;
    auto* grid = install(
        &container, new StatsSettingsGrid(stats->getSettings()->getOrderedSettings(), g.get()));
    // The decimals are read from the setting after the grid is built, because the grid is what
    // sets them.
    QCOMPARE(time->getDecimals()->getFormulaText(), decimals);
    // Charge time is the third total, in row 3, column 2.
    QCOMPARE(qobject_cast<QLineEdit*>(widgetAt(grid, 3, 2))->text(), shown);
    // Amp hours carry the unit "Ah", not "h": their decimals stay.
    QCOMPARE(
        stats->getSettings()->getSetting(QStringLiteral("Ah"))->getDecimals()->getFormulaText(),
        QStringLiteral("1"));
}

// Large totals must show in full and fit inside their fields.
void TestSettingsGrids::statsGridShowsWholeValues() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    // Charge time is 0, and the cycle count is the largest value used here.
    auto stats = statsWith(g.get(), 123456, 98765.4, 0, 4294967295.0);
    QVERIFY(stats);
    QWidget container;
    auto* grid = install(
        &container, new StatsSettingsGrid(stats->getSettings()->getOrderedSettings(), g.get()));
    container.show();
    // Rows 1, 2 and 4 hold Wh, Ah and charge cycles.
    for (const auto& cell :
         QList<QPair<int, QString>>{{1, "123456"}, {2, "98765.4"}, {4, "4294967295"}}) {
        auto* field = qobject_cast<QLineEdit*>(widgetAt(grid, cell.first, 2));
        QVERIFY(field);
        QCOMPARE(field->text(), cell.second);
        // A field must be at least as wide as its text plus 4 pixels, 2 for the border on each
        // side.
        QVERIFY2(field->width() >= field->fontMetrics().horizontalAdvance(cell.second) + 4,
                 qPrintable(QString::number(field->width())));
    }
    // A value that grows while shown still fits.
    stats->getSettings()->getSetting(QStringLiteral("Wh"))->setValue(1234567890.0);
    // The field keeps its place in the grid while the value grows.
    auto* wh = qobject_cast<QLineEdit*>(widgetAt(grid, 1, 2));
    QCOMPARE(wh->text(), QStringLiteral("1234567890"));
    // The field widens when the value grows while the grid is shown.
    QVERIFY(wh->width() >= wh->fontMetrics().horizontalAdvance(wh->text()) + 4);
}

// Builds the grid from an empty list with no generator.
void TestSettingsGrids::statsGridEmpty() {
    QWidget container;
    // An empty list builds only the placeholder row.
    auto* grid = install(&container, new StatsSettingsGrid({}, nullptr));
    // Three items: a spacer on each side of the placeholder label.
    QCOMPARE(grid->count(), 3);
    QCOMPARE(spacerAt(grid, 0, 0)->expandingDirections(), Qt::Horizontal | Qt::Vertical);
    QCOMPARE(labelText(grid, 0, 1), QStringLiteral("No stats yet for this profile!"));
    QCOMPARE(widgetAt(grid, 0, 1)->font().pointSize(), EditorTest::labelPointSize() + 2);
    QCOMPARE(spacerAt(grid, 0, 2)->expandingDirections(), Qt::Horizontal | Qt::Vertical);
}

VANTOREL_TEST_MAIN(TestSettingsGrids)
#include "tst_settingsgrids.moc"
