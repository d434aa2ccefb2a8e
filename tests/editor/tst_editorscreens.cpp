// The editors and views as a user sees them, with the application's font and style sheets
// and in the main window's white containers: no text is cut, nothing sticks out of its area
// and no two fields or labels overlap. With VANTOREL_SHOTS_DIR set, every state is also saved
// as a picture there.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPointer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilechemistry.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/displayunitstats.h"
#include "profile_editor/newprofileedit.h"
#include "profile_editor/newprofilewizard.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/unitsettingsdisplay.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"

using HParser::StructSetting;

namespace {

// The application's own style sheet and font (set by the entry function).
const char applicationStyleSheet[] =
    "QLineEdit{border-color: rgb(176, 174, 171);border-width:  2px;border-style: inset;"
    "border-radius: 3px;padding: 1px;padding-top: 0px;padding-bottom: 0px;}"
    "QLineEdit:!enabled{border: none;color: black;}";
// The style sheets of the main window's two containers.
const char profileContainerStyle[] =
    "QScrollArea{background-color:white;}\n"
    "QWidget#scrollAreaWidgetContents{background-color:white;}\n"
    "QWidget#profileStats{background-color:white;}\n"
    "QWidget#profileSettings{background-color:white;}\n"
    "QWidget#profileSettingsAdvanced{background-color:white;}\n"
    "QWidget#label{background-color:white;}\n"
    "QWidget#ProfileEdit{background-color:white;}\n"
    "QWidget#hline{background-color:white;}\n"
    "QWidget#hline2{background-color:white;}\n"
    "QLineEdit{background-color:white;}";
// The leading dot makes these two selectors match widgets whose class is exactly QLabel or
// QLineEdit, so subclasses of them keep their own background.
const char unitContainerStyle[] =
    "QScrollArea{background-color:white;}\n"
    "QWidget#unitSettingsDisplayContents{background-color:white;}\n"
    "QWidget#UnitSettingsDisplay{background-color:white;}\n"
    ".QLabel{background-color:white;}\n"
    ".QLineEdit{background-color:white;}";

// A profile read from a device: members enabled, statistics linked.
std::unique_ptr<ProfileSettings> deviceProfile(HParser::Generator* g, const QString& chemistry) {
    auto p = std::make_unique<ProfileSettings>();
    // A chemistry the generator cannot initialize gives a null result instead of a profile.
    if (!p->initialize(chemistry, g)) {
        return nullptr;
    }
    // Every member of the profile's settings is marked enabled before the editor is built over it.
    for (StructSetting* s : p->getSettings()->getSettings()) {
        s->markEnabled(true);
    }
    // The statistics object is handed to the profile even when loading fails; it then carries none
    // of the values below.
    auto* stats = new ProfileChemistry();
    if (stats->load(QStringLiteral("Profile stats"), g)) {
        HParser::StructSettings* s = stats->getSettings();
        // These values have many digits, for example 123456.0 Wh, so the statistic fields hold
        // long text when their width is checked.
        const QList<QPair<const char*, double>> values = {
            {"Wh", 123456.0}, {"Ah", 2571.3}, {"charge_time", 1234.56}, {"charge_count", 640.0}};
        for (const auto& v : values) {
            // A name that a definition file does not define is skipped, so files without one of
            // these statistics still pass.
            if (StructSetting* member = s->getSetting(QString::fromLatin1(v.first))) {
                member->setValue(v.second);
            }
        }
    }
    p->setProfileStats(stats);
    return p;
}

// A visible widget's rectangle in the coordinates of an ancestor.
QRect rectIn(QWidget* w, QWidget* ancestor) {
    // Mapping the widget's origin gives its top-left corner in the ancestor, and the size stays
    // the same. A widget 100x30 at (10,20) in the ancestor gives QRect(10,20,100,30). The ancestor
    // must be one of w's parents.
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

bool visibleIn(QWidget* w, QWidget* top) {
    // Widgets hidden under top, or collapsed to zero width or height, are left out of every check.
    return w->isVisibleTo(top) && w->width() > 0 && w->height() > 0;
}

// Checks one area (a container holding a grid or box): every label shows its whole text,
// every field and label lies inside the area, and no two of them overlap.
void checkArea(QWidget* area, QWidget* top, const QString& what) {
    QList<QWidget*> items;
    // findChildren searches recursively, so widgets nested at any depth inside the area are
    // gathered.
    for (QWidget* w : area->findChildren<QWidget*>()) {
        if (!visibleIn(w, top)) {
            continue;
        }
        // Only labels, fields, check boxes, sliders and spin boxes are checked; buttons, frames
        // and plain container widgets are ignored.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QCheckBox*>(w) || qobject_cast<QSlider*>(w) ||
            qobject_cast<QAbstractSpinBox*>(w)) {
            // The inner line edit of a spin box is left out, so the size checks below apply to the
            // spin box as a whole.
            if (qobject_cast<QLineEdit*>(w) && qobject_cast<QAbstractSpinBox*>(w->parentWidget())) {
                continue;  // a spin box's own field
            }
            items << w;
        }
    }
    // The area's own coordinates start at 0,0. In an area 400 pixels wide, a field at x=350 that
    // is 60 wide ends at 410 and fails.
    const QRect areaRect(QPoint(0, 0), area->size());
    for (QWidget* w : items) {
        const QRect r = rectIn(w, area);
        // The message adds the label's or field's text, so a failure names the exact row.
        const QString name = what + QStringLiteral(": ") + w->metaObject()->className() +
                             QStringLiteral(" ") +
                             (qobject_cast<QLabel*>(w)      ? qobject_cast<QLabel*>(w)->text()
                              : qobject_cast<QLineEdit*>(w) ? qobject_cast<QLineEdit*>(w)->text()
                                                            : QString());
        QVERIFY2(areaRect.contains(r), qPrintable(name + QStringLiteral(" sticks out")));
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // Labels that show a picture skip the text size check.
            if (!label->pixmap(Qt::ReturnByValue).isNull()) {
                continue;
            }
            // A label is cut when it is narrower or lower than its minimum size hint. A label of
            // 80x16 with a hint of 95x16 fails with "is cut: 80x16 for 95x16".
            QVERIFY2(label->width() >= label->minimumSizeHint().width() &&
                         label->height() >= label->minimumSizeHint().height(),
                     qPrintable(name + QStringLiteral(" is cut: %1x%2 for %3x%4")
                                           .arg(label->width())
                                           .arg(label->height())
                                           .arg(label->minimumSizeHint().width())
                                           .arg(label->minimumSizeHint().height())));
        }
        if (auto* field = qobject_cast<QLineEdit*>(w)) {
            // The text's width in the field's own font must fit with 4 pixels to spare. Text 60
            // pixels wide needs a field at least 64 wide.
            const int needed = field->fontMetrics().horizontalAdvance(field->text());
            QVERIFY2(field->width() >= needed + 4, qPrintable(name + QStringLiteral(" is cut")));
            // The application's style sheet draws a 2-pixel border above and below the text
            // of an enabled field; a field is as high as its text needs in either state.
            QVERIFY2(field->height() >= field->fontMetrics().height() + 4,
                     qPrintable(name + QStringLiteral(" is too low for its text: %1 for %2")
                                           .arg(field->height())
                                           .arg(field->fontMetrics().height())));
        }
    }
    // Each unordered pair is compared once because j starts after i. Five items give 10 pairs.
    for (int i = 0; i < items.size(); ++i) {
        for (int j = i + 1; j < items.size(); ++j) {
            // A checked widget nested inside another one lies within it by design, so that pair is
            // skipped.
            if (items.at(i)->isAncestorOf(items.at(j)) || items.at(j)->isAncestorOf(items.at(i))) {
                continue;
            }
            const QRect a = rectIn(items.at(i), area);
            const QRect b = rectIn(items.at(j), area);
            // Widgets placed edge to edge do not count as overlapping. For example, one ending at
            // x=99 and the next starting at x=100 pass.
            QVERIFY2(!a.intersects(b),
                     qPrintable(what + QStringLiteral(": ") + items.at(i)->objectName() + " " +
                                items.at(i)->metaObject()->className() + QStringLiteral(" and ") +
                                items.at(j)->metaObject()->className() + " overlap"));
        }
    }
}

