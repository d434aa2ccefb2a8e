// The main window constructed in this process, in a temporary start directory: the state the
// start-up leaves behind for the rest of the construction and the resize layout it enables.
#include <QChildEvent>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QResizeEvent>
#include <QtTest>

#include "app/form/mainwindowform.h"
#include "app/shell/mainwindow.h"
#include "tests/support/tempworkdir.h"
#include "tests/support/testmain.h"

namespace {

// Sends the window under construction a resize event at the moment the bundle loader becomes
// its child: after the working directory was entered, before the master definitions are
// loaded and the form is set up.
class EarlyResizer : public QObject {
public:
    int sent = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded && sent == 0) {
            // The window's own constructor is running (the base classes are done) and the
            // form is not set up yet: the first child it adds is the bundle loader.
            auto* window = qobject_cast<QMainWindow*>(watched);
            if (window && qstrcmp(window->metaObject()->className(), "MainWindow") == 0 &&
                !window->findChild<QObject*>("settingsList")) {
                ++sent;
                QResizeEvent resize(QSize(907, 830), QSize(700, 350));
                QCoreApplication::sendEvent(window, &resize);
            }
        }
        return false;
    }
};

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

    // A resize arriving while the window is still being constructed (before the generator
    // and the form exist) is passed over: the layout runs only on the finished form.
    void resizeDuringStartUpIsPassedOver() {
        TestSupport::TempWorkDir start;
        QVERIFY(start.writeFile("Vantorel_Suite_Files/config.txt", "automatic_updates false\n"));
        EarlyResizer resizer;
        qApp->installEventFilter(&resizer);
        {
            InspectedWindow window;
            qApp->removeEventFilter(&resizer);
            QCOMPARE(resizer.sent, 1);
            auto* list = window.findChild<QListWidget*>("settingsList");
            QVERIFY(list);
            // The form's own geometry stands until the first resize of the finished window.
            const QRect formGeometry = list->geometry();
            Ui_MainWindow fresh;
            QMainWindow plain;
            fresh.setupUi(&plain);
            QCOMPARE(formGeometry, fresh.settingsList->geometry());

            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            window.resize(907, 830);
            QTRY_COMPARE(list->geometry().right(), 900);
        }
        qApp->removeEventFilter(&resizer);
    }
};

VANTOREL_TEST_MAIN(MainWindowStartupTest)
#include "tst_mainwindowstartup.moc"
