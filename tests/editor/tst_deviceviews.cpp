// The device-settings panel and the lifetime statistics dialog, built from the generator's
// own structs of every shipped definition file and driven through their widgets.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/displayunitstats.h"
#include "profile_editor/settingcheckboxextended.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslider.h"
#include "profile_editor/settingslineedit.h"
#include "profile_editor/unitsettingsdisplay.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/support/testmain.h"

using HParser::StructSetting;
using HParser::StructSettings;

namespace {

// Looks up a descendant of any depth by object name and type, and yields nullptr when none
// matches. The tests rely on the object names that the forms assign.
template <typename T>
T* child(QWidget* w, const char* name) {
    return w->findChild<T*>(QString::fromLatin1(name));
}

// The parts of one slider of the panel.
struct SliderParts {
    QLabel* title = nullptr;
    QDoubleSpinBox* spin = nullptr;
    QLabel* unit = nullptr;
    QSlider* slider = nullptr;
};

// Reads the four parts from fixed grid cells. The title is at (0,0), the spin box at (1,0), the
// unit label at (1,1) and the slider at (1,2). Every row test depends on this layout. A widget
// without a QGridLayout gives back all-null parts.
SliderParts partsOf(SettingSlider* w) {
    SliderParts p;
    auto* grid = qobject_cast<QGridLayout*>(w->layout());
    if (!grid) {
        return p;
    }
    p.title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    p.spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    p.unit = qobject_cast<QLabel*>(grid->itemAtPosition(1, 1)->widget());
    p.slider = qobject_cast<QSlider*>(grid->itemAtPosition(1, 2)->widget());
    return p;
}

// The panel's widgets top to bottom.
QList<QWidget*> widgetsTopToBottom(UnitSettingsDisplay* panel) {
    // Only layout items that hold a widget are collected. The trailing spacer that panelForm
    // checks is skipped, so the list holds just the setting rows.
    QList<QWidget*> rows;
    QLayout* box = child<QWidget>(panel, "sliderTests")->layout();
    for (int i = 0; box && i < box->count(); ++i) {
        if (QWidget* w = box->itemAt(i)->widget()) {
            rows << w;
        }
    }
    return rows;
}

}  // namespace

// Each test slot builds its own generator and widgets, so no state carries from one slot to the
// next. The *_data slots feed one row per shipped definition file to the slot of the same name.
class TestDeviceViews : public QObject {
    Q_OBJECT
private slots:
    // Registers the compiled image resources once, before any test slot constructs a widget.
    void initTestCase() { Q_INIT_RESOURCE(vantorel_images); }

    void panelForm();
    void panelRows_data();
    void panelRows();
    void panelSlidersWriteAdvancedSettings();
    void panelLoadDefaults();
    void panelBrightnessAndRotation();
    void panelControlsEnabled();
    void panelWithoutDisplayedMembers();
    void panelOneSignalPerChangeAfterRebuilds();

    void statsDialogForm();
    void statsDialogRows_data();
    void statsDialogRows();
    void statsDialogShowsWholeValues();
    void statsDialogClosesByHiding();
};

// Checks the form defaults. The panel's size (475x520) is taller than its minimum (475x450), which
// follows the number of displayed rows.
void TestDeviceViews::panelForm() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    UnitSettingsDisplay panel(g->getGlobalSettings(), g.get());
    QCOMPARE(panel.objectName(), QStringLiteral("UnitSettingsDisplay"));
    QCOMPARE(panel.windowTitle(), QStringLiteral("Form"));
    QCOMPARE(panel.size(), QSize(475, 520));
    // Six displayed settings: 6 x 75.
    QCOMPARE(panel.minimumSize(), QSize(475, 450));
    auto* area = child<QWidget>(&panel, "sliderTests");
    QVERIFY(area);
    QCOMPARE(area->geometry(), QRect(0, 0, 475, 520));
    QCOMPARE(area->minimumSize(), QSize(475, 450));
    QCOMPARE(area->sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
    QCOMPARE(area->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
    QVERIFY(qobject_cast<QVBoxLayout*>(area->layout()));
    QLayout* box = area->layout();
    // The last layout item must be a spacer that expands both ways. It takes up the height left
    // below the rows, so the rows stay packed at the top.
    QLayoutItem* last = box->itemAt(box->count() - 1);
    QVERIFY(last->spacerItem());
    QCOMPARE(last->expandingDirections(), Qt::Horizontal | Qt::Vertical);
}

// Row names are the file names, so a failure report shows which definition file broke.
void TestDeviceViews::panelRows_data() {
    QTest::addColumn<QString>("file");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        QTest::newRow(qPrintable(file)) << file;
    }
}