// Shows a widget in a scroll area styled like the main window's container.
struct Container {
    // Once setWidget is called, the scroll area owns the content, so the editor is deleted
    // together with the Container.
    QScrollArea area;
    Container(QWidget* content, const char* style, const QSize& size) {
        area.setStyleSheet(QString::fromLatin1(style));
        area.setWidget(content);
        // The size stands for the main window's container that the test copies, and the checks run
        // at that size.
        area.resize(size);
        area.show();
        // Pending layout and polish events run here, before any caller reads widget geometry.
        QApplication::processEvents();
    }
};

// Every shipped definition file: the hardware-specific ones name and limit their settings
// in their own way.
void addFiles() {
    QTest::addColumn<QString>("file");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        // Each row is named after its file, so the tag can become part of a picture's name.
        QTest::newRow(qPrintable(file)) << file;
    }
}

void addChemistries() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("chemistry");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("advanced");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        // Each file gets three chemistries in three modes, which makes nine rows per file.
        for (const char* c : {"Lithium", "Nickel", "Lead"}) {
            const QByteArray n = file.toLatin1() + " " + c;
            // A viewing row is neither editing nor advanced; advanced rows are only tested while
            // editing.
            QTest::newRow(n + " viewing") << file << c << false << false;
            QTest::newRow(n + " editing") << file << c << true << false;
            QTest::newRow(n + " editing advanced") << file << c << true << true;
        }
    }
}

}  // namespace

