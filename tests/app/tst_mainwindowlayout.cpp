// The resize layout of the main window's central widgets, worked out by hand for a table of
// window sizes from the form's own geometry; and the suite's whole window as the entry function
// leaves it, under the font set-up the test runs in: the toolbar fits, "Cancel" follows the
// pane at every size, the name fields show their whole text. With VANTOREL_SHOTS_DIR set, the
// window's states are saved as pictures there.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>
#include <vector>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/form/mainwindowform.h"
#include "app/shell/mainwindow.h"
#include "app/shell/mainwindowlayout.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// The application's style sheet, set by the entry function after its font.
const char applicationStyleSheet[] =
    "QLineEdit{border-color: rgb(176, 174, 171);border-width:  2px;border-style: inset;"
    "border-radius: 3px;padding: 1px;padding-top: 0px;padding-bottom: 0px;}"
    "QLineEdit:!enabled{border: none;color: black;}";

// The suite's main window, built in a temporary start folder and shown, with profiles added
// as an import adds them.
struct SuiteWindow {
    TestSupport::TempWorkDir start;
    std::vector<std::unique_ptr<ProfileSettings>> profiles;
    std::unique_ptr<MainWindow> window;

    SuiteWindow() {
        start.writeFile(QStringLiteral("Vantorel_Suite_Files/config.txt"),
                        "automatic_updates false\n");
        window = std::make_unique<MainWindow>();
        window->show();
        QApplication::processEvents();
    }
    ~SuiteWindow() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    template <typename T = QWidget>
    T* child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QToolBar* toolBar() const { return child<QToolBar>("mainToolBar"); }
    QListWidget* profileList() const { return child<QListWidget>("profileNamesList"); }

    bool addProfile(const QString& chemistry, const QString& title, const QString& description) {
        auto* generator = qobject_cast<HParser::Generator*>(window->wiredObject("generator"));
        auto p = std::make_unique<ProfileSettings>();
        if (!generator || !p->initialize(chemistry, generator)) {
            return false;
        }
        p->getSettings()->getSetting(QStringLiteral("title"))->setValue(title);
        p->getSettings()->getSetting(QStringLiteral("description"))->setValue(description);
        ProfileSettings* raw = p.get();
        profiles.push_back(std::move(p));
        return QMetaObject::invokeMethod(
            window->wiredObject("profileList"), "on_profileReadyForImport", Qt::DirectConnection,
            Q_ARG(ProfileSettings*, raw), Q_ARG(bool, true), Q_ARG(bool, false));
    }