// The same six rows and values are expected for every shipped file. The expectations below are
// taken from master.vx and must therefore also hold for the others.
void TestDeviceViews::panelRows() {
    QFETCH(QString, file);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    UnitSettingsDisplay panel(g->getGlobalSettings(), g.get());
    const QList<QWidget*> rows = widgetsTopToBottom(&panel);
    QCOMPARE(rows.size(), 6);

    struct Expect {
        QString title;
        QString unit;
        double min;
        double max;
        int decimals;
        double value;
        int lowest;
        int highest;
        QString tip;
    };
    // From master.vx by hand; the longpress minimum is twice the short-press default 0.02.
    const QList<QPair<int, Expect>> sliders = {
        {0, {"<b>Brightness:</b>", "", 0, 9, 0, 5, 0, 9, "Brightness of the charger's display"}},
        {2, {"<b>Screensaver Delay:</b>", "min", 0, 240, 0, 2, 0, 240, "Minutes without a key"}},
        {3, {"<b>Longpress Time:</b>", "s", 0.04, 2, 2, 0.8, 4, 200, "How long, in seconds"}},
        {4, {"<b>Cable Resistance:</b>", "Ohm", 0, 0.999, 3, 0.087, 0, 999, "Resistance of the"}},
        {5, {"<b>Current Tare Period:</b>", "min", 0, 255, 0, 30, 0, 255, "How often, in minutes"}},
    };
    // Index 1 is absent because that row is the rotation checkbox, which is checked separately
    // below.
    for (const auto& row : sliders) {
        auto* w = qobject_cast<SettingSlider*>(rows.at(row.first));
        QVERIFY2(w, qPrintable(row.second.title));
        const SliderParts p = partsOf(w);
        const Expect& e = row.second;
        QCOMPARE(p.title->text(), e.title);
        // Only a prefix is compared. The tooltip is the tooltips-file text wrapped in a leading
        // "<FONT>" tag, and its full text is long.
        QVERIFY2(p.title->toolTip().startsWith(QStringLiteral("<FONT>") + e.tip),
                 qPrintable(p.title->toolTip()));
        QCOMPARE(p.unit->text(), e.unit);
        QCOMPARE(p.spin->minimum(), e.min);
        QCOMPARE(p.spin->maximum(), e.max);
        QCOMPARE(p.spin->decimals(), e.decimals);
        QCOMPARE(p.spin->value(), e.value);
        // The slider works in integer steps of the spin box's last decimal place. With 2 decimals,
        // longpress 0.04..2 becomes 4..200. With 3 decimals, cable 0..0.999 becomes 0..999.
        QCOMPARE(p.slider->minimum(), e.lowest);
        QCOMPARE(p.slider->maximum(), e.highest);
    }
    // Only the brightness title is the preview.
    QVERIFY(partsOf(qobject_cast<SettingSlider*>(rows.at(0)))
                .title->styleSheet()
                .contains(QStringLiteral("rgba(255, 240, 0, 215)")));
    // Row 2 (screensaver delay) stands for the other sliders, whose titles carry no style sheet.
    QVERIFY(partsOf(qobject_cast<SettingSlider*>(rows.at(2))).title->styleSheet().isEmpty());

    // The rotation row uses its own grid. The label is at (0,0) and a picture at (1,2) mirrors the
    // flip setting.
    auto* rotate = qobject_cast<SettingCheckboxExtended*>(rows.at(1));
    QVERIFY(rotate);
    auto* grid = qobject_cast<QGridLayout*>(rotate->layout());
    QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())->text(),
             QStringLiteral("<b>Rotate Display?</b>"));
    QVERIFY(qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget())
                ->toolTip()
                .startsWith(QStringLiteral("<FONT>Turns the display upside down")));
    auto* picture = qobject_cast<QLabel*>(grid->itemAtPosition(1, 2)->widget());
    QVERIFY(picture);
    // Only the height is checked, so the picture's width and content may differ without failing
    // the test.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).height(), 33);
}