class TestEditorScreens : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // The font is checked first. The style sheet and 9-point Arial set here apply to every
        // widget created later, so all rows measure with the same font.
        VANTOREL_VERIFY_FONT_SETUP();
        // This registers the compiled-in images that the editors load.
        Q_INIT_RESOURCE(vantorel_images);
        qApp->setStyleSheet(QString::fromLatin1(applicationStyleSheet));
        qApp->setFont(QFont(QStringLiteral("Arial"), 9));
    }
    void profileEdit_data() { addChemistries(); }
    void profileEdit();
    void newProfileEdit_data();
    void newProfileEdit();
    void newProfileWizard_data();
    void newProfileWizard();
    void unitSettingsDisplay_data() { addFiles(); }
    void unitSettingsDisplay();
    void displayUnitStats_data() { addFiles(); }
    void displayUnitStats();
};

void TestEditorScreens::profileEdit() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    QFETCH(bool, editing);
    QFETCH(bool, advanced);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    auto p = deviceProfile(g.get(), chemistry);
    // The advanced flag goes on the settings before the editor is constructed over them.
    p->getSettings()->setAdvancedEdited(advanced);
    auto* e = new ProfileEdit(g.get(), p.get());
    e->enableEditingSlot(editing);
    // g and p are declared before c, so the container and the editor it owns are destroyed before
    // the generator and profile they use.
    Container c(e, profileContainerStyle, QSize(472, 560));
    // The three named areas are checked one by one. Then the whole editor is checked, which also
    // catches overlaps between widgets of different areas.
    for (const char* area : {"profileSettings", "profileSettingsAdvanced", "profileStats"}) {
        checkArea(e->findChild<QWidget*>(QString::fromLatin1(area)), e, QString::fromLatin1(area));
    }
    checkArea(e, e, QStringLiteral("editor"));
    EditorTest::saveShot(&c.area, QStringLiteral("profile-edit-") + QTest::currentDataTag());
}

// The new-profile editor is always editable: with and without "Override Defaults".
void TestEditorScreens::newProfileEdit_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("chemistry");
    QTest::addColumn<bool>("advanced");
    for (const QString& file : EditorTest::shippedDefinitionFiles()) {
        for (const char* c : {"Lithium", "Nickel", "Lead"}) {
            const QByteArray n = file.toLatin1() + " " + c;
            // There is no viewing row, because this editor cannot be switched out of editing.
            QTest::newRow(n + " editing") << file << c << false;
            QTest::newRow(n + " editing advanced") << file << c << true;
        }
    }
}

void TestEditorScreens::newProfileEdit() {
    QFETCH(QString, file);
    QFETCH(QString, chemistry);
    QFETCH(bool, advanced);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    // The profile lives on the stack and is declared before c, so it outlives the editor that
    // refers to it.
    ProfileSettings p;
    QVERIFY(p.initialize(chemistry, g.get()));
    // The profile is marked as new before the editor is built over it.
    p.markAsNew();
    auto* e = new NewProfileEdit(g.get(), &p);
    // An empty container style leaves only the application's style sheet in effect.
    Container c(e, "", QSize(452, 540));
    if (advanced) {
        // Advanced mode is reached by clicking the editor's own button, as a user would.
        QTest::mouseClick(e->findChild<QPushButton*>(QStringLiteral("editAdvanced")),
                          Qt::LeftButton);
    }
    // Besides the settings areas, the profile name area is checked here.
    for (const char* area : {"profileName", "profileSettings", "profileSettingsAdvanced"}) {
        checkArea(e->findChild<QWidget*>(QString::fromLatin1(area)), e, QString::fromLatin1(area));
    }
    checkArea(e, e, QStringLiteral("editor"));
    EditorTest::saveShot(&c.area, QStringLiteral("new-profile-edit-") + QTest::currentDataTag());
}

// The new-profile editor as the wizard shows it: its page keeps every row of the editor in
// view.
void TestEditorScreens::newProfileWizard_data() {
    QTest::addColumn<QString>("chemistry");
    for (const char* c : {"Lithium", "Nickel", "Lead"}) {
        QTest::newRow(c) << c;
    }
}

