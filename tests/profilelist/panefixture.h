#pragma once

#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "app/form/mainwindowform.h"
#include "app/shell/mainwindowlayout.h"
#include "profile_editor/hardwaredropdown.h"
#include "profile_editor/profilenameslistmanager.h"
#include "profile_editor/rows/profilename.h"
#include "profile_editor/rows/profilenamelistwidget.h"
#include "profile_editor/settingspanemanager.h"
#include "tests/profilelist/editortesthelpers.h"
#include "tests/support/modalboxrecorder.h"

namespace EditorTest {

// The ways a question can be answered, for data tables.
enum Answer { AnswerYes, AnswerNo, AnswerEscape, AnswerClose };

inline void queue(TestSupport::ModalBoxRecorder& boxes, int answer) {
    switch (answer) {
        case AnswerYes:
            boxes.answer(QMessageBox::Yes);
            break;
        case AnswerNo:
            boxes.answer(QMessageBox::No);
            break;
        case AnswerEscape:
            boxes.answerEscape();
            break;
        default:
            boxes.answerClose();
            break;
    }
}

inline void addAnswerRows(const char* what = "") {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::newRow(qPrintable(QStringLiteral("%1Yes").arg(what))) << int(AnswerYes) << true;
    QTest::newRow(qPrintable(QStringLiteral("%1No").arg(what))) << int(AnswerNo) << false;
    QTest::newRow(qPrintable(QStringLiteral("%1Escape").arg(what))) << int(AnswerEscape) << false;
    QTest::newRow(qPrintable(QStringLiteral("%1close button").arg(what)))
        << int(AnswerClose) << false;
}

// The main window's form with the settings model, the settings pane, the profile list and
// the hardware selector, connected among themselves as the main window connects them.
struct PaneWindow {
    HParser::Generator generator;
    std::unique_ptr<QMainWindow> window;
    Ui_MainWindow form;
    std::unique_ptr<SettingsPaneManager> pane;
    std::unique_ptr<ProfileNamesListManager> list;
    HardwareDropdown* selector = nullptr;

    PaneWindow() {
        initEditorTestResources();
        generator.loadVXFile(definitionFile("master.vx"));
        generator.setTooltipsFilePath(definitionFile("setting_tooltips.txt"));
        generator.parseTooltipsFile();
        window = std::make_unique<QMainWindow>();
        form.setupUi(window.get());
        pane = std::make_unique<SettingsPaneManager>(&form, &generator, window.get());
        list = std::make_unique<ProfileNamesListManager>(
            window.get(), form.profileNamesList, form.addProfileButton, form.unitSettingsDisplay,
            form.profileNameUpButton, form.profileNameDownButton, &generator, pane.get());
        selector = new HardwareDropdown(&generator, window.get());
        form.mainToolBar->addWidget(selector);
        QObject::connect(list.get(), SIGNAL(settingsPaneUpdateNeeded(ProfileName*)), pane.get(),
                         SLOT(updateSettingsPane(ProfileName*)));
        QObject::connect(list.get(), SIGNAL(quickSettingsPaneUpdateNeeded(ProfileName*)),
                         pane.get(), SLOT(quickUpdateSettingsPane(ProfileName*)));
        QObject::connect(list.get(), SIGNAL(noMoreProfilesLeft()), pane.get(),
                         SLOT(on_profilesListEmpty()));
        QObject::connect(list.get(), SIGNAL(currentProfileDeleted()), pane.get(),
                         SLOT(currentProfileDeleted()));
        QObject::connect(list.get(), SIGNAL(revertHardwareLimits()), selector,
                         SLOT(revertLimits()));
        QObject::connect(selector, SIGNAL(newLimits()), list.get(),
                         SLOT(deleteAllOutOfBoundsProfiles()));
        QObject::connect(form.actionEditGlobalSettings, SIGNAL(triggered()), pane.get(),
                         SLOT(on_viewDeviceSettingsClicked()));
        // As the main window does: the layout runs again when the pane switches modes and
        // on a click of "View Device Settings", before the pane toggles.
        QObject::connect(pane.get(), &SettingsPaneManager::resize, window.get(),
                         [this] { layout(); });
        QObject::connect(form.viewDeviceSettings, &QPushButton::clicked, window.get(),
                         [this] { layout(); });
        QObject::connect(form.viewDeviceSettings, SIGNAL(clicked(bool)), pane.get(),
                         SLOT(on_viewDeviceSettingsClicked(bool)));
        window->resize(707, 790);  // the form's width; tall enough for the buttons below
        window->show();
        layout();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get())) {
            qWarning("the test window did not become active");
        }
    }
    // The window's own layout of the form for its size.
    void layout() { MainWindowLayout::apply(form, window->size()); }

    ~PaneWindow() {
        // The rows and editors go with the window, before the profiles they show.
        window.reset();
        list.reset();
        pane.reset();
    }

    // A profile of that chemistry at its defaults, with a title and a description.
    ProfileSettings* newProfile(const QString& chemistry, const QString& title = QString(),
                                const QString& description = QString()) {
        auto* p = new ProfileSettings();
        p->initialize(chemistry, &generator);
        if (!title.isEmpty()) {
            p->getSettings()->getSetting("title")->setValue(title);
        }
        if (!description.isEmpty()) {
            p->getSettings()->getSetting("description")->setValue(description);
        }
        return p;
    }
    ProfileSettings* import(const QString& chemistry, const QString& title, bool active = true,
                            bool isDefault = false) {
        ProfileSettings* p = newProfile(chemistry, title);
        list->on_profileReadyForImport(p, active, isDefault);
        return p;
    }

    int count() const { return form.profileNamesList->count(); }
    ProfileName* row(int i) const {
        return ProfileNameListWidget::rowWidgetAt(form.profileNamesList, i);
    }
    ProfileSettings* profileAt(int i) const { return row(i)->getProfileSettings(); }
    QStringList titles() const {
        QStringList out;
        for (int i = 0; i < count(); ++i) {
            out << row(i)->getTitleText();
        }
        return out;
    }
    // Clicks a row's title as the user does; the label passes the click on to the list.
    void click(int i) {
        form.profileNamesList->scrollToItem(form.profileNamesList->item(i));
        QLabel* title = row(i)->findChild<QLabel*>(QStringLiteral("profileTitle"));
        QTest::mouseClick(title, Qt::LeftButton);
    }
    // Clicks a button of the pane or of a row.
    static void press(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    QPushButton* rowButton(int i, const char* name) const {
        return row(i)->findChild<QPushButton*>(QLatin1String(name));
    }
};

inline QString valueOf(ProfileSettings* p, const char* member) {
    return p->getSettings()->getSetting(QLatin1String(member))->getValueString();
}
inline void setNum(ProfileSettings* p, const char* member, double v) {
    p->getSettings()->getSetting(QLatin1String(member))->setValue(v);
}

}  // namespace EditorTest
