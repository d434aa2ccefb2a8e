// The settings pane: showing a profile, every way of leaving an edit, Cancel with the list's
// mark rules, the check buttons, name and description limits, and the device-settings cycle
// (unsaved marks, save outcome, cancel, backup after a device read, disconnect).
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "VXGenerator/formula.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/settingslineedit.h"
#include "profile_editor/unitsettingsdisplay.h"
#include "tests/profilelist/panefixture.h"
#include "tests/support/testmain.h"

using namespace EditorTest;

namespace {

HParser::StructSetting* globalMember(HParser::Generator& g, const char* name) {
    return g.getGlobalSettings()->getSetting(QLatin1String(name));
}

// A value as the device import puts it into the model: marked enabled, set without limits
// forcing a default.
void importValue(HParser::Generator& g, const char* name, double v) {
    HParser::StructSetting* m = globalMember(g, name);
    m->markEnabled(true);
    m->setValue(v);
}

// Every member's value text, in file order.
QStringList valueTexts(const QList<HParser::StructSetting*>& members) {
    QStringList out;
    for (const HParser::StructSetting* m : members) {
        out << m->getName() + QLatin1Char('=') + m->getValueString();
    }
    return out;
}

// The members of the struct whose names the formula's variables carry (by display name).
QList<HParser::StructSetting*> inputsOf(HParser::StructSettings* s, HParser::Formula* f) {
    QList<HParser::StructSetting*> out;
    for (HParser::StructSetting* m : s->getSettings()) {
        if (f->getVariableNames().contains(m->getDisplayName()) && !out.contains(m)) {
            out << m;
        }
    }
    return out;
}

QString backupValue(SettingsPaneManager& pane, const char* name) {
    for (HParser::StructSetting* m : pane.getDeviceSettingsBackup()) {
        if (m->getName() == QLatin1String(name)) {
            return m->getValueString();
        }
    }
    return QStringLiteral("<none>");
}

}  // namespace

class SettingsPaneTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PaneWindow> w;

    // Two imported rows while connected: "One" active, "Two" active and default.
    void importTwo() {
        w->list->enableMarkingChanges();
        w->import("Lithium", "One", true, false);
        w->import("Lead", "Two", true, true);
    }
    void typeInto(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        // Character by character, as a keyboard with these letters types them.
        for (const QChar c : text) {
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // A device read as the device link reports it: the good read first, then the import
    // puts the device's definitions and values into the model.
    void readDevice(int brightness) {
        w->pane->saveUnitSettingsBackup(true);
        QVERIFY(w->generator.loadVXFile(definitionFile("48V_FSv2.vx")));
        importValue(w->generator, "brightness", brightness);
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() { qRegisterMetaType<ProfileName*>(); }
    void init() { w = std::make_unique<PaneWindow>(); }
    void cleanup() { w.reset(); }

    void startsHidden() {
        for (QWidget* widget : QList<QWidget*>{
                 w->form.profileSettingsName, w->form.profileSettingsDescription,
                 w->form.editProfileButton, w->form.profileActiveButton,
                 w->form.profileDefaultButton, w->form.profileModifiableButton,
                 w->form.containerScroll, w->form.saveChangesButton, w->form.cancelChangesButton,
                 w->form.unitSettingsDisplay, w->form.unitSettingsTitle, w->form.resetDefaults}) {
            QVERIFY2(!widget->isVisible(), qPrintable(widget->objectName()));
        }
        QVERIFY(w->pane->isSaved());
        QVERIFY(!w->pane->isDeviceSettingsEditable());
        QVERIFY(!w->pane->isEditing());
        QCOMPARE(w->pane->getDeviceSettingsBackup().size(),
                 w->generator.getGlobalSettings()->getSettings().size());
        QCOMPARE(backupValue(*w->pane, "brightness"), QStringLiteral("5"));
        shoot(w->window.get(), "pane-start");
    }

    void showsTheClickedProfile() {
        importTwo();
        w->profileAt(1)->setModifiable(false);
        w->click(1);
        QCOMPARE(w->form.profileSettingsName->text(), QStringLiteral("Two"));
        QCOMPARE(w->form.profileSettingsDescription->text(), QStringLiteral("Custom"));
        QVERIFY(w->form.profileActiveButton->isChecked());
        QVERIFY(w->form.profileDefaultButton->isChecked());
        QVERIFY(!w->form.profileModifiableButton->isChecked());
        QVERIFY(w->form.editProfileButton->isVisible());
        QVERIFY(!w->form.saveChangesButton->isVisible());
        QVERIFY(!w->form.unitSettingsDisplay->isVisible());
        QVERIFY(!w->form.profileSettingsName->isEnabled());
        QVERIFY(!w->form.cancelChangesButton->isEnabled());
        QVERIFY(!w->pane->isEditing());
        QVERIFY(w->pane->getProfileEditor());
        QCOMPARE(w->form.containerScroll->widget(), w->pane->getProfileEditor());
        shoot(w->window.get(), "pane-profile");
    }

    // Pressing "Edit Profile" a second time commits name and description and ends editing.
    void editButtonTwiceSaves() {
        importTwo();
        w->click(0);
        QSignalSpy editing(w->pane.get(), SIGNAL(editing(bool)));
        w->press(w->form.editProfileButton);
        QVERIFY(w->pane->isEditing());
        QVERIFY(w->row(0)->isEditing());
        QVERIFY(w->form.profileSettingsName->isEnabled());
        QVERIFY(w->form.cancelChangesButton->isEnabled());
        typeInto(w->form.profileSettingsName, "Ebike");
        typeInto(w->form.profileSettingsDescription, "Commuter");
        setNum(w->profileAt(0), "full_V", 42);
        shoot(w->window.get(), "pane-editing");
        w->press(w->form.editProfileButton);
        QVERIFY(!w->pane->isEditing());
        QVERIFY(!w->row(0)->isEditing());
        QCOMPARE(valueOf(w->profileAt(0), "title"), QStringLiteral("Ebike"));
        QCOMPARE(valueOf(w->profileAt(0), "description"), QStringLiteral("Commuter"));
        QCOMPARE(valueOf(w->profileAt(0), "full_V"), QStringLiteral("42"));
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("Ebike**"));
        QCOMPARE(w->row(0)->getDescriptionText(), QStringLiteral("Commuter"));
        QCOMPARE(editing.count(), 2);
        QCOMPARE(editing.at(1).at(0).toBool(), false);
    }

    void cancelRestores() {
        importTwo();
        w->click(0);
        w->press(w->form.editProfileButton);
        typeInto(w->form.profileSettingsName, "Changed");
        setNum(w->profileAt(0), "full_V", 42);
        w->press(w->form.profileModifiableButton);  // editable off
        QVERIFY(!w->profileAt(0)->isModifiable());
        w->press(w->form.cancelChangesButton);
        QCOMPARE(valueOf(w->profileAt(0), "title"), QStringLiteral("One"));
        QCOMPARE(valueOf(w->profileAt(0), "full_V"), QStringLiteral("29.4"));
        QVERIFY(w->profileAt(0)->isModifiable());
        QVERIFY(w->form.profileModifiableButton->isChecked());
        QCOMPARE(w->form.profileSettingsName->text(), QStringLiteral("One"));
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("One"));
        QVERIFY(!w->pane->isEditing());
        QVERIFY(!w->form.cancelChangesButton->isEnabled());
    }

    // Leaving the row for another one, or for the device settings, does not end its edit.
    void switchingAwayKeepsTheEdit_data() {
        QTest::addColumn<bool>("viaDeviceSettings");
        QTest::newRow("another profile") << false;
        QTest::newRow("the device settings") << true;
    }
    void switchingAwayKeepsTheEdit() {
        QFETCH(bool, viaDeviceSettings);
        importTwo();
        w->click(0);
        w->press(w->form.editProfileButton);
        setNum(w->profileAt(0), "bulk_I", 6);
        if (viaDeviceSettings) {
            w->press(w->form.viewDeviceSettings);
            QVERIFY(w->pane->isDeviceSettingsShown());
            QVERIFY(!w->form.editProfileButton->isVisible());
            w->press(w->form.viewDeviceSettings);
        } else {
            w->click(1);
            QVERIFY(!w->pane->isEditing());
            QVERIFY(!w->form.profileSettingsName->isEnabled());
            w->click(0);
        }
        QVERIFY(w->pane->isEditing());
        QVERIFY(w->form.editProfileButton->isChecked());
        QCOMPARE(valueOf(w->profileAt(0), "bulk_I"), QStringLiteral("6"));
        w->press(w->form.cancelChangesButton);
        QCOMPARE(valueOf(w->profileAt(0), "bulk_I"), QStringLiteral("4"));
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("One"));
    }

    // A device read during an edit replaces the list: the pane lets go of the row and the
    // profiles read show up not editing.
    void deviceReadDuringAnEdit() {
        importTwo();
        w->click(1);
        w->press(w->form.editProfileButton);
        setNum(w->profileAt(1), "bulk_I", 6);
        w->list->deleteAllProfilesNoConfirmation();
        QVERIFY(!w->pane->getCurrentProfileName());
        QVERIFY(!w->form.containerScroll->isVisible());
        w->import("Lead", "Two", true, true);
        w->click(0);
        QVERIFY(!w->pane->isEditing());
        QVERIFY(!w->form.cancelChangesButton->isEnabled());
        QCOMPARE(valueOf(w->profileAt(0), "bulk_I"), QStringLiteral("4"));
    }

    // Closing the window in the middle of an edit: the edits are in the profile, the fields
    // are committed as they lose focus, and the row is still marked editing.
    void closingDuringAnEdit() {
        importTwo();
        w->click(0);
        w->press(w->form.editProfileButton);
        typeInto(w->form.profileSettingsName, "Closing");
        QTest::keyClick(w->form.profileSettingsName, Qt::Key_Return);  // commits the name
        typeInto(w->form.profileSettingsDescription, "Typed");
        setNum(w->profileAt(0), "full_V", 40);
        ProfileSettings* p = w->profileAt(0);
        QVERIFY(w->window->close());
        QCOMPARE(valueOf(p, "full_V"), QStringLiteral("40"));
        QCOMPARE(valueOf(p, "title"), QStringLiteral("Closing"));
        QCOMPARE(valueOf(p, "description"), QStringLiteral("Typed"));  // on losing focus
        QVERIFY(w->row(0)->isEditing());
    }

    // Cancel puts the marks of the backup back through the list's rules.
    void cancelReappliesMarks_data() {
        QTest::addColumn<int>("editedRow");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<int>("defaultRow");  // -1 for none
        QTest::newRow("default moved to another row") << 1 << "other default" << true << true << 1;
        QTest::newRow("default taken off") << 1 << "default button" << true << true << 1;
        QTest::newRow("deactivated") << 1 << "active button" << true << true << 1;
        QTest::newRow("made default") << 0 << "default button" << true << false << -1;
    }
    void cancelReappliesMarks() {
        QFETCH(int, editedRow);
        QFETCH(QString, meanwhile);
        QFETCH(bool, active);
        QFETCH(bool, isDefault);
        QFETCH(int, defaultRow);
        importTwo();
        w->click(editedRow);
        w->press(w->form.editProfileButton);
        if (meanwhile == "other default") {
            w->press(w->rowButton(1 - editedRow, "defaultProfileButton"));
        } else if (meanwhile == "default button") {
            w->press(w->form.profileDefaultButton);
        } else {
            w->press(w->form.profileActiveButton);
        }
        w->press(w->form.cancelChangesButton);

        ProfileName* row = w->row(editedRow);
        QCOMPARE(row->isActive(), active);
        QCOMPARE(row->isDefault(), isDefault);
        QCOMPARE(w->rowButton(editedRow, "defaultProfileButton")->toolTip(),
                 isDefault ? QStringLiteral("Default") : QStringLiteral("Not Default"));
        QCOMPARE(w->rowButton(editedRow, "activeProfileButton")->toolTip(),
                 active ? QStringLiteral("Active") : QStringLiteral("Not Active"));
        QCOMPARE(w->form.profileActiveButton->isChecked(), active);
        QCOMPARE(w->form.profileDefaultButton->isChecked(), isDefault);
        QCOMPARE(w->list->getDefaultItem(),
                 defaultRow < 0 ? nullptr : w->row(defaultRow)->getItem());
        int defaults = 0;
        for (int i = 0; i < w->count(); ++i) {
            defaults += w->row(i)->isDefault();
            QCOMPARE(
                w->rowButton(i, "defaultProfileButton")->toolTip(),
                w->row(i)->isDefault() ? QStringLiteral("Default") : QStringLiteral("Not Default"));
        }
        QCOMPARE(defaults, defaultRow < 0 ? 0 : 1);
    }

    // Cancel and the "edited" mark with advanced values above the default of a member that
    // comes later in the file (a Lithium profile's minimum starting and bulk start voltages
    // above the default full voltage): the edit backup and Cancel keep them, unclamped by the
    // later member's default.
    void cancelKeepsValuesAboveALaterDefault() {
        w->list->enableMarkingChanges();
        ProfileSettings* p = w->newProfile("Lithium", "High");
        p->getSettings()->setAdvancedEdited(true);
        for (HParser::StructSetting* m : p->getSettings()->getSettings()) {
            m->markEnabled(true);  // as the import leaves them
        }
        setNum(p, "full_V", 60);
        setNum(p, "min_start_V", 40);
        setNum(p, "bulk_start_V", 50);
        w->list->on_profileReadyForImport(p, true, false);
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("High"));
        setNum(p, "bulk_I", 5);
        setNum(p, "bulk_I", 4);  // back to the values read
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("High"));
        w->click(0);
        w->press(w->form.editProfileButton);
        setNum(p, "bulk_I", 5);
        w->press(w->form.cancelChangesButton);
        QCOMPARE(valueOf(p, "full_V"), QStringLiteral("60"));
        QCOMPARE(valueOf(p, "bulk_I"), QStringLiteral("4"));
        QCOMPARE(valueOf(p, "min_start_V"), QStringLiteral("40"));
        QCOMPARE(valueOf(p, "bulk_start_V"), QStringLiteral("50"));
    }

    // "Default?" on a not-active profile: the list makes it active and default.
    void checkButtonsGoThroughTheList() {
        importTwo();
        w->import("Nickel", "Three", false, false);
        w->click(2);
        QVERIFY(!w->form.profileActiveButton->isChecked());
        w->press(w->form.profileDefaultButton);
        QVERIFY(w->form.profileActiveButton->isChecked());
        QVERIFY(w->form.profileDefaultButton->isChecked());
        QVERIFY(w->row(2)->isActive());
        QVERIFY(!w->row(1)->isDefault());
        w->press(w->form.profileModifiableButton);
        QVERIFY(!w->profileAt(2)->isModifiable());
        w->press(w->form.profileActiveButton);
        QVERIFY(!w->form.profileActiveButton->isChecked());
        QVERIFY(!w->form.profileDefaultButton->isChecked());
        QVERIFY(!w->list->getDefaultItem());
    }

    // Names and descriptions keep their members' limits: 11 and 13 characters.
    void nameAndDescriptionLimits_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        QTest::newRow("maximum length") << "ABCDEFGHIJK"
                                        << "ABCDEFGHIJK"
                                        << "ABCDEFGHIJK";
        QTest::newRow("beyond") << "ABCDEFGHIJKLMNOP"
                                << "ABCDEFGHIJK"
                                << "ABCDEFGHIJKLM";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Łódź Ü ñ") << QString::fromUtf8("Łódź Ü ñ")
                                   << QString::fromUtf8("Łódź Ü ñ");
        QTest::newRow("non-ASCII beyond")
            << QString::fromUtf8("ÄÖÜäöüßÉÈÊËÎ") << QString::fromUtf8("ÄÖÜäöüßÉÈÊË")
            << QString::fromUtf8("ÄÖÜäöüßÉÈÊËÎ");
    }
    void nameAndDescriptionLimits() {
        QFETCH(QString, typed);
        QFETCH(QString, title);
        QFETCH(QString, description);
        importTwo();
        w->click(0);
        w->press(w->form.editProfileButton);
        typeInto(w->form.profileSettingsName, typed);
        typeInto(w->form.profileSettingsDescription, typed);
        w->press(w->form.editProfileButton);
        QCOMPARE(valueOf(w->profileAt(0), "title"), title);
        QCOMPARE(valueOf(w->profileAt(0), "description"), description);
        QCOMPARE(w->row(0)->getTitleText(), title + QStringLiteral("**"));
        // Shown again, the fields hold what the profile kept.
        w->click(1);
        w->click(0);
        QCOMPARE(w->form.profileSettingsName->text(), title);
        QCOMPARE(w->form.profileSettingsDescription->text(), description);
    }

    // A title and a description read from a device fill their whole fields (12 and 14
    // characters), one more than the pane's fields take. Left as they were, they are kept
    // whole however the edit goes: Edit Profile twice, Enter or focus passing through the
    // fields, a character typed and taken back. A field typed into takes the limit.
    void untouchedNameAndDescriptionKeepTheirLength_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("description");
        const QString title = "ABCDEFGHIJKL";
        const QString description = "Nickel 14 char";
        QTest::newRow("edit twice") << "edit twice" << title << description;
        QTest::newRow("focus passes through") << "focus" << title << description;
        QTest::newRow("Enter in both fields") << "enter" << title << description;
        QTest::newRow("typed and taken back") << "typed back" << title << description;
        QTest::newRow("cancel") << "cancel" << title << description;
        QTest::newRow("name typed into") << "name typed"
                                         << "ABCDEFGHIJX" << description;
        QTest::newRow("description typed into") << "description typed" << title << "Nickel 14 chX";
    }
    void untouchedNameAndDescriptionKeepTheirLength() {
        QFETCH(QString, how);
        QFETCH(QString, title);
        QFETCH(QString, description);
        w->list->enableMarkingChanges();
        ProfileSettings* p = w->newProfile("Nickel");
        // As the device import stores them: whole.
        p->getSettings()->getSetting("title")->setValueQuietly(QStringLiteral("ABCDEFGHIJKL"));
        p->getSettings()
            ->getSetting("description")
            ->setValueQuietly(QStringLiteral("Nickel 14 char"));
        QCOMPARE(valueOf(p, "title").size(), 12);
        QCOMPARE(valueOf(p, "description").size(), 14);
        w->list->on_profileReadyForImport(p, true, false);
        w->import("Lead", "Other");
        w->click(0);
        QLineEdit* name = w->form.profileSettingsName;
        QLineEdit* descriptionField = w->form.profileSettingsDescription;
        QCOMPARE(name->text(), QStringLiteral("ABCDEFGHIJK"));  // the field's 11 characters
        QCOMPARE(descriptionField->text(), QStringLiteral("Nickel 14 cha"));
        w->press(w->form.editProfileButton);
        QVERIFY(w->pane->isEditing());
        if (how == "edit twice") {
            shoot(w->window.get(), "pane-full-title-editing");
        }
        if (how == "focus") {
            name->setFocus();
            descriptionField->setFocus();
            w->form.editProfileButton->setFocus();
        } else if (how == "enter") {
            QTest::keyClick(name, Qt::Key_Return);
            QTest::keyClick(descriptionField, Qt::Key_Return);
        } else if (how == "typed back") {
            name->setFocus();
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClick(name, Qt::Key_Backspace);
            QTest::keyClicks(name, "K");
            QTest::keyClick(name, Qt::Key_Return);
        } else if (how == "name typed") {
            name->setFocus();
            QTest::keyClick(name, Qt::Key_End);
            QTest::keyClick(name, Qt::Key_Backspace);
            QTest::keyClicks(name, "XYZ");  // one fits
            QTest::keyClick(name, Qt::Key_Return);
        } else if (how == "description typed") {
            descriptionField->setFocus();
            QTest::keyClick(descriptionField, Qt::Key_End);
            QTest::keyClick(descriptionField, Qt::Key_Backspace);
            QTest::keyClicks(descriptionField, "X");
        }
        if (how == "cancel") {
            w->press(w->form.cancelChangesButton);
        } else {
            w->press(w->form.editProfileButton);
        }
        QVERIFY(!w->pane->isEditing());
        QCOMPARE(valueOf(p, "title"), title);
        QCOMPARE(valueOf(p, "description"), description);
        const bool changed = how.endsWith("typed");
        QCOMPARE(w->row(0)->getTitleText(), changed ? title + "**" : title);
        // Shown again and left once more: still as they were.
        w->click(1);
        w->click(0);
        w->press(w->form.editProfileButton);
        w->press(w->form.editProfileButton);
        QCOMPARE(valueOf(p, "title"), title);
        QCOMPARE(valueOf(p, "description"), description);
    }

    // Values typed into the editor's fields outside their limits end at the limit, in the
    // field and in the profile; the mark shows the change and Cancel takes it back.
    void typedValuesOutsideLimits_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("above the maximum") << "full_V"
                                           << "99"
                                           << "63";
        QTest::newRow("below the minimum") << "full_V"
                                           << "1"
                                           << "3";
        QTest::newRow("current above") << "bulk_I"
                                       << "12"
                                       << "8";
        QTest::newRow("too many decimals") << "full_V"
                                           << "41.237"
                                           << "41.24";
        QTest::newRow("inside") << "bulk_I"
                                << "6.5"
                                << "6.5";
    }
    void typedValuesOutsideLimits() {
        QFETCH(QString, member);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        importTwo();
        w->click(0);  // Lithium
        w->press(w->form.editProfileButton);
        SettingsLineEdit* field = nullptr;
        for (SettingsLineEdit* f : w->pane->getProfileEditor()->findChildren<SettingsLineEdit*>()) {
            if (f->getSetting() && f->getSetting()->getName() == member) {
                field = f;
            }
        }
        QVERIFY(field);
        QVERIFY(field->isEnabled());
        typeInto(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(valueOf(w->profileAt(0), qPrintable(member)), stored);
        QCOMPARE(field->text().toDouble(), stored.toDouble());
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("One**"));
        shoot(w->window.get(), "pane-typed-" + QString(QTest::currentDataTag()).replace(' ', '-'));
        w->press(w->form.cancelChangesButton);
        QCOMPARE(w->row(0)->getTitleText(), QStringLiteral("One"));
        QVERIFY(!field->isEnabled());
    }

    void deviceSettingsView() {
        importTwo();
        QSignalSpy resized(w->pane.get(), SIGNAL(resize()));
        w->press(w->form.viewDeviceSettings);
        QVERIFY(w->pane->isDeviceSettingsShown());
        QVERIFY(w->form.viewDeviceSettings->isChecked());
        QCOMPARE(resized.count(), 1);
        QVERIFY(w->form.unitSettingsDisplay->isVisible());
        QVERIFY(w->form.unitSettingsTitle->isVisible());
        QVERIFY(w->form.resetDefaults->isVisible());
        QVERIFY(w->form.saveChangesButton->isVisible());
        QVERIFY(!w->form.saveChangesButton->isEnabled());  // no device read
        QVERIFY(w->form.cancelChangesButton->isEnabled());
        QVERIFY(!w->form.editProfileButton->isVisible());
        QVERIFY(!w->form.containerScroll->isVisible());
        QCOMPARE(w->form.unitSettingsDisplay->widget(), w->pane->getDeviceSettingsDisplay());
        QCOMPARE(w->pane->getDisplayedSettings(), w->generator.getGlobalSettings());
        const QRect cancel = w->form.cancelChangesButton->geometry();
        const QRect reset = w->form.resetDefaults->geometry();
        QCOMPARE(reset.x() + reset.width(), cancel.x() + cancel.width());
        shoot(w->window.get(), "pane-device-settings");
        // Without a profile selected, leaving the view hides the whole pane.
        w->press(w->form.viewDeviceSettings);
        QVERIFY(!w->pane->isDeviceSettingsShown());
        QVERIFY(!w->form.unitSettingsDisplay->isVisible());
        QVERIFY(!w->form.containerScroll->isVisible());
        // With one, the profile comes back; the menu action shows the settings again.
        w->click(1);
        w->form.actionEditGlobalSettings->trigger();
        QVERIFY(w->pane->isDeviceSettingsShown());
        QSignalSpy deleted(w->list.get(), SIGNAL(currentProfileDeleted()));
        w->list->deleteProfile(w->row(1)->getItem());
        QCOMPARE(deleted.count(), 1);
        QVERIFY(w->form.unitSettingsDisplay->isVisible());
        w->list->deleteProfile(w->row(0)->getItem());  // the list is empty now
        QVERIFY(w->form.unitSettingsDisplay->isVisible());
        QVERIFY(w->form.saveChangesButton->isVisible());
    }

    // Unsaved marks: one "*" per text on the first change; Save keeps them until the write
    // has succeeded; a failed write keeps marks and backup.
    void unsavedMarksFollowTheWrite_data() {
        QTest::addColumn<bool>("written");
        QTest::newRow("write succeeds") << true;
        QTest::newRow("write fails") << false;
    }
    void unsavedMarksFollowTheWrite() {
        QFETCH(bool, written);
        readDevice(4);
        w->press(w->form.viewDeviceSettings);
        QVERIFY(w->form.saveChangesButton->isEnabled());
        const QString title = w->form.unitSettingsTitle->text();
        const QString save = w->form.saveChangesButton->text();
        const QString view = w->form.viewDeviceSettings->text();
        globalMember(w->generator, "brightness")->setValue(7.0);
        globalMember(w->generator, "screensaver_delay_m")->setValue(10.0);
        QCOMPARE(w->form.unitSettingsTitle->text(), title + "*");
        QCOMPARE(w->form.saveChangesButton->text(), save + "*");
        QCOMPARE(w->form.viewDeviceSettings->text(), view + "*");
        QVERIFY(!w->pane->isSaved());
        shoot(w->window.get(), "pane-device-unsaved");

        QSignalSpy saving(w->pane.get(), SIGNAL(saveUnitSettings()));
        w->press(w->form.saveChangesButton);
        QCOMPARE(saving.count(), 1);
        QVERIFY(w->pane->isWriteOutstanding());
        QCOMPARE(w->form.unitSettingsTitle->text(), title + "*");  // not yet
        QCOMPARE(backupValue(*w->pane, "brightness"), QStringLiteral("4"));

        w->pane->unitSettingsWritten(written);
        QVERIFY(!w->pane->isWriteOutstanding());
        if (written) {
            QCOMPARE(w->form.unitSettingsTitle->text(), title);
            QCOMPARE(w->form.saveChangesButton->text(), save);
            QCOMPARE(w->form.viewDeviceSettings->text(), view);
            QCOMPARE(backupValue(*w->pane, "brightness"), QStringLiteral("7"));
            QVERIFY(w->pane->isSaved());
        } else {
            QCOMPARE(w->form.unitSettingsTitle->text(), title + "*");
            QCOMPARE(backupValue(*w->pane, "brightness"), QStringLiteral("4"));
            QVERIFY(!w->pane->isSaved());
            // Cancel still goes back to what the device holds.
            w->press(w->form.cancelChangesButton);
            QCOMPARE(globalMember(w->generator, "brightness")->getValueString(),
                     QStringLiteral("4"));
            QCOMPARE(globalMember(w->generator, "screensaver_delay_m")->getValueString(),
                     QStringLiteral("2"));
            QCOMPARE(w->form.unitSettingsTitle->text(), title);
        }
        // An outcome nobody waits for changes nothing.
        globalMember(w->generator, "brightness")->setValue(1.0);
        w->pane->unitSettingsWritten(true);
        QVERIFY(!w->pane->isSaved());
    }

    // A device-settings member whose limit uses another member (the long-press time is at
    // least twice the short-press time, and comes first in the file) at a value that only
    // the device's value of that other member allows: the backup holds it unchanged and
    // Cancel puts it back, from the definitions' defaults. Every such member of every
    // shipped definition file.
    void backupAndCancelKeepDependentValues_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("member");
        for (const QString file :
             {"master.vx", "48V_FSv1.vx", "48V_FSv2.vx", "24V_rev7.vx", "72V_rev7.vx"}) {
            HParser::Generator g;
            QVERIFY(g.loadVXFile(definitionFile(file)));
            int dependent = 0;
            for (HParser::StructSetting* m : g.getGlobalSettings()->getSettings()) {
                if (m->getKind() != HParser::StructSetting::Num) {
                    continue;
                }
                if (!m->getMinimum()->getVariableNames().isEmpty() ||
                    !m->getMaximum()->getVariableNames().isEmpty()) {
                    QTest::addRow("%s %s", qPrintable(file), qPrintable(m->getName()))
                        << file << m->getName();
                    ++dependent;
                }
            }
            QVERIFY2(dependent > 0, qPrintable(file));
        }
    }
    void backupAndCancelKeepDependentValues() {
        QFETCH(QString, file);
        QFETCH(QString, member);
        // The device read: the good read first, then its definitions and values.
        w->pane->saveUnitSettingsBackup(true);
        QVERIFY(w->generator.loadVXFile(definitionFile(file)));
        HParser::StructSettings* live = w->generator.getGlobalSettings();
        for (HParser::StructSetting* m : live->getSettings()) {
            m->markEnabled(true);  // as the import leaves them
        }
        HParser::StructSetting* m = live->getSetting(member);
        QVERIFY(m);
        std::unique_ptr<HParser::StructSettings> defaults(live->cloneDefinition());
        defaults->resetToDefaults();
        const double lowAtDefaults = defaults->getSetting(member)->getMinimum()->evaluate();
        const double highAtDefaults = defaults->getSetting(member)->getMaximum()->evaluate();

        // The inputs of the limits at their own minimum, then at their maximum, until the
        // member may take a value the limits at the defaults would not let it keep.
        double target = 0;
        bool found = false;
        for (const bool atMinimum : {true, false}) {
            for (HParser::Formula* f : {m->getMinimum(), m->getMaximum()}) {
                for (HParser::StructSetting* in : inputsOf(live, f)) {
                    in->setValue(atMinimum ? in->getMinimum()->evaluate()
                                           : in->getMaximum()->evaluate());
                }
            }
            const double low = m->getMinimum()->evaluate();
            const double high = m->getMaximum()->evaluate();
            if (low < lowAtDefaults) {
                target = m->roundToDecimals((low + lowAtDefaults) / 2);
                target = target < lowAtDefaults ? target : low;
                found = true;
                break;
            }
            if (high > highAtDefaults) {
                target = m->roundToDecimals((high + highAtDefaults) / 2);
                target = target > highAtDefaults ? target : high;
                found = true;
                break;
            }
        }
        QVERIFY2(found, "no value outside the limits at the defaults");
        QVERIFY(m->setValue(target));
        if (member == QLatin1String("longpress_time_cs")) {
            // Worked by hand: short press 0.01 s allows 0.02 s and more, its default 0.02 s
            // only 0.04 s and more.
            QCOMPARE(live->getSetting("shortpress_time_cs")->getValueString(), QString("0.01"));
            QCOMPARE(m->getValueString(), QString("0.03"));
        }
        const QStringList device = valueTexts(live->getSettings());

        QCoreApplication::processEvents();  // the backup follows the import
        QCOMPARE(valueTexts(w->pane->getDeviceSettingsBackup()), device);

        // Everything back at the defaults while the view is shown, then Cancel.
        w->press(w->form.viewDeviceSettings);
        QVERIFY(w->pane->isDeviceSettingsShown());
        for (HParser::StructSetting* s : live->getSettings()) {
            s->resetToDefault();
        }
        QVERIFY(m->getValueString() != QString::number(target));
        QVERIFY(!w->pane->isSaved());
        w->press(w->form.cancelChangesButton);
        QCOMPARE(valueTexts(live->getSettings()), device);
        QVERIFY(w->pane->isSaved());
        QCOMPARE(w->form.unitSettingsTitle->text(), QStringLiteral("Device Settings"));
    }

    // Entering the view with unsaved changes shows the save button's mark.
    void unsavedMarkOnEntering() {
        importTwo();
        readDevice(4);
        w->press(w->form.viewDeviceSettings);
        globalMember(w->generator, "brightness")->setValue(8.0);
        w->click(0);
        w->press(w->form.viewDeviceSettings);
        QCOMPARE(w->form.saveChangesButton->text(), QStringLiteral("Save to Vantorel*"));
        w->press(w->form.cancelChangesButton);
        QCOMPARE(w->form.saveChangesButton->text(), QStringLiteral("Save to Vantorel"));
        QCOMPARE(globalMember(w->generator, "brightness")->getValueString(), QStringLiteral("4"));
    }

    // The backup and the view follow the imported device values, not those from before the
    // read: Cancel returns to what the device holds, edits reach the live struct.
    void backupAfterTheImport_data() {
        QTest::addColumn<bool>("importSignal");
        QTest::newRow("import reported") << true;
        QTest::newRow("next turn of the event loop") << false;
    }
    void backupAfterTheImport() {
        QFETCH(bool, importSignal);
        importValue(w->generator, "brightness", 2);  // before the read
        w->press(w->form.viewDeviceSettings);
        HParser::StructSettings* before = w->generator.getGlobalSettings();
        w->pane->saveUnitSettingsBackup(true);
        QVERIFY(w->generator.loadVXFile(definitionFile("48V_FSv2.vx")));
        importValue(w->generator, "brightness", 6);
        QVERIFY(w->generator.getGlobalSettings() != before);
        if (importSignal) {
            w->pane->unitSettingsImported(true);
        } else {
            QCoreApplication::processEvents();
        }
        QCOMPARE(backupValue(*w->pane, "brightness"), QStringLiteral("6"));
        QCOMPARE(w->pane->getDisplayedSettings(), w->generator.getGlobalSettings());
        QVERIFY(w->pane->isDeviceSettingsEditable());
        QVERIFY(w->form.saveChangesButton->isEnabled());
        // A change marks the view unsaved; Cancel returns to the device's value.
        globalMember(w->generator, "brightness")->setValue(9.0);
        QVERIFY(!w->pane->isSaved());
        w->press(w->form.cancelChangesButton);
        QCOMPARE(globalMember(w->generator, "brightness")->getValueString(), QStringLiteral("6"));
        QVERIFY(w->pane->isSaved());
        QCOMPARE(before->getSetting("brightness")->getValueString(), QStringLiteral("2"));
    }

    // A failed read: backup at once, nothing editable.
    void failedRead() {
        w->press(w->form.viewDeviceSettings);
        w->pane->saveUnitSettingsBackup(false);
        QVERIFY(!w->pane->isDeviceSettingsEditable());
        QVERIFY(!w->form.saveChangesButton->isEnabled());
        globalMember(w->generator, "brightness")->setValue(3.0);
        QVERIFY(w->pane->isSaved());  // no mark without a device
    }

    // Leaving the device: nothing is editable any more and the view follows the reloaded
    // master definitions.
    void disconnecting() {
        readDevice(4);
        w->press(w->form.viewDeviceSettings);
        QVERIFY(w->form.saveChangesButton->isEnabled());
        QVERIFY(w->generator.loadVXFile(definitionFile("master.vx")));
        w->pane->disconnectSettingsChanges();
        QVERIFY(!w->pane->isDeviceSettingsEditable());
        QVERIFY(!w->form.saveChangesButton->isEnabled());
        QCOMPARE(w->pane->getDisplayedSettings(), w->generator.getGlobalSettings());
        globalMember(w->generator, "brightness")->setValue(3.0);
        QVERIFY(w->pane->isSaved());
        shoot(w->window.get(), "pane-device-disconnected");
    }
};

VANTOREL_TEST_MAIN(SettingsPaneTest)
#include "tst_settingspane.moc"