// Both ways a slider row takes input write into the generator's global struct. These are a slider
// action and typing into the spin box.
void TestDeviceViews::panelSlidersWriteAdvancedSettings() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    StructSettings* global = g->getGlobalSettings();
    UnitSettingsDisplay panel(global, g.get());
    const QList<QWidget*> rows = widgetsTopToBottom(&panel);
    // Every member is advanced; the panel has them take the values the user gives.
    const SliderParts delay = partsOf(qobject_cast<SettingSlider*>(rows.at(2)));
    // A slider action moves the slider and writes the value through, so the struct reads back the
    // maximum "240".
    delay.slider->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(global->getSetting(QStringLiteral("screensaver_delay_m"))->getValueString(),
             QStringLiteral("240"));
    const SliderParts cable = partsOf(qobject_cast<SettingSlider*>(rows.at(4)));
    // The panel is shown first so that setFocus takes effect before the typed keys go to the spin
    // box.
    panel.show();
    cable.spin->setFocus();
    // selectAll makes the typed text replace the old "0.087" rather than add to it. Return then
    // commits the entry.
    cable.spin->selectAll();
    QTest::keyClicks(cable.spin, QStringLiteral("0.115"));
    QTest::keyClick(cable.spin, Qt::Key_Return);
    QCOMPARE(global->getSetting(QStringLiteral("cable_resistance_mohm"))->getValueString(),
             QStringLiteral("0.115"));
    // The slider follows the spin box: 0.115 with 3 decimals gives 115.
    QCOMPARE(cable.slider->value(), 115);
    // Hidden members are left as they were.
    QVERIFY(!global->getSetting(QStringLiteral("shortpress_time_cs"))->isEnabled());
}

void TestDeviceViews::panelLoadDefaults() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    StructSettings* global = g->getGlobalSettings();
    UnitSettingsDisplay panel(global, g.get());
    panel.show();
    const QList<QWidget*> rows = widgetsTopToBottom(&panel);
    const SliderParts brightness = partsOf(qobject_cast<SettingSlider*>(rows.at(0)));
    const SliderParts longpress = partsOf(qobject_cast<SettingSlider*>(rows.at(3)));
    const SliderParts tare = partsOf(qobject_cast<SettingSlider*>(rows.at(5)));
    // The rotation row's checkbox is found inside the row widget, not through the grid.
    auto* rotate = rows.at(1)->findChild<SettingsCheckBox*>();
    brightness.slider->triggerAction(QAbstractSlider::SliderToMinimum);
    longpress.slider->triggerAction(QAbstractSlider::SliderToMaximum);
    QTest::mouseClick(rotate, Qt::LeftButton);
    QCOMPARE(global->getSetting(QStringLiteral("flip_display"))->getValueString(),
             QStringLiteral("true"));
    // The tare row is left at its default of 30, so it must not count among the changes below.
    QCOMPARE(tare.spin->value(), 30.0);

    QSignalSpy changed(&panel, SIGNAL(settingChanged()));
    // The reset slot is called directly instead of clicking a button. One settingChanged is
    // expected for each setting that actually changes.
    panel.on_resetDefaultsClicked();
    // Three settings were off their defaults: brightness, longpress time, rotation.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(global->getSetting(QStringLiteral("brightness"))->getValueString(),
             QStringLiteral("5"));
    QCOMPARE(brightness.spin->value(), 5.0);
    QCOMPARE(brightness.slider->value(), 5);
    QCOMPARE(longpress.spin->value(), 0.8);
    // Longpress returns to 0.8, which the slider shows as 80 (two decimals).
    QCOMPARE(longpress.slider->value(), 80);
    QVERIFY(!rotate->isChecked());
    const QList<QPair<const char*, const char*>> defaults = {{"brightness", "5"},
                                                             {"flip_display", "false"},
                                                             {"screensaver_delay_m", "2"},
                                                             {"longpress_time_cs", "0.8"},
                                                             {"cable_resistance_mohm", "0.087"},
                                                             {"current_tare_period_m", "30"}};
    // All six members are checked, including the untouched delay, cable and tare values, to show
    // that reset leaves them at their defaults.
    for (const auto& d : defaults) {
        QCOMPARE(global->getSetting(QString::fromLatin1(d.first))->getValueString(),
                 QString::fromLatin1(d.second));
    }
    // Nothing more to put back: no signal.
    panel.on_resetDefaultsClicked();
    QCOMPARE(changed.count(), 3);
}

