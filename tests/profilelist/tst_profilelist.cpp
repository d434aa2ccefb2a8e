// The profile list: imported and wizard rows, selection, the active and default marks, the
// "edited" mark, deleting with every answer, moving (also while the pane edits the row) and
// the removal of profiles outside new hardware limits.
#include <QSignalSpy>
#include <QtTest>

#include "tests/profilelist/panefixture.h"
#include "tests/support/testmain.h"

using namespace EditorTest;

class ProfileListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PaneWindow> w;

    // Three imported rows: "One" active, "Two" active and default, "Three" not active.
    void importThree(bool marking) {
        if (marking) {
            w->list->enableMarkingChanges();
        }
        w->import("Lithium", "One", true, false);
        w->import("Lead", "Two", true, true);
        w->import("Nickel", "Three", false, false);
    }

private slots:
    void initTestCase() { qRegisterMetaType<ProfileName*>(); }
    void init() { w = std::make_unique<PaneWindow>(); }
    void cleanup() { w.reset(); }

    void importedRowsTakeTheirMarks() {
        importThree(false);
        QCOMPARE(w->titles(), QStringList({"One", "Two", "Three"}));
        QCOMPARE(valueOf(w->profileAt(0), "active"), QStringLiteral("true"));
        QCOMPARE(valueOf(w->profileAt(0), "defaultprofile"), QStringLiteral("false"));
        QCOMPARE(valueOf(w->profileAt(1), "defaultprofile"), QStringLiteral("true"));
        QCOMPARE(valueOf(w->profileAt(2), "active"), QStringLiteral("false"));
        QCOMPARE(w->list->getDefaultItem(), w->row(1)->getItem());
        QCOMPARE(w->rowButton(1, "defaultProfileButton")->toolTip(), QStringLiteral("Default"));
        QVERIFY(!w->list->getCurrentItem());  // nothing selected by an import
        QVERIFY(!w->form.profileNameUpButton->isEnabled());

        // A second profile flagged default stays not default.
        w->import("Lithium", "Four", true, true);
        QCOMPARE(valueOf(w->profileAt(3), "defaultprofile"), QStringLiteral("false"));
        QCOMPARE(w->rowButton(3, "defaultProfileButton")->toolTip(), QStringLiteral("Not Default"));
        QCOMPARE(w->list->getDefaultItem(), w->row(1)->getItem());
        shoot(w->window.get(), "list-imported");
    }

    // The reference copy is taken with both marks in place: no mark right after the import,
    // a mark on a change, none when the value is back, none once marking is off.
    void editedMark() {
        importThree(true);
        QCOMPARE(w->titles(), QStringList({"One", "Two", "Three"}));
        setNum(w->profileAt(1), "bulk_I", 5);
        QCOMPARE(w->row(1)->getTitleText(), QStringLiteral("Two**"));
        setNum(w->profileAt(1), "bulk_I", 4);
        QCOMPARE(w->row(1)->getTitleText(), QStringLiteral("Two"));
        setNum(w->profileAt(0), "full_V", 30);
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("One**"));
        shoot(w->window.get(), "list-edited-mark");

        // After a successful write the marks go, and stay for a failed one.
        setNum(w->profileAt(2), "bulk_I", 3);
        w->list->profilesWrittenToVantorel(false);
        QCOMPARE(w->row(2)->getTitleText(), QStringLiteral("Three**"));
        w->list->profilesWrittenToVantorel(true);
        QCOMPARE(w->titles(), QStringList({"One", "Two", "Three"}));

        setNum(w->profileAt(1), "bulk_I", 6);
        w->list->disableMarkingChanges();
        QCOMPARE(w->titles(), QStringList({"One", "Two", "Three"}));
        setNum(w->profileAt(1), "bulk_I", 7);
        QCOMPARE(w->row(1)->getTitleText(), QStringLiteral("Two"));
    }

    // A wizard profile has no reference copy and never shows the mark.
    void wizardRowHasNoMark() {
        w->list->enableMarkingChanges();
        ProfileSettings* p = w->newProfile("Lead", "Mine");
        QSignalSpy shown(w->list.get(), SIGNAL(settingsPaneUpdateNeeded(ProfileName*)));
        w->list->addNewProfile(p);
        QCOMPARE(w->count(), 1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(w->list->getCurrentItem(), w->row(0)->getItem());
        QVERIFY(!w->row(0)->isActive());
        QVERIFY(!w->row(0)->isDefault());
        setNum(p, "bulk_I", 6);
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("Mine"));
        QVERIFY(!w->row(0)->hasReferenceCopy());
    }

    void selecting() {
        importThree(false);
        QSignalSpy shown(w->list.get(), SIGNAL(settingsPaneUpdateNeeded(ProfileName*)));
        w->click(1);
        QCOMPARE(shown.count(), 1);
        QCOMPARE(w->list->getCurrentItem(), w->row(1)->getItem());
        QVERIFY(w->form.profileNameUpButton->isEnabled());
        QVERIFY(w->form.profileNameDownButton->isEnabled());
        QCOMPARE(w->row(1)->styleSheet(), QStringLiteral("background-color:rgb(200,200,200);"));
        w->click(1);  // the current row again, device settings hidden: nothing
        QCOMPARE(shown.count(), 1);
        w->click(2);
        QCOMPARE(shown.count(), 2);
        QCOMPARE(w->row(1)->styleSheet(), QStringLiteral("background-color:rgb(255,255,255);"));
        // With the device settings shown, the current row brings its profile back.
        w->press(w->form.viewDeviceSettings);
        QVERIFY(w->pane->isDeviceSettingsShown());
        w->click(2);
        QCOMPARE(shown.count(), 3);
        QVERIFY(!w->pane->isDeviceSettingsShown());
    }

    // The mark rules, driven with the rows' own buttons.
    void activeAndDefaultRules() {
        importThree(false);
        QSignalSpy quick(w->list.get(), SIGNAL(quickSettingsPaneUpdateNeeded(ProfileName*)));
        // No current row: no quick update.
        w->press(w->rowButton(2, "defaultProfileButton"));
        QCOMPARE(quick.count(), 0);
        // A not-active row made default becomes active; the former default stays active.
        QVERIFY(w->row(2)->isDefault());
        QVERIFY(w->row(2)->isActive());
        QCOMPARE(w->rowButton(2, "activeProfileButton")->toolTip(), QStringLiteral("Active"));
        QVERIFY(!w->row(1)->isDefault());
        QVERIFY(w->row(1)->isActive());
        QCOMPARE(w->list->getDefaultItem(), w->row(2)->getItem());

        w->click(0);
        quick.clear();
        // Deactivating the default row takes its default mark and clears the default item.
        w->press(w->rowButton(2, "activeProfileButton"));
        QVERIFY(!w->row(2)->isActive());
        QVERIFY(!w->row(2)->isDefault());
        QVERIFY(!w->list->getDefaultItem());
        QCOMPARE(quick.count(), 2);
        QCOMPARE(quick.at(0).at(0).value<ProfileName*>(), w->row(0));

        // Taking the default mark from a row that does not have it leaves the default row.
        w->press(w->rowButton(1, "defaultProfileButton"));
        QCOMPARE(w->list->getDefaultItem(), w->row(1)->getItem());
        w->list->on_defaultStatusChangeRequest(w->row(0), false);
        QCOMPARE(w->list->getDefaultItem(), w->row(1)->getItem());
        QVERIFY(w->row(1)->isDefault());
        // Only one profile holds the default value.
        int defaults = 0;
        for (int i = 0; i < w->count(); ++i) {
            defaults += valueOf(w->profileAt(i), "defaultprofile") == QLatin1String("true");
        }
        QCOMPARE(defaults, 1);
    }

    void deleteOneAsks_data() { addAnswerRows(); }
    void deleteOneAsks() {
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        importThree(true);
        setNum(w->profileAt(1), "bulk_I", 5);  // the box shows the title with its mark
        w->click(1);
        QSignalSpy deleted(w->list.get(), SIGNAL(currentProfileDeleted()));
        TestSupport::ModalBoxRecorder boxes;
        queue(boxes, answer);
        w->press(w->rowButton(1, "deleteProfileButton"));
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);
        const auto& box = boxes.seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Deleting Profile"));
        QCOMPARE(box.text,
                 QStringLiteral("Do you really want to remove the profile <b>\"Two**\"</b>?"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.defaultStandardButton, QMessageBox::No);
        QVERIFY(box.standardButtons.contains(QMessageBox::Yes));
        QVERIFY(box.standardButtons.contains(QMessageBox::No));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (goesOn) {
            QCOMPARE(w->titles(), QStringList({"One", "Three"}));
            QCOMPARE(deleted.count(), 1);
            // The default row went: no default is left, the pane is hidden.
            QVERIFY(!w->list->getDefaultItem());
            QVERIFY(!w->list->getCurrentItem());
            QVERIFY(!w->form.containerScroll->isVisible());
        } else {
            QCOMPARE(w->titles(), QStringList({"One", "Two**", "Three"}));
            QCOMPARE(deleted.count(), 0);
            QCOMPARE(w->list->getDefaultItem(), w->row(1)->getItem());
        }
    }

    // Deleting the last row: the current row first, then the empty list.
    void deletingTheLastRows() {
        w->import("Lithium", "Only", true, true);
        w->click(0);
        QStringList order;
        connect(w->list.get(), &ProfileNamesListManager::currentProfileDeleted, this,
                [&] { order << "current"; });
        connect(w->list.get(), &ProfileNamesListManager::noMoreProfilesLeft, this,
                [&] { order << "empty"; });
        w->list->deleteProfile(w->row(0)->getItem());
        QCOMPARE(order, QStringList({"current", "empty"}));
        QCOMPARE(w->count(), 0);
        QVERIFY(!w->form.profileNameUpButton->isEnabled());
        QVERIFY(!w->form.profileNameDownButton->isEnabled());
        QVERIFY(!w->list->getDefaultItem());
        // Up and down with nothing selected do nothing.
        w->list->profilePushUp();
        w->list->profilePushDown();
    }

    void deleteAllAsks_data() { addAnswerRows(); }
    void deleteAllAsks() {
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        importThree(false);
        TestSupport::ModalBoxRecorder boxes;
        queue(boxes, answer);
        QCOMPARE(w->list->deleteAllProfilesAskConfirmation(), goesOn);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().at(0).title, QStringLiteral("Delete All Profiles?"));
        QCOMPARE(w->count(), goesOn ? 0 : 3);
        QCOMPARE(w->list->getDefaultItem() == nullptr, goesOn);
    }

    // The three questions as the user sees them.
    void questionsAsShown() {
        importThree(false);
        ProfileSettings* lead = w->profileAt(1);
        setNum(lead, "bulk_I", 6);
        TestSupport::ModalBoxRecorder boxes;
        boxes.answer(QMessageBox::No);
        boxes.answer(QMessageBox::No);
        boxes.answer(QMessageBox::No);
        shootNextModal("box-deleting-profile");
        w->press(w->rowButton(0, "deleteProfileButton"));
        shootNextModal("box-delete-all");
        w->list->deleteAllProfilesAskConfirmation();
        shootNextModal("box-incompatible-profiles");
        w->selector->setCurrentIndex(2);
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(w->count(), 3);
    }

    void deleteAllOnEmptyListAsksNothing() {
        TestSupport::ModalBoxRecorder boxes;
        QVERIFY(!w->list->deleteAllProfilesAskConfirmation());
        QVERIFY(boxes.seen().isEmpty());
        w->list->deleteAllProfilesNoConfirmation();
    }

    void moving() {
        importThree(false);
        w->click(0);
        w->press(w->form.profileNameUpButton);  // at the top: nothing
        QCOMPARE(w->titles(), QStringList({"One", "Two", "Three"}));
        w->click(1);  // the default row
        ProfileName* moved = w->row(1);
        w->press(w->form.profileNameDownButton);
        QCOMPARE(w->titles(), QStringList({"One", "Three", "Two"}));
        w->press(w->form.profileNameDownButton);  // at the bottom: nothing
        QCOMPARE(w->titles(), QStringList({"One", "Three", "Two"}));
        QCOMPARE(w->list->getDefaultItem(), w->row(2)->getItem());
        QVERIFY(w->row(2)->isDefault());
        QCOMPARE(w->rowButton(2, "defaultProfileButton")->toolTip(), QStringLiteral("Default"));
        QCOMPARE(w->list->getCurrentItem(), w->row(2)->getItem());
        QCOMPARE(w->pane->getCurrentProfileName(), w->row(2));
        QCOMPARE(w->row(2), moved);
        w->press(w->form.profileNameUpButton);
        w->press(w->form.profileNameUpButton);
        QCOMPARE(w->titles(), QStringList({"Two", "One", "Three"}));
        QCOMPARE(w->row(0)->styleSheet(), QStringLiteral("background-color:rgb(200,200,200);"));
        shoot(w->window.get(), "list-moved");
    }

    // Moving the row that the pane edits: the row keeps its editing flag, its edit backup and
    // its reference copy, so the mark stays and Cancel undoes the edit.
    void movingWhileEditing_data() {
        QTest::addColumn<bool>("down");
        QTest::newRow("down") << true;
        QTest::newRow("up") << false;
    }
    void movingWhileEditing() {
        QFETCH(bool, down);
        importThree(true);
        w->click(1);
        w->press(w->form.editProfileButton);
        QVERIFY(w->pane->isEditing());
        ProfileSettings* edited = w->profileAt(1);
        setNum(edited, "bulk_I", 6.5);
        QCOMPARE(w->row(1)->getTitleText(), QStringLiteral("Two**"));

        w->press(down ? w->form.profileNameDownButton : w->form.profileNameUpButton);
        const int at = down ? 2 : 0;
        QCOMPARE(w->profileAt(at), edited);
        QCOMPARE(w->row(at)->getTitleText(), QStringLiteral("Two**"));
        QVERIFY(w->row(at)->isEditing());
        QVERIFY(w->row(at)->hasEditBackup());
        QVERIFY(w->row(at)->hasReferenceCopy());
        QVERIFY(w->form.cancelChangesButton->isEnabled());
        QCOMPARE(w->pane->getCurrentProfileName(), w->row(at));

        // Another row and back: the moved row resumes editing.
        w->click(down ? 0 : 2);
        QVERIFY(!w->pane->isEditing());
        w->click(at);
        QVERIFY(w->pane->isEditing());

        w->press(w->form.cancelChangesButton);
        QCOMPARE(valueOf(edited, "bulk_I"), QStringLiteral("4"));
        QCOMPARE(w->row(at)->getTitleText(), QStringLiteral("Two"));
        QVERIFY(!w->row(at)->isEditing());
        QVERIFY(w->row(at)->isDefault());
        QCOMPARE(w->list->getDefaultItem(), w->row(at)->getItem());
    }

    // Seventeen profiles fill a device; the list takes an eighteenth as well (the count is
    // checked when the list is written) and keeps the order.
    void eighteenRows() {
        for (int i = 1; i <= 18; ++i) {
            w->import("Lithium", QStringLiteral("P%1").arg(i), true, i == 1);
        }
        QCOMPARE(w->count(), 18);
        QCOMPARE(w->row(17)->getTitleText(), QStringLiteral("P18"));
        w->click(17);
        w->press(w->form.profileNameUpButton);
        QCOMPARE(w->row(16)->getTitleText(), QStringLiteral("P18"));
        QCOMPARE(w->row(17)->getTitleText(), QStringLiteral("P17"));
        shoot(w->window.get(), "list-eighteen");
    }

    // A new hardware variant: the profiles that do not fit are listed; only Yes removes them,
    // every other answer returns the selector to the variant in force and changes nothing.
    void outOfBounds_data() { addAnswerRows(); }
    void outOfBounds() {
        QFETCH(int, answer);
        QFETCH(bool, goesOn);
        ProfileSettings* lead = w->import("Lead", "", true, false);  // title "Lead"
        setNum(lead, "bulk_I", 6);                                   // above 72 V's 5 A
        ProfileSettings* lithium = w->import("Lithium", "Pack A", true, true);
        setNum(lithium, "full_V", 60);  // fits 48 V and 72 V, not 24 V
        ProfileSettings* nickel = w->import("Nickel", "", true, false);
        w->click(0);

        TestSupport::ModalBoxRecorder boxes;
        queue(boxes, answer);
        QSignalSpy reverted(w->list.get(), SIGNAL(revertHardwareLimits()));
        w->selector->setCurrentIndex(2);  // 72V
        QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
        QCOMPARE(boxes.seen().size(), 1);  // asked once, also when refused
        const auto& box = boxes.seen().at(0);
        QCOMPARE(box.title, QStringLiteral("Incompatible Profiles"));
        QCOMPARE(box.text, QStringLiteral("The following profiles aren't compatible with the 72V "
                                          "Vantorel's hardware limits. \n\nLead - Custom\n\n"
                                          "They must be removed. Are you sure you would like to "
                                          "continue?"));
        if (goesOn) {
            QCOMPARE(reverted.count(), 0);
            QCOMPARE(w->titles(), QStringList({"Pack A", "Nickel"}));
            QCOMPARE(w->selector->currentText(), QStringLiteral("72V"));
            // The others keep their values under the new limits.
            QCOMPARE(valueOf(lithium, "full_V"), QStringLiteral("60"));
            QCOMPARE(lithium->getSettings()->getSetting("full_V")->getMaximum()->evaluate(), 103.0);
            QCOMPARE(nickel->getSettings()->getSetting("bulk_I")->getMaximum()->evaluate(), 5.0);
            QVERIFY(!w->list->getCurrentItem());
            // The removed profile was left as it was, not clamped.
            QCOMPARE(valueOf(lead, "bulk_I"), QStringLiteral("6"));
        } else {
            QCOMPARE(reverted.count(), 1);
            QCOMPARE(w->titles(), QStringList({"Lead", "Pack A", "Nickel"}));
            QCOMPARE(w->selector->currentText(), QStringLiteral("48V"));
            QCOMPARE(maximumOf(w->generator, "Lead", "bulk_I"), 8.0);
            QCOMPARE(valueOf(lead, "bulk_I"), QStringLiteral("6"));
            QCOMPARE(lead->getSettings()->getSetting("bulk_I")->getMaximum()->evaluate(), 8.0);
            QCOMPARE(w->list->getCurrentItem(), w->row(0)->getItem());
        }
    }

    // Nothing out of bounds: no question; the pane is told about the current row.
    void outOfBoundsNothingToRemove() {
        w->import("Nickel", "", true, false);
        w->click(0);
        TestSupport::ModalBoxRecorder boxes;
        QSignalSpy shown(w->list.get(), SIGNAL(settingsPaneUpdateNeeded(ProfileName*)));
        w->selector->setCurrentIndex(0);  // 24V
        QVERIFY(boxes.seen().isEmpty());
        QCOMPARE(shown.count(), 1);
        QCOMPARE(w->profileAt(0)->getSettings()->getSetting("bulk_I")->getMaximum()->evaluate(),
                 15.0);
        // An empty list: no question, currentProfileDeleted as the answer.
        w->list->deleteAllProfilesNoConfirmation();
        QSignalSpy none(w->list.get(), SIGNAL(currentProfileDeleted()));
        w->selector->setCurrentIndex(1);
        QCOMPARE(none.count(), 1);
    }
};

VANTOREL_TEST_MAIN(ProfileListTest)
#include "tst_profilelist.moc"