    void clickRow(int row) const {
        QListWidget* list = profileList();
        const QRect r = list->visualItemRect(list->item(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }

    bool resizeTo(const QSize& size) const {
        window->resize(size);
        QApplication::processEvents();
        return window->size() == size;
    }
};

// A widget's rectangle in the coordinates of an ancestor.
QRect rectIn(const QWidget* w, const QWidget* ancestor) {
    return QRect(w->mapTo(ancestor, QPoint(0, 0)), w->size());
}

// Checks that "Cancel" stands where the pane's mode puts it: under "Edit Profile" while a
// profile is shown, beside "Save Settings to Vantorel" (14 pixels between them) while the
// device settings are shown.
void checkCancelPlace(const SuiteWindow& w, bool deviceSettings, const QString& what) {
    const QRect cancel = w.child("cancelChangesButton")->geometry();
    const QRect edit = w.child("editProfileButton")->geometry();
    const QRect save = w.child("saveChangesButton")->geometry();
    QVERIFY2(w.child("cancelChangesButton")->isVisible(), qPrintable(what));
    if (deviceSettings) {
        QVERIFY2(!w.child("editProfileButton")->isVisible(), qPrintable(what));
        QCOMPARE(cancel.top(), save.top());
        QCOMPARE(cancel.height(), save.height());
        QCOMPARE(cancel.left() - save.right() - 1, 14);
        // Below the device settings, not over them.
        QVERIFY2(cancel.top() > w.child("unitSettingsDisplay")->geometry().top(),
                 qPrintable(what));
    } else {
        QVERIFY2(w.child("editProfileButton")->isVisible(), qPrintable(what));
        QCOMPARE(cancel.left(), edit.left());
        QCOMPARE(cancel.width(), edit.width());
        QCOMPARE(cancel.top(), edit.bottom() + 4);
        QVERIFY2(!cancel.intersects(w.child("saveChangesButton")->geometry()) ||
                     !w.child("saveChangesButton")->isVisible(),
                 qPrintable(what));
    }
}

struct Form {
    QMainWindow window;
    Ui_MainWindow ui;
    Form() {
        ui.setupUi(&window);
        window.show();
    }
};

}  // namespace

class MainWindowLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        VANTOREL_VERIFY_FONT_SETUP();
        Q_INIT_RESOURCE(vantorel_images);
        Q_INIT_RESOURCE(vantorel_suite_files);
        // As the entry function leaves the application.
        qApp->setFont(QFont(QStringLiteral("Arial"), 9));
        qApp->setStyleSheet(QString::fromLatin1(applicationStyleSheet));
    }
    // Every window of a test is built under the suite's font.
    void init() { qApp->setFont(QFont(QStringLiteral("Arial"), 9)); }

    void fromFormGeometry_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("editShown");
        QTest::addColumn<bool>("viewShown");
        QTest::addColumn<QRect>("view");
        QTest::addColumn<QRect>("names");
        QTest::addColumn<QRect>("up");
        QTest::addColumn<QRect>("down");
        QTest::addColumn<QRect>("list");
        QTest::addColumn<QRect>("edit");
        QTest::addColumn<QRect>("name");
        QTest::addColumn<QRect>("description");
        QTest::addColumn<QRect>("container");
        QTest::addColumn<QRect>("unit");
        QTest::addColumn<QRect>("save");
        QTest::addColumn<QRect>("cancel");
        QTest::addColumn<QRect>("reset");
        // Rectangles as left, top, width, height. Centre lines: 455, 555, 451, 601.
        // As edges (right = left + width - 1, bottom = top + height - 1) the form size gives:
        // names bottom 613, down bottom 638, list right 700 and bottom 672, container bottom
        // 658, unit bottom 578, save from 228 to 447 with bottom 649.
        QTest::newRow("form size 707x730")
            << QSize(707, 730) << true << true << QRect(5, 642, 200, 31) << QRect(5, 35, 200, 579)
            << QRect(5, 618, 98, 21) << QRect(107, 618, 98, 21) << QRect(210, 4, 491, 669)
            << QRect(567, 25, 111, 44) << QRect(355, 24, 170, 35) << QRect(355, 63, 170, 30)
            << QRect(230, 110, 450, 549) << QRect(218, 50, 475, 529) << QRect(228, 629, 220, 21)
            << QRect(567, 72, 111, 21) << QRect(667, 603, 120, 20);
        QTest::newRow("200 wider")
            << QSize(907, 730) << true << true << QRect(5, 642, 200, 31) << QRect(5, 35, 200, 579)
            << QRect(5, 618, 98, 21) << QRect(107, 618, 98, 21) << QRect(210, 4, 691, 669)
            << QRect(767, 25, 111, 44) << QRect(455, 24, 170, 35) << QRect(455, 63, 170, 30)
            << QRect(330, 110, 450, 549) << QRect(318, 50, 475, 529) << QRect(328, 629, 220, 21)
            << QRect(767, 72, 111, 21) << QRect(867, 603, 120, 20);
        QTest::newRow("minimum size 700x350")
            << QSize(700, 350) << true << true << QRect(5, 262, 200, 31) << QRect(5, 35, 200, 199)
            << QRect(5, 238, 98, 21) << QRect(107, 238, 98, 21) << QRect(210, 4, 484, 289)
            << QRect(560, 25, 111, 44) << QRect(351, 24, 170, 35) << QRect(351, 63, 170, 30)
            << QRect(226, 110, 450, 169) << QRect(214, 50, 475, 149) << QRect(224, 249, 220, 21)
            << QRect(560, 72, 111, 21) << QRect(660, 223, 120, 20);
        // An odd list width: the centre line is truncated, 210 + 783 / 2 = 601.
        QTest::newRow("1000x1001")
            << QSize(1000, 1001) << true << true << QRect(5, 913, 200, 31) << QRect(5, 35, 200, 850)
            << QRect(5, 889, 98, 21) << QRect(107, 889, 98, 21) << QRect(210, 4, 784, 940)
            << QRect(860, 25, 111, 44) << QRect(501, 24, 170, 35) << QRect(501, 63, 170, 30)
            << QRect(376, 110, 450, 820) << QRect(364, 50, 475, 800) << QRect(374, 900, 220, 21)
            << QRect(860, 72, 111, 21) << QRect(960, 874, 120, 20);
        // Edit button hidden, "View Device Settings" shown: "Cancel" stands beside "Save
        // Settings to Vantorel" with 14 pixels between them (448 to 461); "Reset" moves left
        // with it.
        QTest::newRow("edit hidden, view shown: device settings")
            << QSize(707, 730) << false << true << QRect(5, 642, 200, 31) << QRect(5, 35, 200, 579)
            << QRect(5, 618, 98, 21) << QRect(107, 618, 98, 21) << QRect(210, 4, 491, 669)
            << QRect(567, 25, 111, 44) << QRect(355, 24, 170, 35) << QRect(355, 63, 170, 30)
            << QRect(230, 110, 450, 549) << QRect(218, 50, 475, 529) << QRect(228, 629, 220, 21)
            << QRect(462, 629, 220, 21) << QRect(562, 603, 120, 20);
        // "Cancel" moves beside the save button only when the edit button is hidden and the
        // view button is shown; every other pair leaves it under the edit button.
        QTest::newRow("edit shown, view hidden")
            << QSize(707, 730) << true << false << QRect(5, 642, 200, 31) << QRect(5, 35, 200, 579)
            << QRect(5, 618, 98, 21) << QRect(107, 618, 98, 21) << QRect(210, 4, 491, 669)
            << QRect(567, 25, 111, 44) << QRect(355, 24, 170, 35) << QRect(355, 63, 170, 30)
            << QRect(230, 110, 450, 549) << QRect(218, 50, 475, 529) << QRect(228, 629, 220, 21)
            << QRect(567, 72, 111, 21) << QRect(667, 603, 120, 20);
        QTest::newRow("both hidden")
            << QSize(707, 730) << false << false << QRect(5, 642, 200, 31) << QRect(5, 35, 200, 579)
            << QRect(5, 618, 98, 21) << QRect(107, 618, 98, 21) << QRect(210, 4, 491, 669)
            << QRect(567, 25, 111, 44) << QRect(355, 24, 170, 35) << QRect(355, 63, 170, 30)
            << QRect(230, 110, 450, 549) << QRect(218, 50, 475, 529) << QRect(228, 629, 220, 21)
            << QRect(567, 72, 111, 21) << QRect(667, 603, 120, 20);
    }
    void fromFormGeometry() {
        QFETCH(QSize, size);
        QFETCH(bool, editShown);
        QFETCH(bool, viewShown);
        Form f;
        // Names that fit the form's fields (the form's own sample texts need more room in
        // some fonts, and the fields then grow: nameFieldsShowTheirWholeText).
        f.ui.profileSettingsName->setText(QStringLiteral("Lithium"));
        f.ui.profileSettingsDescription->setText(QStringLiteral("Custom"));
        f.ui.editProfileButton->setVisible(editShown);
        f.ui.viewDeviceSettings->setVisible(viewShown);
        MainWindowLayout::apply(f.ui, size);

        QTEST(f.ui.viewDeviceSettings->geometry(), "view");
        QTEST(f.ui.profileNamesList->geometry(), "names");
        QTEST(f.ui.profileNameUpButton->geometry(), "up");
        QTEST(f.ui.profileNameDownButton->geometry(), "down");
        QTEST(f.ui.settingsList->geometry(), "list");
        QTEST(f.ui.editProfileButton->geometry(), "edit");
        // The name fields are as high as the form makes them, or as their font needs; the
        // description keeps the form's 4 pixels below a higher name.
        int below = 0;
        for (const auto& field : {std::make_pair(f.ui.profileSettingsName, "name"),
                                  std::make_pair(f.ui.profileSettingsDescription, "description")}) {
            QRect expected = *static_cast<QRect*>(QTest::qData(field.second, qMetaTypeId<QRect>()));
            expected.setHeight(qMax(expected.height(), field.first->fontMetrics().height() + 4));
            expected.moveTop(qMax(expected.top(), below));
            QCOMPARE(field.first->geometry(), expected);
            below = expected.bottom() + 1 + 4;
        }
        QTEST(f.ui.containerScroll->geometry(), "container");
        QTEST(f.ui.unitSettingsDisplay->geometry(), "unit");
        QTEST(f.ui.saveChangesButton->geometry(), "save");
        QTEST(f.ui.cancelChangesButton->geometry(), "cancel");
        QTEST(f.ui.resetDefaults->geometry(), "reset");
    }

    void wideningThenGrowing() {
        Form f;
        MainWindowLayout::apply(f.ui, QSize(707, 730));
        const QRect list0 = f.ui.settingsList->geometry();
        const QRect edit0 = f.ui.editProfileButton->geometry();
        const QRect name0 = f.ui.profileSettingsName->geometry();

        MainWindowLayout::apply(f.ui, QSize(907, 730));
        QCOMPARE(f.ui.settingsList->geometry().right(), list0.right() + 200);
        QCOMPARE(f.ui.editProfileButton->geometry(), edit0.translated(200, 0));
        QCOMPARE(f.ui.profileSettingsName->geometry(), name0.translated(100, 0));

        // After a first layout the list's top is 4, so only the height change counts now.
        struct Snapshot {
            QRect names, list, container, unit, view, up, down, save, reset;
        };
        auto snap = [&f] {
            return Snapshot{
                f.ui.profileNamesList->geometry(),      f.ui.settingsList->geometry(),
                f.ui.containerScroll->geometry(),       f.ui.unitSettingsDisplay->geometry(),
                f.ui.viewDeviceSettings->geometry(),    f.ui.profileNameUpButton->geometry(),
                f.ui.profileNameDownButton->geometry(), f.ui.saveChangesButton->geometry(),
                f.ui.resetDefaults->geometry()};
        };
        MainWindowLayout::apply(f.ui, QSize(907, 730));
        const Snapshot before = snap();
        MainWindowLayout::apply(f.ui, QSize(907, 830));
        const Snapshot after = snap();
        for (auto pair :
             {std::make_pair(before.names, after.names), std::make_pair(before.list, after.list),
              std::make_pair(before.container, after.container),
              std::make_pair(before.unit, after.unit)}) {
            QCOMPARE(pair.second.top(), pair.first.top());
            QCOMPARE(pair.second.height(), pair.first.height() + 100);
        }
        for (auto pair :
             {std::make_pair(before.view, after.view), std::make_pair(before.up, after.up),
              std::make_pair(before.down, after.down), std::make_pair(before.save, after.save),
              std::make_pair(before.reset, after.reset)}) {
            QCOMPARE(pair.second, pair.first.translated(0, 100));
        }
    }

    void cancelFollowsThePaneAtEverySize_data();
    void cancelFollowsThePaneAtEverySize();
    void toolBarFitsTheWindow_data();
    void toolBarFitsTheWindow();
    void modelLabelFollowsTheApplicationFont();
    void nameFieldsShowTheirWholeText_data();
    void nameFieldsShowTheirWholeText();
    void paneAreasShowTheirWholeWidth_data();
    void paneAreasShowTheirWholeWidth();
    void windowPictures();

    void settingsListTopOnlyMatters_once() {
        // The list's bottom depends on its old top: 3 as built, 4 afterwards, so a second run at
        // the same size makes it one pixel taller and nothing else moves but what follows it.
        Form f;
        MainWindowLayout::apply(f.ui, QSize(707, 730));
        QCOMPARE(f.ui.settingsList->geometry().bottom(), 672);
        const QRect view = f.ui.viewDeviceSettings->geometry();
        const QRect names = f.ui.profileNamesList->geometry();
        MainWindowLayout::apply(f.ui, QSize(707, 730));
        QCOMPARE(f.ui.settingsList->geometry().bottom(), 673);
        QCOMPARE(f.ui.containerScroll->geometry().bottom(), 659);
        QCOMPARE(f.ui.viewDeviceSettings->geometry(), view);
        QCOMPARE(f.ui.profileNamesList->geometry(), names);
    }
};