// Both brightness and rotation give live feedback: the title's colour alpha and the rotation
// picture.
void TestDeviceViews::panelBrightnessAndRotation() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    StructSettings* global = g->getGlobalSettings();
    UnitSettingsDisplay panel(global, g.get());
    const QList<QWidget*> rows = widgetsTopToBottom(&panel);
    const SliderParts brightness = partsOf(qobject_cast<SettingSlider*>(rows.at(0)));
    for (const auto& step : QList<QPair<int, int>>{{0, 175}, {9, 247}, {4, 207}}) {
        // setSliderDown brackets the move like a drag and release. The expected alpha is 175 plus
        // 8 per step: 0→175, 4→207, 9→247. The default 5 gives the 215 checked in panelRows.
        brightness.slider->setSliderDown(true);
        brightness.slider->setSliderPosition(step.first);
        brightness.slider->setSliderDown(false);
        QVERIFY2(brightness.title->styleSheet().contains(
                     QStringLiteral("rgba(255, 240, 0, %1)").arg(step.second)),
                 qPrintable(brightness.title->styleSheet()));
    }

    auto* grid = qobject_cast<QGridLayout*>(rows.at(1)->layout());
    auto* picture = qobject_cast<QLabel*>(grid->itemAtPosition(1, 2)->widget());
    // The upright image is captured before the click. The expected flipped image is that capture
    // turned 180 degrees.
    const QImage upright = picture->pixmap(Qt::ReturnByValue).toImage();
    const QImage turned = upright.transformed(QTransform().rotate(180));
    StructSetting* flip = global->getSetting(QStringLiteral("flip_display"));
    panel.show();
    QTest::mouseClick(rows.at(1)->findChild<SettingsCheckBox*>(), Qt::LeftButton);
    QCOMPARE(flip->getValueString(), QStringLiteral("true"));
    // The pixmap must match the turned image pixel for pixel, not just in size.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).toImage(), turned);
    panel.on_resetDefaultsClicked();
    // Resetting flip_display to false brings the picture back to the upright capture.
    QCOMPARE(picture->pixmap(Qt::ReturnByValue).toImage(), upright);
}

void TestDeviceViews::panelControlsEnabled() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    UnitSettingsDisplay panel(g->getGlobalSettings(), g.get());
    // The list is rebuilt on each call so that every check sees the panel's current children.
    auto controls = [&panel] {
        QList<QWidget*> all;
        for (auto* s : panel.findChildren<QSlider*>()) {
            all << s;
        }
        for (auto* s : panel.findChildren<QDoubleSpinBox*>()) {
            all << s;
        }
        for (auto* c : panel.findChildren<QCheckBox*>()) {
            all << c;
        }
        return all;
    };
    // Eleven controls fit five slider rows, each with a slider and a spin box, plus the rotation
    // checkbox.
    QCOMPARE(controls().size(), 11);
    for (QWidget* w : controls()) {
        QVERIFY(w->isEnabled());
    }
    // The save slot disables every input control but no label, so titles and units stay readable.
    // setControlsEnabled(true) enables them again.
    panel.on_saveInProgramClicked();
    for (QWidget* w : controls()) {
        QVERIFY(!w->isEnabled());
    }
    for (QLabel* l : panel.findChildren<QLabel*>()) {
        QVERIFY(l->isEnabled());
    }
    panel.setControlsEnabled(true);
    for (QWidget* w : controls()) {
        QVERIFY(w->isEnabled());
    }
}

