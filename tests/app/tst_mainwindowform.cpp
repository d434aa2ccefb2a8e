// The main window form: its actions, menus, widgets, texts, style sheets, stacking and tab
// order, checked against the tables the form is built from.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>

#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"
#include "app/form/mainwindowform.h"

namespace {

// Expected verbatim on both line edits, double space included; lineEdits also pins its length at
// 281 characters.
const QString lineEditStyle = QStringLiteral(
    "QLineEdit{\nbackground-color: rgb(238, 238, 238);\nborder-color: rgb(176, 174, 171);\n"
    "border-width:  2px;\nborder-style: inset;\nborder-radius: 3px;\npadding: 1px;\n"
    "padding-top: 0px;\npadding-bottom: 0px;\n}\n\nQLineEdit:!enabled{\n"
    "background: rgb(255, 255, 255);\nborder: none;\ncolor: black;\n}");
// Style of containerScroll, 444 characters long; it gives each listed widget name a white
// background.
const QString containerStyle = QStringLiteral(
    "QScrollArea{background-color:white;}\n"
    "QWidget#scrollAreaWidgetContents{background-color:white;}\n"
    "QWidget#profileStats{background-color:white;}\n"
    "QWidget#profileSettings{background-color:white;}\n"
    "QWidget#profileSettingsAdvanced{background-color:white;}\n"
    "QWidget#label{background-color:white;}\n"
    "QWidget#ProfileEdit{background-color:white;}\n"
    "QWidget#hline{background-color:white;}\n"
    "QWidget#hline2{background-color:white;}\n"
    "QLineEdit{background-color:white;}");
const QString unitStyle = QStringLiteral(
    "QScrollArea{background-color:white;}\n"
    "QWidget#unitSettingsDisplayContents{background-color:white;}\n"
    "QWidget#UnitSettingsDisplay{background-color:white;}\n"
    ".QLabel{background-color:white;}\n"
    ".QLineEdit{background-color:white;}");
// The only button style in the table, so the 40-character length check in buttonSettings applies
// to it alone.
const QString viewButtonStyle = QStringLiteral("QPushButton {\n        margin-top: 3px;\n}");

// Tooltips of the three profile flag buttons, as the rich text the form sets on them.
const QString tip1 = QStringLiteral(
    "<html><head/><body><p>Check this button for the profile to be in the active profile list "
    "on the Vantorel.</p></body></html>");
const QString tip2 = QStringLiteral(
    "<html><head/><body><p>Default profile will be preselected by the Vantorel on powerup. To "
    "select a different profile you must first press and hold the top button to get to the "
    "profile list.</p></body></html>");
const QString tip3 = QStringLiteral(
    "<html><head/><body><p>Check this button to allow the profile parameters to be changed "
    "from onboard the Vantorel itself. Otherwise profile can only be deactivated or deleted, "
    "but not modified through the buttons.</p></body></html>");

// Separators become "-", so one list shows both the entries and where the menu is split.
QStringList menuEntries(QMenu* menu) {
    QStringList entries;
    for (QAction* a : menu->actions()) {
        entries << (a->isSeparator() ? QStringLiteral("-") : a->text());
    }
    return entries;
}

}  // namespace

// One window is built in initTestCase and shared by every test, and QtTest runs the slots in
// declaration order. widgets checks the line-edit texts before lineEdits types over them, and
// retranslateRestoresTexts, which overwrites texts, comes last. Moving a test can break another.
class MainWindowFormTest : public QObject {
    Q_OBJECT

    QMainWindow window;
    Ui_MainWindow ui;

private slots:
    void initTestCase() {
        VANTOREL_VERIFY_FONT_SETUP();
        // Builds the whole form into the shared window once, before any test runs.
        ui.setupUi(&window);
    }