// "Cancel" follows the pane into the device settings and back to a profile at every size, the
// minimum size included (where the window cannot shrink to run its layout again).
void MainWindowLayoutTest::cancelFollowsThePaneAtEverySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("minimum 700x350") << QSize(700, 350);
    QTest::newRow("701x351") << QSize(701, 351);
    QTest::newRow("minimum width 700x730") << QSize(700, 730);
    QTest::newRow("minimum height 707x350") << QSize(707, 350);
    QTest::newRow("form size 707x730") << QSize(707, 730);
}

void MainWindowLayoutTest::cancelFollowsThePaneAtEverySize() {
    QFETCH(QSize, size);
    SuiteWindow w;
    QVERIFY(w.addProfile(QStringLiteral("Lithium"), QStringLiteral("Lithium"),
                         QStringLiteral("Custom")));
    QVERIFY(w.addProfile(QStringLiteral("Lead"), QStringLiteral("Lead"),
                         QStringLiteral("Custom")));
    QVERIFY(w.resizeTo(size));
    w.clickRow(0);
    checkCancelPlace(w, false, QStringLiteral("profile"));
    auto* view = w.child<QPushButton>("viewDeviceSettings");
    QTest::mouseClick(view, Qt::LeftButton);
    QApplication::processEvents();
    checkCancelPlace(w, true, QStringLiteral("device settings"));
    QTest::mouseClick(view, Qt::LeftButton);
    QApplication::processEvents();
    checkCancelPlace(w, false, QStringLiteral("back to the profile"));
    // And from a profile chosen in the list while the device settings are shown.
    QTest::mouseClick(view, Qt::LeftButton);
    QApplication::processEvents();
    checkCancelPlace(w, true, QStringLiteral("device settings again"));
    w.clickRow(1);
    checkCancelPlace(w, false, QStringLiteral("another profile"));
}