void TestDeviceViews::panelWithoutDisplayedMembers() {
    // A struct with one numeric member and no generator gives a panel with no rows.
    std::unique_ptr<StructSettings> s(VxTest::makeStruct(
        {VxTest::numLine(QStringLiteral("unsigned char"), QStringLiteral("type"),
                         QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("1"),
                         QStringLiteral("0"), QStringLiteral("5"), QStringLiteral("-1"))},
        QStringLiteral("Global settings"), QStringLiteral("global_settings")));
    UnitSettingsDisplay panel(s.get(), nullptr);
    // With zero rows, the minimum heights of both the panel and its area fall to 0.
    QCOMPARE(panel.minimumHeight(), 0);
    QCOMPARE(child<QWidget>(&panel, "sliderTests")->minimumHeight(), 0);
    QCOMPARE(widgetsTopToBottom(&panel).size(), 0);
}

void TestDeviceViews::panelOneSignalPerChangeAfterRebuilds() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    StructSettings* global = g->getGlobalSettings();
    UnitSettingsDisplay panel(global, g.get());
    // Rebuilding ten times must leave exactly the six rows, not sixty.
    for (int i = 0; i < 10; ++i) {
        panel.buildPanel();
    }
    QCOMPARE(widgetsTopToBottom(&panel).size(), 6);
    QSignalSpy changed(&panel, SIGNAL(settingChanged()));
    // The value is changed on the struct, not through a widget. The panel still reports it, and
    // only once, so rebuilds have not stacked up connections.
    global->getSetting(QStringLiteral("brightness"))->setValue(8.0);
    QCOMPARE(changed.count(), 1);
    global->getSetting(QStringLiteral("flip_display"))->setValue(true);
    QCOMPARE(changed.count(), 2);
    // A second panel on the same struct (the pane builds a fresh one each time) adds its
    // own signal, not a second one of the first panel.
    UnitSettingsDisplay again(global, g.get());
    QSignalSpy changedAgain(&again, SIGNAL(settingChanged()));
    global->getSetting(QStringLiteral("brightness"))->setValue(3.0);
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changedAgain.count(), 1);
}

// Checks the dialog's form: the layout order, the fonts and frames, and a button row with a
// leading spacer that pushes OK to the right.
void TestDeviceViews::statsDialogForm() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    DisplayUnitStats dialog(g.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("DisplayUnitStats"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dialog"));
    QCOMPARE(dialog.size(), QSize(400, 275));
    auto* box = qobject_cast<QVBoxLayout*>(dialog.layout());
    QVERIFY(box);
    QCOMPARE(box->objectName(), QStringLiteral("verticalLayout"));
    const QStringList order = {"title", "line", "unitstats", "buttonWidget"};
    QCOMPARE(box->count(), order.size());
    for (int i = 0; i < order.size(); ++i) {
        // Each layout item must be a widget, in the order title, line, stats frame, button strip.
        QCOMPARE(box->itemAt(i)->widget()->objectName(), order.at(i));
    }
    auto* title = child<QLabel>(&dialog, "title");
    QCOMPARE(title->text(), QStringLiteral("Device Lifetime Stats"));
    QCOMPARE(title->font().family(), QStringLiteral("Sans"));
    QCOMPARE(title->font().pointSize(), 14);
    QCOMPARE(title->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    auto* line = child<QFrame>(&dialog, "line");
    QCOMPARE(line->frameShape(), QFrame::HLine);
    QCOMPARE(line->frameShadow(), QFrame::Sunken);
    auto* stats = child<QFrame>(&dialog, "unitstats");
    QCOMPARE(stats->frameShape(), QFrame::StyledPanel);
    QCOMPARE(stats->frameShadow(), QFrame::Sunken);
    QCOMPARE(stats->styleSheet(), QStringLiteral("background-color: white;"));
    auto* buttons = child<QWidget>(&dialog, "buttonWidget");
    auto* row = qobject_cast<QHBoxLayout*>(buttons->layout());
    QVERIFY(row);
    QVERIFY(row->itemAt(0)->spacerItem());
    QCOMPARE(row->itemAt(0)->spacerItem()->sizeHint(), QSize(40, 20));
    QCOMPARE(qobject_cast<QPushButton*>(row->itemAt(1)->widget())->text(), QStringLiteral("&OK"));
}

void TestDeviceViews::statsDialogRows_data() {
    QTest::addColumn<QString>("file");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        QTest::newRow(qPrintable(file)) << file;
    }
}

// Five statistics rows sit in a grid. The name is in column 1, the value field in column 3 and the
// unit in column 4. Columns 0 and 2 are not checked.
void TestDeviceViews::statsDialogRows() {
    QFETCH(QString, file);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    DisplayUnitStats dialog(g.get());
    auto* grid = qobject_cast<QGridLayout*>(child<QFrame>(&dialog, "unitstats")->layout());
    QVERIFY(grid);
    const QList<QStringList> rows = {{"Total Charging Time", "h", "0.0"},
                                     {"Power On Time", "h", "0.0"},
                                     {"Charge Cycles", "", "0"},
                                     {"Total Amp Hours", "Ah", "0.0"},
                                     {"Total Watt Hours", "Wh", "0"}};
    for (int r = 0; r < rows.size(); ++r) {
        auto* name = qobject_cast<QLabel*>(grid->itemAtPosition(r, 1)->widget());
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("<b>") + rows.at(r).at(0) + QStringLiteral(":</b>"));
        // Unlike the panel titles, the statistics names have no tooltip.
        QVERIFY(name->toolTip().isEmpty());
        auto* field = qobject_cast<SettingsLineEdit*>(grid->itemAtPosition(r, 3)->widget());
        QVERIFY(field);
        // The fields are display-only. A fresh generator shows zeros, formatted per row as "0.0"
        // or "0".
        QVERIFY(!field->isEnabled());
        QCOMPARE(field->text(), rows.at(r).at(2));
        QVERIFY(field->width() >= 70);
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(r, 4)->widget())->text(),
                 rows.at(r).at(1));
    }
    // No value field follows the fifth row.
    QVERIFY(!grid->itemAtPosition(rows.size(), 3));
}