void TestEditorScreens::newProfileWizard() {
    QFETCH(QString, chemistry);
    auto g = EditorTest::shippedGenerator();
    QVERIFY(g);
    // The QPointer turns null once the wizard is deleted, and the last check relies on that.
    // Passing a null parent makes the wizard a top-level window.
    QPointer<NewProfileWizard> wizard = new NewProfileWizard(g.get(), nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(wizard.data()));
    // Every row saves this picture under the same name, so the last row's picture is the one kept.
    EditorTest::saveShot(wizard, QStringLiteral("wizard-chemistry"));
    QPushButton* choice = nullptr;
    // The loop keeps the last button whose text equals the chemistry name.
    for (QPushButton* b : wizard->findChildren<QPushButton*>()) {
        if (b->text() == chemistry) {
            choice = b;
        }
    }
    QVERIFY(choice);
    QTest::mouseClick(choice, Qt::LeftButton);
    // Events are processed so the click's page change takes effect before the editor is looked up.
    QApplication::processEvents();
    auto* editor = wizard->findChild<NewProfileEdit*>();
    QVERIFY(editor);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("editAdvanced")),
                      Qt::LeftButton);
    QApplication::processEvents();
    QWidget* page = wizard->findChild<QWidget*>(QStringLiteral("editSettings"));
    // A visible page shows that the click reached the settings page.
    QVERIFY(page && page->isVisible());
    checkArea(page, wizard, QStringLiteral("wizard page"));
    EditorTest::saveShot(wizard, QStringLiteral("wizard-") + chemistry);
    wizard->close();
    // Posted deferred deletions run here, so the null check passes only if closing the wizard
    // scheduled its deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(wizard.isNull());
}

void TestEditorScreens::unitSettingsDisplay() {
    QFETCH(QString, file);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    // The flip setting is turned on only in files that define it, and before the panel is built.
    if (StructSetting* flip = g->getGlobalSettings()->getSetting(QStringLiteral("flip_display"))) {
        flip->setValue(true);
    }
    // The panel belongs to the container's scroll area and is deleted with it.
    auto* panel = new UnitSettingsDisplay(g->getGlobalSettings(), g.get());
    Container c(panel, unitContainerStyle, QSize(497, 540));
    // Only the sliderTests area is checked, with the panel as the visibility reference.
    checkArea(panel->findChild<QWidget*>(QStringLiteral("sliderTests")), panel,
              QStringLiteral("panel"));
    EditorTest::saveShot(&c.area, QStringLiteral("unit-settings-") + file);
    // The disabled state is saved as a picture only; checkArea is not run on it.
    panel->setControlsEnabled(false);
    EditorTest::saveShot(&c.area, QStringLiteral("unit-settings-disabled-") + file);
}

void TestEditorScreens::displayUnitStats() {
    QFETCH(QString, file);
    auto g = EditorTest::shippedGenerator(file);
    QVERIFY(g);
    // The first dialog is built before any statistics are set, so it shows the generator's
    // defaults.
    DisplayUnitStats fresh(g.get());
    fresh.show();
    QApplication::processEvents();
    checkArea(fresh.findChild<QWidget*>(QStringLiteral("unitstats")), &fresh,
              QStringLiteral("statistics"));
    EditorTest::saveShot(&fresh, QStringLiteral("stats-dialog-defaults-") + file);

    HParser::StructSettings* stats = g->getGlobalStats();
    // The global statistics are changed on the generator, and a second dialog is created only
    // after the changes.
    for (StructSetting* s : stats->getSettings()) {
        s->markEnabled(true);
    }
    const QList<QPair<const char*, double>> values = {{"total_charge_time", 98765.4},
                                                      {"power_on_time", 123456.7},
                                                      {"charge_cycles", 4294967295.0},
                                                      {"total_Ah", 65432.1},
                                                      {"total_Wh", 123456.0}};
    for (const auto& v : values) {
        if (StructSetting* member = stats->getSetting(QString::fromLatin1(v.first))) {
            member->setValue(v.second);
        }
    }
    DisplayUnitStats read(g.get());
    read.show();
    QApplication::processEvents();
    checkArea(read.findChild<QWidget*>(QStringLiteral("unitstats")), &read,
              QStringLiteral("statistics"));
    EditorTest::saveShot(&read, QStringLiteral("stats-dialog-read-") + file);
}

// The test class is declared in this .cpp file, so its moc output is included at the end of the
// file.
VANTOREL_TEST_MAIN(TestEditorScreens)
#include "tst_editorscreens.moc"