// At the form's width the toolbar shows all it holds, the maker's logo at its right end
// included, with nothing moved into the overflow menu; in both connection states.
void MainWindowLayoutTest::toolBarFitsTheWindow_data() {
    QTest::addColumn<bool>("connected");
    QTest::newRow("disconnected") << false;
    QTest::newRow("connected") << true;
}

void MainWindowLayoutTest::toolBarFitsTheWindow() {
    QFETCH(bool, connected);
    SuiteWindow w;
    QVERIFY(w.resizeTo(QSize(707, 730)));
    if (connected) {
        QVERIFY(QMetaObject::invokeMethod(w.window.get(), "vantorelConnected",
                                          Qt::DirectConnection, Q_ARG(bool, true)));
        QApplication::processEvents();
    }
    QToolBar* bar = w.toolBar();
    QVERIFY(bar);
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(!extension || !extension->isVisible());

    QList<QWidget*> items;
    for (QAction* a : bar->actions()) {
        QWidget* item = bar->widgetForAction(a);
        QVERIFY(item);
        if (item->width() > 0 && item->height() > 0) {
            QVERIFY2(item->isVisible(), qPrintable(a->text()));
            items << item;
        }
    }
    QStringList texts;
    for (QWidget* item : items) {
        const QRect r = rectIn(item, bar);
        QVERIFY2(QRect(QPoint(0, 0), bar->size()).contains(r),
                 qPrintable(item->metaObject()->className() + QStringLiteral(" sticks out")));
        if (auto* button = qobject_cast<QToolButton*>(item)) {
            // The style draws the text beside the icon and its 4-pixel gap, inside the frame,
            // and cuts it short with an ellipsis where that room is too small.
            const int frame =
                button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
            const int room = button->width() - 2 * frame - button->iconSize().width() - 4;
            QVERIFY2(room >= button->fontMetrics().horizontalAdvance(button->text()),
                     qPrintable(button->text()));
            QCOMPARE(button->font().family(), QString("Arial"));
            texts << button->text();
        }
        if (auto* label = qobject_cast<QLabel*>(item)) {
            QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
        }
        if (auto* box = qobject_cast<QComboBox*>(item)) {
            QVERIFY(box->width() >= box->minimumSizeHint().width());
        }
    }
    QCOMPARE(texts, QStringList({connected ? "Connected!" : "Connect", "Disconnect", "Read Data",
                                 "Save Data"}));
    for (int i = 0; i < items.size(); ++i) {
        for (int j = i + 1; j < items.size(); ++j) {
            QVERIFY(!rectIn(items.at(i), bar).intersects(rectIn(items.at(j), bar)));
        }
    }
    // The logo is the last item, whole.
    auto* logo = qobject_cast<QLabel*>(items.last());
    QVERIFY(logo && !logo->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(logo->width() >= logo->pixmap(Qt::ReturnByValue).width());
    QVERIFY(logo->height() >= logo->pixmap(Qt::ReturnByValue).height());
    EditorTest::saveShot(bar, QStringLiteral("toolbar-") + QTest::currentDataTag());
}

// "Vantorel Model:", one point larger than a label's font when the window was built, takes the
// family of the application's font when that is set afterwards, as the entry function sets it.
void MainWindowLayoutTest::modelLabelFollowsTheApplicationFont() {
    qApp->setFont(QFont(QStringLiteral("DejaVu Serif"), 11));
    SuiteWindow w;
    QLabel* model = nullptr;
    for (QLabel* label : w.toolBar()->findChildren<QLabel*>()) {
        if (label->text() == QLatin1String("Vantorel Model:")) {
            model = label;
        }
    }
    QVERIFY(model);
    QCOMPARE(model->font().family(), QString("DejaVu Serif"));
    QCOMPARE(model->font().pointSize(), 12);
    qApp->setFont(QFont(QStringLiteral("Arial"), 9));
    QCOMPARE(model->font().family(), QString("Arial"));
    QCOMPARE(model->font().pointSize(), 12);
    QCOMPARE(QFontInfo(model->font()).family(), TestFonts::shownArial());
}

// The profile's name (18 points) and description (15 points) above the editor show their whole
// text, however wide its letters, without covering the buttons beside them.
void MainWindowLayoutTest::nameFieldsShowTheirWholeText_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QSize>("size");
    QTest::newRow("digits") << "01234567890" << "0123456789012" << QSize(707, 730);
    QTest::newRow("words") << "Lithium 48V" << "Winter Charge" << QSize(707, 730);
    QTest::newRow("widest letters") << "WWWWWWWWWWW" << "MMMMMMMMMMMMM" << QSize(707, 730);
    QTest::newRow("widest letters, minimum size") << "WWWWWWWWWWW" << "MMMMMMMMMMMMM"
                                                  << QSize(700, 350);
    QTest::newRow("short") << "Pb" << "" << QSize(707, 730);
}