void TestDeviceViews::statsDialogShowsWholeValues() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    StructSettings* stats = g->getGlobalStats();
    // As the import leaves them: read from the device into enabled members.
    for (StructSetting* s : stats->getSettings()) {
        // Members are marked enabled before setting values so the struct is in the same state as
        // after reading from a device.
        s->markEnabled(true);
    }
    stats->getSetting(QStringLiteral("total_Wh"))->setValue(123456.0);
    stats->getSetting(QStringLiteral("charge_cycles"))->setValue(4294967295.0);
    stats->getSetting(QStringLiteral("total_charge_time"))->setValue(98765.4);
    // The values are set before the dialog is constructed.
    DisplayUnitStats dialog(g.get());
    dialog.show();
    auto* grid = qobject_cast<QGridLayout*>(child<QFrame>(&dialog, "unitstats")->layout());
    // Rows 0, 2 and 4 must show the whole number without rounding or exponent notation. For
    // example, 98765.4 keeps its decimal and 4294967295 keeps all ten digits.
    const QList<QPair<int, QString>> cells = {{0, "98765.4"}, {2, "4294967295"}, {4, "123456"}};
    for (const auto& cell : cells) {
        auto* field = qobject_cast<QLineEdit*>(grid->itemAtPosition(cell.first, 3)->widget());
        QCOMPARE(field->text(), cell.second);
        // The field must be at least 4 pixels wider than the text's advance, so the whole value is
        // visible without scrolling.
        QVERIFY(field->width() >= field->fontMetrics().horizontalAdvance(cell.second) + 4);
    }
    // A screenshot of the dialog with the large values is saved under that name.
    EditorTest::saveShot(&dialog, QStringLiteral("stats-dialog-large-values"));
}

void TestDeviceViews::statsDialogClosesByHiding() {
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    QWidget window;
    // The QPointer reads null if the dialog is destroyed. The checks below can therefore tell
    // hiding apart from deletion. The parent window owns the dialog and deletes it at the end of
    // the slot.
    QPointer<DisplayUnitStats> dialog = new DisplayUnitStats(g.get(), &window);
    dialog->show();
    QVERIFY(dialog->isVisible());
    QTest::mouseClick(child<QPushButton>(dialog, "ok"), Qt::LeftButton);
    // Pending events are processed before the checks, so any queued close or delete caused by the
    // click has already run.
    QApplication::processEvents();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    dialog->show();
    // close() must report success but only hide the dialog. It must stay alive, hidden, and still
    // be a child of the window.
    QVERIFY(dialog->close());
    QApplication::processEvents();
    QVERIFY(dialog);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->parent(), &window);
}

VANTOREL_TEST_MAIN(TestDeviceViews)
#include "tst_deviceviews.moc"
