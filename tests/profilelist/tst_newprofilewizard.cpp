// The new-profile wizard: its pages, every way of leaving it, and the profile it hands to the
// profile list.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "profile_editor/newprofileedit.h"
#include "profile_editor/newprofilewizard.h"
#include "tests/profilelist/panefixture.h"
#include "tests/support/testmain.h"

// Lets a ProfileSettings pointer be held in a QVariant, so QSignalSpy can record the argument of
// newProfileMade; initTestCase also registers it at run time.
Q_DECLARE_METATYPE(ProfileSettings*)

using namespace EditorTest;

// Each test gets a fresh PaneWindow from init. Wizards are found among the window's children
// rather than kept, so every helper works on whatever the window currently holds.
class NewProfileWizardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PaneWindow> w;

    // The wizard opened by "New Profile".
    NewProfileWizard* openWizard() {
        // Pressing New Profile creates the wizard as a child of the window; the last one found is
        // taken, so a wizard from an earlier press that has not yet been deleted is passed over.
        // Returns nullptr when the press opened none.
        w->press(w->form.addProfileButton);
        auto wizards = w->window->findChildren<NewProfileWizard*>();
        return wizards.isEmpty() ? nullptr : wizards.last();
    }
    // Collects every push button on the "setChem" page and sorts them by x position, so the list
    // follows the on-screen left-to-right order rather than child order; opensOnTheChemistryPage
    // expects Lithium, Lead, Nickel in that order. A model without chemistries gives an empty
    // list.
    static QList<QPushButton*> chemistryButtons(NewProfileWizard* wizard) {
        QList<QPushButton*> out;
        QWidget* page = wizard->findChild<QWidget*>("setChem");
        for (QPushButton* b : page->findChildren<QPushButton*>()) {
            out.append(b);
        }
        std::sort(out.begin(), out.end(),
                  [](QPushButton* a, QPushButton* b) { return a->x() < b->x(); });
        return out;
    }
    // Matches on the button text exactly; gives nullptr when no chemistry has that name.
    static QPushButton* chemistryButton(NewProfileWizard* wizard, const QString& name) {
        for (QPushButton* b : chemistryButtons(wizard)) {
            if (b->text() == name) {
                return b;
            }
        }
        return nullptr;
    }
    static QPushButton* button(NewProfileWizard* wizard, const char* name) {
        return wizard->findChild<QPushButton*>(QLatin1String(name));
    }
    static QString subtitle(NewProfileWizard* wizard) {
        return wizard->findChild<QLabel*>("subtitle")->text();
    }

