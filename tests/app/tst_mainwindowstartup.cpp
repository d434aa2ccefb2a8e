// The main window constructed in this process, in a temporary start directory: the state the
// start-up leaves behind for the rest of the construction and the resize layout it enables.
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/shell/mainwindow.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// Gives the test the protected view of the window's connections.
class InspectedWindow : public MainWindow {
public:
    int disconnectReceivers() const { return receivers(SIGNAL(disconnectVantorel())); }
};

}  // namespace

class MainWindowStartupTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        Q_INIT_RESOURCE(vantorel_images);
        Q_INIT_RESOURCE(vantorel_suite_files);
    }

    void constructedWindow() {
        TestSupport::TempWorkDir start;
        QVERIFY(start.writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
        {
            InspectedWindow window;
            QCOMPARE(QFileInfo(QDir::currentPath()).canonicalFilePath(),
                     QFileInfo(start.filePath("Vantorel_Suite_Files")).canonicalFilePath());
            QCOMPARE(window.windowTitle(), QString("Vantorel Software Suite For Firmware v1.0+"));
            // When the device link is gone the generator reloads the master definitions, the
            // settings pane and the profile list stop editing device data.
            QCOMPARE(window.disconnectReceivers(), 3);

            auto* list = window.findChild<QListWidget*>("settingsList");
            auto* edit = window.findChild<QPushButton*>("editProfileButton");
            QVERIFY(list && edit);
            for (const char* name :
                 {"addProfileButton", "openProfilesXML", "saveProfilesXML", "deleteAllProfiles"}) {
                auto* button = window.findChild<QPushButton*>(name);
                QVERIFY2(button && !button->icon().isNull(), name);
            }

            // Every resize of the shown window runs the layout.
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(907, 830);
            QTRY_COMPARE(window.size(), QSize(907, 830));
            QCOMPARE(list->geometry().top(), 4);
            QCOMPARE(list->geometry().right(), 900);
            QCOMPARE(edit->geometry().left(), 767);
            window.resize(707, 730);
            QTRY_COMPARE(list->geometry().right(), 700);
            QCOMPARE(edit->geometry().left(), 567);
        }
    }
};

VANTOREL_TEST_MAIN(MainWindowStartupTest)
#include "tst_mainwindowstartup.moc"