void MainWindowLayoutTest::nameFieldsShowTheirWholeText() {
    QFETCH(QString, title);
    QFETCH(QString, description);
    QFETCH(QSize, size);
    SuiteWindow w;
    QVERIFY(w.addProfile(QStringLiteral("Lithium"), title, description));
    QVERIFY(w.resizeTo(size));
    w.clickRow(0);
    auto* name = w.child<QLineEdit>("profileSettingsName");
    auto* desc = w.child<QLineEdit>("profileSettingsDescription");
    QCOMPARE(name->text(), title);
    QCOMPARE(desc->text(), description);
    QWidget* central = w.window->centralWidget();
    const QList<QWidget*> neighbours = {
        w.child("profileActiveButton"), w.child("profileDefaultButton"),
        w.child("profileModifiableButton"), w.child("editProfileButton"),
        w.child("cancelChangesButton"), w.child("containerScroll")};
    // Editing and not: a disabled field has no border, an enabled one a 2-pixel border.
    for (bool editing : {false, true}) {
        if (editing) {
            QTest::mouseClick(w.child<QPushButton>("editProfileButton"), Qt::LeftButton);
            QApplication::processEvents();
            QVERIFY(name->isEnabled());
        }
        for (QLineEdit* field : {name, desc}) {
            const QString what = field->objectName() + (editing ? " editing" : " viewing");
            const QFontMetrics fm = field->fontMetrics();
            // Room for the text and the cursor inside the 2-pixel border, the 1-pixel padding
            // and the line edit's own 2-pixel margins on each side: nothing is scrolled out.
            QVERIFY2(field->width() >= fm.horizontalAdvance(field->text()) + 11,
                     qPrintable(what + QStringLiteral(" is cut: %1 wide for %2")
                                           .arg(field->width())
                                           .arg(fm.horizontalAdvance(field->text()))));
            QVERIFY2(field->height() >= fm.height() + 4, qPrintable(what + " is too low"));
            QVERIFY2(field->width() >= 170, qPrintable(what));
            const QRect r = rectIn(field, central);
            QVERIFY2(r.left() >= 0 && r.right() < central->width(), qPrintable(what));
            for (QWidget* other : neighbours) {
                if (other->isVisible()) {
                    QVERIFY2(!r.intersects(rectIn(other, central)),
                             qPrintable(what + " covers " + other->objectName()));
                }
            }
        }
        QVERIFY(desc->geometry().top() - name->geometry().bottom() - 1 >= 4);
        // The fields stay centred a little left of the settings list's centre line.
        const QRect list = w.child("settingsList")->geometry();
        const int cx = list.left() + (list.right() - list.left()) / 2;
        for (QLineEdit* field : {name, desc}) {
            QCOMPARE(field->geometry().left(), cx - field->width() / 2 - 15);
        }
        EditorTest::saveShot(w.window.get(),
                             QStringLiteral("window-names-") + QTest::currentDataTag() +
                                 (editing ? " editing" : ""));
    }
}

