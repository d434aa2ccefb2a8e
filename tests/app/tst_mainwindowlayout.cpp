// The resize layout of the main window's central widgets, worked out by hand for a table of
// window sizes from the form's own geometry.
#include <QMainWindow>
#include <QtTest>

#include "app/form/mainwindowform.h"
#include "app/shell/mainwindowlayout.h"
#include "tests/fonts/fontsetup.h"
#include "tests/support/testmain.h"

namespace {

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
    void initTestCase() { VANTOREL_VERIFY_FONT_SETUP(); }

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
        f.ui.editProfileButton->setVisible(editShown);
        f.ui.viewDeviceSettings->setVisible(viewShown);
        MainWindowLayout::apply(f.ui, size);

        QTEST(f.ui.viewDeviceSettings->geometry(), "view");
        QTEST(f.ui.profileNamesList->geometry(), "names");
        QTEST(f.ui.profileNameUpButton->geometry(), "up");
        QTEST(f.ui.profileNameDownButton->geometry(), "down");
        QTEST(f.ui.settingsList->geometry(), "list");
        QTEST(f.ui.editProfileButton->geometry(), "edit");
        QTEST(f.ui.profileSettingsName->geometry(), "name");
        QTEST(f.ui.profileSettingsDescription->geometry(), "description");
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

VANTOREL_TEST_MAIN(MainWindowLayoutTest)
#include "tst_mainwindowlayout.moc"