    void window_() {
        QCOMPARE(window.objectName(), QString("MainWindow"));
        // 16777215 is QWIDGETSIZE_MAX, so the window has no maximum size.
        QCOMPARE(window.size(), QSize(707, 730));
        QCOMPARE(window.minimumSize(), QSize(700, 350));
        QCOMPARE(window.maximumSize(), QSize(16777215, 16777215));
        QVERIFY(window.isAnimated());
        QCOMPARE(window.windowTitle(), QString("Vantorel Software Suite"));
        QCOMPARE(window.centralWidget(), ui.centralWidget);
        QCOMPARE(window.menuBar(), ui.menuBar);
        QCOMPARE(window.statusBar(), ui.statusBar);
        QCOMPARE(window.toolBarArea(ui.mainToolBar), Qt::TopToolBarArea);
        // The menu bar spans the window's 707-pixel width at a height of 25.
        QCOMPARE(ui.menuBar->geometry(), QRect(0, 0, 707, 25));
    }

    // One row per action, with its text and whether it starts enabled. Four start disabled:
    // writing, reading, device stats and disconnect.
    void actions_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("enabled");
        const struct {
            const char* name;
            const char* text;
            bool enabled;
        } rows[] = {
            {"actionHelp", "Help...", true},
            {"actionAbout", "About...", true},
            {"actionExit", "Exit", true},
            {"actionExportXMLProfiles", "Save Profiles to File...", true},
            {"actionImportXML", "Load Profiles from File...", true},
            {"actionExportHEX", "Export as HEX...", true},
            {"actionImportHEX", "Import from HEX...", true},
            {"actionEditGlobalSettings", "Edit Device Settings", true},
            {"actionWriteProfiles", "Save Data to Vantorel...", false},
            {"actionReadProfiles", "Read Data from Vantorel", false},
            {"actionFlashFirmware", "Update Vantorel Firmware...", true},
            {"actionDeleteAllProfiles", "Delete all Profiles...", true},
            {"actionHelp_2", "Getting Started...", true},
            {"actionNew_firmware_tool", "new firmware tool", true},
            {"actionCheckNewFirmware", "Check for new Firmware...", true},
            {"actionAboutDevice", "View Device Stats...", false},
            {"actionConnectToVan", "Connect to Vantorel...", true},
            {"actionDisconnectAndRestart", "Disconnect and Reset Vantorel", false},
            {"actionExportXMLProfilesAndSettings", "Save Profiles and Device Settings to File...",
             true},
            {"actionCheckNewSoftware", "Check for new Software...", true},
            {"actionEditAutoUpdates", "Edit Auto Updates...", true},
            {"actionChangeAutoUpdates", "Change Auto Update...", true},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << QString(r.name) << QString(r.text) << r.enabled;
        }
    }
    void actions() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, enabled);
        // Direct children only: the action must belong to the window itself, not to a menu or
        // toolbar.
        auto* action = window.findChild<QAction*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(action, qPrintable(name));
        QCOMPARE(action->parent(), &window);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->isEnabled(), enabled);
        // No action has a shortcut or an icon.
        QVERIFY(action->shortcut().isEmpty());
        // The tooltip compared next is the text with "..." removed, so "Help..." gives "Help".
        QVERIFY(action->icon().isNull());
        // No tooltip of its own: Qt derives it from the text.
        QCOMPARE(action->toolTip(), QString(text).remove(QStringLiteral("...")));
    }

    void actionsInDeclarationOrder() {
        // The form creates the actions first, in declaration order, as children of the window.
        QStringList names;
        // The window's children also include the menu bar, toolbar, status bar, central widget and
        // other non-actions; only named actions are kept.
        for (QObject* child : window.children()) {
            if (qobject_cast<QAction*>(child) && !child->objectName().isEmpty()) {
                names << child->objectName();
            }
        }
        const QStringList expected = {"actionHelp",
                                      "actionAbout",
                                      "actionExit",
                                      "actionExportXMLProfiles",
                                      "actionImportXML",
                                      "actionExportHEX",
                                      "actionImportHEX",
                                      "actionEditGlobalSettings",
                                      "actionWriteProfiles",
                                      "actionReadProfiles",
                                      "actionFlashFirmware",
                                      "actionDeleteAllProfiles",
                                      "actionHelp_2",
                                      "actionNew_firmware_tool",
                                      "actionCheckNewFirmware",
                                      "actionAboutDevice",
                                      "actionConnectToVan",
                                      "actionDisconnectAndRestart",
                                      "actionExportXMLProfilesAndSettings",
                                      "actionCheckNewSoftware",
                                      "actionEditAutoUpdates",
                                      "actionChangeAutoUpdates"};
        // Comparing whole lists catches a missing, extra or moved action.
        QCOMPARE(names, expected);
    }

    void menus() {
        QStringList titles;
        // Each menu bar entry is a menu's own action, whose text is the menu title.
        for (QAction* a : ui.menuBar->actions()) {
            titles << a->text();
        }
        QCOMPARE(titles, QStringList({"File", "Edit", "Help"}));
        // Matching titles could still hide the wrong menus; these checks tie each entry to its
        // menu.
        QCOMPARE(ui.menuBar->actions().at(0)->menu(), ui.menuFile);
        QCOMPARE(ui.menuBar->actions().at(1)->menu(), ui.menuEdit);
        QCOMPARE(ui.menuBar->actions().at(2)->menu(), ui.menuHelp);
        QCOMPARE(
            menuEntries(ui.menuFile),
            QStringList({"Save Profiles to File...", "Save Profiles and Device Settings to File...",
                         "Load Profiles from File...", "-", "Connect to Vantorel...",
                         "Disconnect and Reset Vantorel", "Save Data to Vantorel...",
                         "Read Data from Vantorel", "-", "Check for new Software...",
                         "Check for new Firmware...", "Change Auto Update...", "-",
                         "Update Vantorel Firmware...", "-", "Exit"}));
        QCOMPARE(menuEntries(ui.menuEdit),
                 QStringList({"Edit Device Settings", "-", "Delete all Profiles..."}));
        QCOMPARE(menuEntries(ui.menuHelp),
                 QStringList({"Getting Started...", "About...", "-", "View Device Stats..."}));
        // No action is placed on the main toolbar.
        QVERIFY(ui.mainToolBar->actions().isEmpty());
    }

    // Actions the form declares but never puts in a menu or on a toolbar.
    void actionsOutsideEveryMenu_data() {
        QTest::addColumn<QString>("name");
        for (const char* n : {"actionHelp", "actionExportHEX", "actionImportHEX",
                              "actionNew_firmware_tool", "actionEditAutoUpdates"}) {
            QTest::newRow(n) << QString(n);
        }
    }
    void actionsOutsideEveryMenu() {
        QFETCH(QString, name);
        auto* action = window.findChild<QAction*>(name);
        QVERIFY(action);
        // associatedWidgets lists each menu or toolbar the action was added to, so empty means no
        // widget shows it.
        QVERIFY(action->associatedWidgets().isEmpty());
    }

    void widgets_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("className");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        // Rich-text wrapper of the tooltips on the three small file buttons, each filled in with
        // its own text by arg.
        const auto open = QStringLiteral("<html><head/><body><p>%1</p></body></html>");
        const struct {
            const char* name;
            const char* cls;
            QRect g;
            QString text;
            QString tip;
        } rows[] = {
            {"profileNamesList", "QListWidget", {5, 35, 200, 571}, {}, {}},
            {"addProfileButton", "QPushButton", {5, 2, 98, 31}, "New Profile", {}},
            {"profileNameUpButton", "QPushButton", {5, 610, 98, 22}, "Move Up", {}},
            {"profileNameDownButton", "QPushButton", {107, 610, 98, 22}, "Move Down", {}},
            {"settingsList", "QListWidget", {210, 3, 491, 661}, {}, {}},
            {"editProfileButton", "QPushButton", {567, 25, 111, 44}, "Edit Profile", {}},
            {"saveChangesButton",
             "QPushButton",
             {230, 620, 220, 21},
             "Save Settings to Vantorel",
             {}},
            {"containerScroll", "QScrollArea", {230, 110, 450, 540}, {}, {}},
            {"viewDeviceSettings", "QPushButton", {5, 630, 200, 31}, "View Device Settings", {}},
            {"profileActiveButton", "QPushButton", {230, 24, 71, 21}, "Active?", tip1},
            {"profileDefaultButton", "QPushButton", {230, 48, 71, 21}, "Default?", tip2},
            {"profileModifiableButton", "QPushButton", {230, 72, 70, 21}, "Editable?", tip3},
            {"profileSettingsName", "QLineEdit", {360, 24, 170, 35}, "01234567890", {}},
            {"unitSettingsDisplay", "QScrollArea", {218, 50, 475, 520}, {}, {}},
            {"unitSettingsTitle", "QLabel", {240, 20, 231, 28}, "Device Settings", {}},
            {"resetDefaults", "QPushButton", {560, 594, 120, 20}, "Load Defaults", {}},
            {"openProfilesXML",
             "QPushButton",
             {105, 2, 32, 31},
             {},
             open.arg("Open Profiles from File")},
            {"saveProfilesXML",
             "QPushButton",
             {139, 2, 32, 31},
             {},
             open.arg("Save Profiles to File")},
            {"deleteAllProfiles",
             "QPushButton",
             {173, 2, 32, 31},
             {},
             open.arg("Delete All Profiles")},
            {"profileSettingsDescription", "QLineEdit", {360, 63, 170, 30}, "0123456789012", {}},
            {"cancelChangesButton", "QPushButton", {567, 72, 111, 21}, "Cancel", {}},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << QString(r.name) << QString(r.cls) << r.g << r.text << r.tip;
        }
    }
    void widgets() {
        QFETCH(QString, name);
        QFETCH(QString, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        // Direct children of the central widget only, so a widget moved into a scroll area would
        // not be found.
        auto* w = ui.centralWidget->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(w, qPrintable(name));
        // Exact class name: a subclass or another widget type fails even at the right place.
        QCOMPARE(QString(w->metaObject()->className()), className);
        QCOMPARE(w->geometry(), geometry);
        // An empty tooltip in a row means the widget must have none.
        QCOMPARE(w->toolTip(), toolTip);
        if (auto* b = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(b->text(), text);
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(e->text(), text);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            QCOMPARE(l->text(), text);
        } else {
            // Lists and scroll areas have no text, so their rows must leave text empty.
            QVERIFY(text.isEmpty());
        }
    }

    void buttonSettings_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QSize>("iconSize");  // invalid: the default
        QTest::addColumn<bool>("arrowCursor");
        QTest::addColumn<QString>("styleSheet");
        const struct {
            const char* name;
            bool checkable;
            QSize icon;
            bool arrow;
            QString css;
        } rows[] = {
            {"addProfileButton", false, {}, false, {}},
            {"profileNameUpButton", false, {}, false, {}},
            {"profileNameDownButton", false, {}, false, {}},
            {"editProfileButton", true, {}, false, {}},
            {"saveChangesButton", false, {}, false, {}},
            {"viewDeviceSettings", true, {200, 23}, false, viewButtonStyle},
            {"profileActiveButton", true, {}, true, {}},
            {"profileDefaultButton", true, {}, true, {}},
            {"profileModifiableButton", true, {}, true, {}},
            {"resetDefaults", false, {}, false, {}},
            {"openProfilesXML", false, {200, 23}, false, {}},
            {"saveProfilesXML", false, {200, 23}, false, {}},
            {"deleteAllProfiles", false, {200, 23}, false, {}},
            {"cancelChangesButton", false, {}, false, {}},
        };
        for (const auto& r : rows) {
            QTest::newRow(r.name) << QString(r.name) << r.checkable << r.icon << r.arrow << r.css;
        }
    }
    void buttonSettings() {
        QFETCH(QString, name);
        QFETCH(bool, checkable);
        QFETCH(QSize, iconSize);
        QFETCH(bool, arrowCursor);
        QFETCH(QString, styleSheet);
        // Unlike widgets, this search is recursive.
        auto* b = ui.centralWidget->findChild<QPushButton*>(name);
        QVERIFY(b);
        QCOMPARE(b->isCheckable(), checkable);
        // Checkable buttons must also start unchecked.
        QCOMPARE(b->isChecked(), false);
        // An invalid size in the row means the default, taken from a fresh QPushButton under the
        // same style.
        if (iconSize.isValid()) {
            QCOMPARE(b->iconSize(), iconSize);
        } else {
            QCOMPARE(b->iconSize(), QPushButton().iconSize());
        }
        // WA_SetCursor is set only when a cursor was set explicitly; only the three profile flag
        // buttons have one, the arrow.
        QCOMPARE(b->testAttribute(Qt::WA_SetCursor), arrowCursor);
        if (arrowCursor) {
            QCOMPARE(b->cursor().shape(), Qt::ArrowCursor);
        }
        QCOMPARE(b->styleSheet(), styleSheet);
        // Every non-empty button style must be 40 characters long, the length of viewButtonStyle.
        QCOMPARE(b->styleSheet().size(), styleSheet.isEmpty() ? 0 : 40);
    }

    void newProfileButtonIcon() {
        // The form gives New Profile an icon and leaves openProfilesXML without one.
        QVERIFY(!ui.addProfileButton->icon().isNull());
        QVERIFY(ui.openProfilesXML->icon().isNull());
    }

    void lineEdits_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("pointSize");
        QTest::addColumn<int>("maxLength");
        // The form's texts fill each edit to its limit: "01234567890" is 11 characters and
        // "0123456789012" is 13.
        QTest::newRow("name") << "profileSettingsName" << 18 << 11;
        QTest::newRow("description") << "profileSettingsDescription" << 15 << 13;
    }
    void lineEdits() {
        QFETCH(QString, name);
        QFETCH(int, pointSize);
        QFETCH(int, maxLength);
        auto* e = ui.centralWidget->findChild<QLineEdit*>(name);
        QVERIFY(e);
        QCOMPARE(e->font().pointSize(), pointSize);
        QCOMPARE(e->maxLength(), maxLength);
        QCOMPARE(e->text().size(), maxLength);
        QCOMPARE(e->styleSheet(), lineEditStyle);
        QCOMPARE(e->styleSheet().size(), 281);
        // Typing past the limit is cut off.
        e->clear();
        // Typing 26 letters into the 11-character name edit leaves "ABCDEFGHIJK".
        QTest::keyClicks(e, QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
        QCOMPARE(e->text(), QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ").left(maxLength));
    }

    void titleLabel() {
        QCOMPARE(ui.unitSettingsTitle->font().pointSize(), 18);
        QCOMPARE(ui.unitSettingsTitle->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.unitSettingsTitle->sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
        QCOMPARE(ui.unitSettingsTitle->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
    }

    void settingsListFrame() { QCOMPARE(ui.settingsList->frameShape(), QFrame::StyledPanel); }

    void scrollAreas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("contentName");
        QTest::addColumn<QRect>("contentGeometry");
        QTest::addColumn<QString>("styleSheet");
        QTest::addColumn<int>("styleLength");
        // Each area's content widget starts the same size as its area: 450x540 for containerScroll
        // and 475x520 for unitSettingsDisplay.
        QTest::newRow("containerScroll")
            << "containerScroll"
            << "scrollAreaWidgetContents" << QRect(0, 0, 450, 540) << containerStyle << 444;
        QTest::newRow("unitSettingsDisplay")
            << "unitSettingsDisplay"
            << "unitSettingsDisplayContents" << QRect(0, 0, 475, 520) << unitStyle << 219;
    }
    void scrollAreas() {
        QFETCH(QString, name);
        QFETCH(QString, contentName);
        QFETCH(QRect, contentGeometry);
        QFETCH(QString, styleSheet);
        QFETCH(int, styleLength);
        auto* area = ui.centralWidget->findChild<QScrollArea*>(name);
        QVERIFY(area);
        QCOMPARE(area->frameShape(), QFrame::NoFrame);
        // No horizontal bar ever shows; the vertical bar appears only when the content is taller
        // than the area.
        QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
        // widgetResizable lets the area resize its content to fit. The window is never shown here,
        // so the content keeps its form geometry.
        QVERIFY(area->widgetResizable());
        QCOMPARE(area->styleSheet(), styleSheet);
        QCOMPARE(area->styleSheet().size(), styleLength);
        QVERIFY(area->widget());
        QCOMPARE(area->widget()->objectName(), contentName);
        QCOMPARE(area->widget()->geometry(), contentGeometry);
        QVERIFY(area->widget()->isEnabled());
        // The content widget belongs to the window's object tree through its scroll area.
        QVERIFY(area->isAncestorOf(area->widget()));
    }

    void containerScrollPolicy() {
        QCOMPARE(ui.containerScroll->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.containerScroll->sizePolicy().verticalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(ui.containerScroll->frameShadow(), QFrame::Sunken);
    }

    void stackingOrder() {
        // Raising moves a widget to the end of its parent's children, so the children's order
        // is the stacking order, bottom first.
        QStringList order;
        // Non-widget children are left out.
        for (QObject* child : ui.centralWidget->children()) {
            if (child->isWidgetType()) {
                order << child->objectName();
            }
        }
        // cancelChangesButton, last, is drawn above any widget it overlaps.
        QCOMPARE(order, QStringList({"settingsList",         "unitSettingsDisplay",
                                     "containerScroll",      "unitSettingsTitle",
                                     "profileNamesList",     "addProfileButton",
                                     "profileNameUpButton",  "profileNameDownButton",
                                     "editProfileButton",    "saveChangesButton",
                                     "viewDeviceSettings",   "profileActiveButton",
                                     "profileDefaultButton", "profileModifiableButton",
                                     "profileSettingsName",  "resetDefaults",
                                     "openProfilesXML",      "saveProfilesXML",
                                     "deleteAllProfiles",    "profileSettingsDescription",
                                     "cancelChangesButton"}));
    }

    void tabOrder() {
        const QStringList expected = {
            "addProfileButton",           "openProfilesXML",      "saveProfilesXML",
            "deleteAllProfiles",          "settingsList",         "profileNamesList",
            "profileActiveButton",        "profileDefaultButton", "unitSettingsDisplay",
            "profileModifiableButton",    "containerScroll",      "profileSettingsName",
            "profileSettingsDescription", "editProfileButton",    "saveChangesButton",
            "cancelChangesButton",        "resetDefaults",        "profileNameUpButton",
            "profileNameDownButton",      "viewDeviceSettings"};
        // Each of the 20 steps records the current widget, then follows the focus chain to the
        // next direct child of the central widget. Coming back to addProfileButton early repeats
        // it in seen and fails the comparison.
        QWidget* w = ui.addProfileButton;
        QStringList seen;
        for (int i = 0; i < expected.size(); ++i) {
            seen << w->objectName();
            // Step over the widgets the chain visits inside the scroll areas.
            do {
                w = w->nextInFocusChain();
            } while (w->parentWidget() != ui.centralWidget && w != ui.addProfileButton);
        }
        // The tab order differs from the stacking order; for example, unitSettingsDisplay sits
        // between profileDefaultButton and profileModifiableButton.
        QCOMPARE(seen, expected);
    }

    // Overwrites four texts and relies on retranslateUi alone to put them back.
    void retranslateRestoresTexts() {
        ui.addProfileButton->setText("x");
        ui.actionExit->setText("y");
        ui.menuFile->setTitle("z");
        window.setWindowTitle("w");
        // retranslateUi sets these texts again from the form, so each changed value returns.
        ui.retranslateUi(&window);
        QCOMPARE(ui.addProfileButton->text(), QString("New Profile"));
        QCOMPARE(ui.actionExit->text(), QString("Exit"));
        QCOMPARE(ui.menuFile->title(), QString("File"));
        QCOMPARE(window.windowTitle(), QString("Vantorel Software Suite"));
    }
};

VANTOREL_TEST_MAIN(MainWindowFormTest)
#include "tst_mainwindowform.moc"