// The editor and the device settings keep their whole width in view: where the window is too
// low for them, their area grows by the vertical scroll bar instead of the bar covering their
// right edge; where they fit, the area keeps the form's width.
void MainWindowLayoutTest::paneAreasShowTheirWholeWidth_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("minimum 700x350") << QSize(700, 350) << true;
    QTest::newRow("form size 707x730") << QSize(707, 730) << false;
    QTest::newRow("taller 707x1000") << QSize(707, 1000) << false;
}

void MainWindowLayoutTest::paneAreasShowTheirWholeWidth() {
    QFETCH(QSize, size);
    QFETCH(bool, scrolls);
    SuiteWindow w;
    QVERIFY(w.addProfile(QStringLiteral("Nickel"), QStringLiteral("NiMH Pack"),
                         QStringLiteral("Custom")));
    QVERIFY(w.addProfile(QStringLiteral("Lithium"), QStringLiteral("Lithium"),
                         QStringLiteral("Custom")));
    QVERIFY(w.resizeTo(size));
    auto check = [&w, scrolls](const char* name, int formWidth, const QString& what) {
        auto* area = w.child<QScrollArea>(name);
        QVERIFY2(area->isVisible() && area->widget(), qPrintable(what));
        QCOMPARE(area->verticalScrollBar()->isVisible(), scrolls);
        // As wide as the content, or as the inside of the settings list allows.
        const QRect list = w.child("settingsList")->geometry();
        const int inside = list.width() - 2 - (scrolls ? area->verticalScrollBar()->width() : 0);
        QCOMPARE(area->viewport()->width(), qMin(formWidth, inside));
        QVERIFY2(area->viewport()->width() >= area->widget()->minimumWidth() || inside < formWidth,
                 qPrintable(what));
        // Still inside the settings list, centred on it as the layout centres it.
        QVERIFY2(list.contains(area->geometry()), qPrintable(what));
        const int cx = list.left() + (list.right() - list.left()) / 2;
        QCOMPARE(area->geometry().left(), cx - area->width() / 2);
    };
    w.clickRow(0);
    check("containerScroll", 450, QStringLiteral("editor"));
    w.clickRow(1);
    check("containerScroll", 450, QStringLiteral("another editor"));
    QTest::mouseClick(w.child<QPushButton>("viewDeviceSettings"), Qt::LeftButton);
    QApplication::processEvents();
    check("unitSettingsDisplay", 475, QStringLiteral("device settings"));
    QTest::mouseClick(w.child<QPushButton>("viewDeviceSettings"), Qt::LeftButton);
    QApplication::processEvents();
    check("containerScroll", 450, QStringLiteral("back to the editor"));
}