private slots:
    // The runtime registration pairs with the declaration above, so string-based SIGNAL spies can
    // queue the pointer type.
    void initTestCase() { qRegisterMetaType<ProfileSettings*>(); }
    void init() { w = std::make_unique<PaneWindow>(); }
    void cleanup() {
        // Wizards close with WA_DeleteOnClose, so their deletion is posted; flushing it here
        // destroys them before the window they belong to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        w.reset();
    }

    void opensOnTheChemistryPage() {
        NewProfileWizard* wizard = openWizard();
        QVERIFY(wizard);
        QVERIFY(wizard->isVisible());
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Profile Wizard"));
        QCOMPARE(wizard->windowModality(), Qt::ApplicationModal);
        QCOMPARE(wizard->size(), QSize(470, 630));
        // Equal minimum and maximum sizes keep the wizard fixed at 470 by 630.
        QCOMPARE(wizard->minimumSize(), wizard->maximumSize());
        QVERIFY(wizard->testAttribute(Qt::WA_DeleteOnClose));
        // The dashes stand until a chemistry is chosen; the subtitle then shows its name.
        QCOMPARE(subtitle(wizard), QStringLiteral("------------------"));
        QVERIFY(!button(wizard, "backButton")->isEnabled());
        QVERIFY(!button(wizard, "finishButton")->isEnabled());
        QVERIFY(button(wizard, "cancelButton")->isEnabled());
        QVERIFY(wizard->findChild<QWidget*>("setChem")->isVisible());
        QVERIFY(!wizard->findChild<QWidget*>("editSettings")->isVisible());
        QStringList texts;
        for (QPushButton* b : chemistryButtons(wizard)) {
            texts << b->text();
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
        }
        QCOMPARE(texts, QStringList({"Lithium", "Lead", "Nickel"}));
        shoot(wizard, "wizard-chemistry");
        w->press(button(wizard, "cancelButton"));
    }

    // Lead, Back, Lithium, Finish: one new Lithium row, numbered 255, selected and shown.
    void backThenFinish() {
        NewProfileWizard* wizard = openWizard();
        // The QPointer turns null once the wizard is deleted, which is how the test confirms that
        // Finish closed and destroyed it.
        QPointer<NewProfileWizard> alive = wizard;
        w->press(chemistryButton(wizard, "Lead"));
        QCOMPARE(subtitle(wizard), QStringLiteral("Lead"));
        QVERIFY(button(wizard, "backButton")->isEnabled());
        QVERIFY(button(wizard, "finishButton")->isEnabled());
        QVERIFY(wizard->findChild<QWidget*>("editSettings")->isVisible());
        QVERIFY(!wizard->findChild<QWidget*>("setChem")->isVisible());
        QVERIFY(wizard->findChild<NewProfileEdit*>());
        shoot(wizard, "wizard-edit-lead");
        // Back removes the edit widget and the edit page's layout, so choosing Lithium afterwards
        // builds a new edit page instead of reusing the Lead one.
        w->press(button(wizard, "backButton"));
        QCOMPARE(subtitle(wizard), QStringLiteral("------------------"));
        QVERIFY(!button(wizard, "finishButton")->isEnabled());
        QVERIFY(!wizard->findChild<NewProfileEdit*>());
        QVERIFY(!wizard->findChild<QWidget*>("editSettings")->layout());

        w->press(chemistryButton(wizard, "Lithium"));
        // profile_id 7 and scheduled_for_deletion true are set on purpose: after Finish they read
        // 255 and false, so these two fields are replaced on hand-over, while full_V keeps the
        // edited 50.
        ProfileSettings* made = wizard->getProfile();
        made->getSettings()->getSetting("profile_id")->setValue(7.0);
        made->getSettings()->getSetting("scheduled_for_deletion")->setValue(true);
        made->getSettings()->getSetting("full_V")->setValue(50.0);
        shoot(wizard, "wizard-edit-lithium");
        QSignalSpy handed(wizard, SIGNAL(newProfileMade(ProfileSettings*)));
        w->press(button(wizard, "finishButton"));
        QCOMPARE(handed.count(), 1);
        // The deletion is only posted when Finish closes the wizard, so it is flushed before alive
        // is checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());

        QCOMPARE(w->count(), 1);
        QCOMPARE(w->profileAt(0), made);
        QCOMPARE(made->getChemistryName(), QStringLiteral("Lithium"));
        QCOMPARE(valueOf(made, "profile_id"), QStringLiteral("255"));
        QCOMPARE(valueOf(made, "scheduled_for_deletion"), QStringLiteral("false"));
        QCOMPARE(valueOf(made, "full_V"), QStringLiteral("50"));
        QVERIFY(made->isModifiable());
        QCOMPARE(w->list->getCurrentItem(), w->row(0)->getItem());
        QCOMPARE(w->pane->getCurrentProfileName(), w->row(0));
        QCOMPARE(w->form.profileSettingsName->text(), QStringLiteral("Lithium"));
        shoot(w->window.get(), "wizard-finished-list");
    }

    // Every way out other than Finish adds nothing, on either page.
    void leavingWithoutFinish_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("onEditPage");
        // Three ways out on two pages give six rows, e.g. "Escape on the edit page".
        for (const char* how : {"Cancel", "close button", "Escape"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 on the chemistry page").arg(how)))
                << QString(how) << false;
            QTest::newRow(qPrintable(QStringLiteral("%1 on the edit page").arg(how)))
                << QString(how) << true;
        }
    }
    void leavingWithoutFinish() {
        QFETCH(QString, how);
        QFETCH(bool, onEditPage);
        // One existing profile lets the checks after leaving prove that nothing was added and
        // nothing was replaced.
        w->import("Lead", "Existing", true, true);
        NewProfileWizard* wizard = openWizard();
        QPointer<NewProfileWizard> alive = wizard;
        if (onEditPage) {
            w->press(chemistryButton(wizard, "Nickel"));
        }
        QSignalSpy handed(wizard, SIGNAL(newProfileMade(ProfileSettings*)));
        if (how == "Cancel") {
            w->press(button(wizard, "cancelButton"));
        } else if (how == "close button") {
            // close() returning true means the wizard accepted the close instead of ignoring it.
            QVERIFY(wizard->close());
        } else {
            QTest::keyClick(wizard, Qt::Key_Escape);
        }
        QCOMPARE(handed.count(), 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
        QCOMPARE(w->count(), 1);
        QCOMPARE(w->titles(), QStringList({"Existing"}));
    }

    // Enter in a field of the edit page finishes nothing and presses no other button.
    void enterInAFieldFinishesNothing() {
        NewProfileWizard* wizard = openWizard();
        w->press(chemistryButton(wizard, "Lithium"));
        QSignalSpy handed(wizard, SIGNAL(newProfileMade(ProfileSettings*)));
        // The first line edit of the edit page stands for any field; Return there must not trigger
        // Finish as a default button.
        QLineEdit* field = wizard->findChild<NewProfileEdit*>()->findChildren<QLineEdit*>().first();
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(handed.count(), 0);
        QVERIFY(wizard->isVisible());
        QCOMPARE(subtitle(wizard), QStringLiteral("Lithium"));
        w->press(button(wizard, "cancelButton"));
    }

    // A model without chemistries shows no buttons; only Cancel is possible.
    void noChemistries() {
        // An empty Generator has no chemistries. The wizard is built directly with the window as
        // parent, so it is never shown through New Profile, yet Cancel still deletes it.
        HParser::Generator empty;
        auto* wizard = new NewProfileWizard(&empty, w->window.get());
        QPointer<NewProfileWizard> alive = wizard;
        QVERIFY(chemistryButtons(wizard).isEmpty());
        QVERIFY(!button(wizard, "finishButton")->isEnabled());
        w->press(button(wizard, "cancelButton"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(alive.isNull());
    }
};

VANTOREL_TEST_MAIN(NewProfileWizardTest)
#include "tst_newprofilewizard.moc"