// Pictures of the window's states (only with VANTOREL_SHOTS_DIR set).
void MainWindowLayoutTest::windowPictures() {
    if (qEnvironmentVariableIsEmpty("VANTOREL_SHOTS_DIR")) {
        QSKIP("no pictures wanted");
    }
    for (const QSize& size : {QSize(707, 730), QSize(700, 350), QSize(701, 351)}) {
        const QString tag = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        SuiteWindow w;
        QVERIFY(w.resizeTo(size));
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-empty");
        QVERIFY(w.addProfile("Lithium", "Lithium 48V", "Custom"));
        QVERIFY(w.addProfile("Nickel", "NiMH Pack", "Winter Charge"));
        QVERIFY(w.addProfile("Lead", "WWWWWWWWWWW", "MMMMMMMMMMMMM"));
        QVERIFY(w.addProfile("Lead", "Lead Acid 12", "0123456789012"));
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-profiles");
        w.clickRow(1);
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-editor");
        QTest::mouseClick(w.child<QPushButton>("editProfileButton"), Qt::LeftButton);
        QApplication::processEvents();
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-editing");
        QTest::mouseClick(w.child<QPushButton>("cancelChangesButton"), Qt::LeftButton);
        QApplication::processEvents();
        QTest::mouseClick(w.child<QPushButton>("viewDeviceSettings"), Qt::LeftButton);
        QApplication::processEvents();
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-device-settings");
        QTest::mouseClick(w.child<QPushButton>("viewDeviceSettings"), Qt::LeftButton);
        QApplication::processEvents();
        EditorTest::saveShot(w.window.get(), "window-" + tag + "-back-to-profile");
    }
}

VANTOREL_TEST_MAIN(MainWindowLayoutTest)
#include "tst_mainwindowlayout.moc"
