// The setting widgets driven as a user drives them: typed text, Return, focus changes, clicks,
// spin box and slider actions; checked against the bound setting, the shown text, the enabled
// state and the signals.
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/settingcheckboxextended.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslider.h"
#include "profile_editor/settingslineedit.h"
#include "tests/editor/editortesthelpers.h"
#include "tests/support/testmain.h"

using HParser::StructSetting;
using HParser::StructSettings;
using VxTest::makeStruct;
using VxTest::numLine;

namespace {

// One num member "v" with the given limits, decimals and default (advanced members are
// enabled so that they take values).
std::unique_ptr<StructSettings> oneNumber(const QString& min, const QString& max,
                                          const QString& decimals, const QString& def,
                                          const QString& scale = QStringLiteral("0.001")) {
    std::unique_ptr<StructSettings> s(makeStruct({numLine(
        QStringLiteral("unsigned int"), QStringLiteral("v"), min, max, scale, decimals, def)}));
    return s;
}

// A shown window holding a field and a second widget to move the focus to.
struct FocusHost {
    // Declared before other so that it is destroyed after it: other becomes a child of window
    // through the layout, is destroyed first and leaves window's child list, and window never
    // deletes it a second time. In the reverse order window would delete other and then other's
    // own destructor would run again.
    QWidget window;
    QLineEdit other;
    // The layout reparents field into window, so window deletes it; tests therefore create the
    // field with new and never delete it. The window is shown and made active because focus only
    // reaches widgets of a visible, active window, and focus() would report false otherwise.
    explicit FocusHost(QWidget* field) {
        auto* box = new QVBoxLayout(&window);
        box->addWidget(field);
        box->addWidget(&other);
        window.show();
        QApplication::setActiveWindow(&window);
    }
    // processEvents delivers the focus-in and focus-out events before hasFocus is read, so a field
    // losing focus has already finished its editing when this returns. The caller checks the
    // result with QVERIFY.
    bool focus(QWidget* w) {
        w->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        return w->hasFocus();
    }
};

// Finishes typing in a field either with Return or by moving the focus away.
void finishEditing(FocusHost& host, QLineEdit* field, const QString& how) {
    // Any text other than "return" moves the focus to host.other, so the data rows name the other
    // way "focus out".
    if (how == QLatin1String("return")) {
        QTest::keyClick(field, Qt::Key_Return);
    } else {
        // QVERIFY inside a void helper only returns from the helper; the failure is still
        // recorded, but the calling test keeps running.
        QVERIFY(host.focus(&host.other));
    }
}

// Clears the field with select-all and Backspace key events instead of setText, so the line edit
// sees the change as typed input. With an empty text the field is left empty, which the "emptied"
// row relies on.
void typeInto(FocusHost& host, QLineEdit* field, const QString& text) {
    QVERIFY(host.focus(field));
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// Sets the process-wide default locale for one scope and puts the previous one back in the
// destructor. The old locale is restored even when a QCOMPARE returns from the test early, so
// later tests run under the normal locale.
class LocaleGuard {
public:
    // saved is initialised from QLocale() before setDefault runs, so it holds the default that was
    // in force before the guard.
    explicit LocaleGuard(const QLocale& l) : saved(QLocale()) { QLocale::setDefault(l); }
    ~LocaleGuard() { QLocale::setDefault(saved); }

private:
    QLocale saved;
};

}  // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table that QFETCH
// reads in the slot of the same name, which then runs once per row.
class TestSettingWidgets : public QObject {
    Q_OBJECT
private slots:
    // Registers the compiled resource file once, before any test, so the
    // ":/new/images/vantorel.png" path used by the picture test can be loaded.
    void initTestCase() { Q_INIT_RESOURCE(vantorel_images); }

    void lineEditShowsValuePaddedToDecimals_data();
    void lineEditShowsValuePaddedToDecimals();
    void lineEditWritesTypedNumberBack_data();
    void lineEditWritesTypedNumberBack();
    void lineEditRefillsUntakableNumberText_data();
    void lineEditRefillsUntakableNumberText();
    void lineEditNumbersIgnoreDecimalCommaLocale();
    void lineEditStringIsCutToArrayLength();
    void lineEditFollowsSettingAndEnableView();
    void bindingAgainConnectsOnce();

    void checkBoxWritesClicksAndFollowsSetting();

    void sliderRangesAndTicks_data();
    void sliderRangesAndTicks();
    void sliderKeepsEveryTypedValue_data();
    void sliderKeepsEveryTypedValue();
    void sliderAndSpinBoxActionsMoveSetting();
    void sliderOneChangeOneStepAfterManyPreviewSwitches();
    void sliderSpinBoxUsesPointUnderDecimalCommaLocale();
    void brightnessPreviewOpacity_data();
    void brightnessPreviewOpacity();

    void extendedCheckBoxLayoutAndSignal();
    void extendedCheckBoxPictureTurnsWithValue_data();
    void extendedCheckBoxPictureTurnsWithValue();
};

// --- SettingsLineEdit ------------------------------------------------------------------------

void TestSettingWidgets::lineEditShowsValuePaddedToDecimals_data() {
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    // Every value is shown with exactly the given number of decimals: with 2 decimals "14" becomes
    // "14.00" and "14.5" becomes "14.50".
    QTest::newRow("2 decimals, whole") << "2"
                                       << "14"
                                       << "14.00";
    QTest::newRow("2 decimals, one given") << "2"
                                           << "14.5"
                                           << "14.50";
    QTest::newRow("2 decimals, both given") << "2"
                                            << "1.15"
                                            << "1.15";
    QTest::newRow("0 decimals") << "0"
                                << "3"
                                << "3";
    QTest::newRow("3 decimals, below one") << "3"
                                           << "0.087"
                                           << "0.087";
    // Zero is padded like any other value: 1 decimal gives "0.0".
    QTest::newRow("1 decimal, zero") << "1"
                                     << "0"
                                     << "0.0";
    // The exponent form is padded like any other text.
    QTest::newRow("exponent form") << "5"
                                   << "0.00001"
                                   << "1e-05.00000";
}

void TestSettingWidgets::lineEditShowsValuePaddedToDecimals() {
    QFETCH(QString, decimals);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    // The limits 0 to 100 hold every row's value, so nothing is clamped and only the padding is
    // checked.
    auto s = oneNumber(QStringLiteral("0"), QStringLiteral("100"), decimals, value);
    SettingsLineEdit field(true);
    field.setSetting(s->getSetting(QStringLiteral("v")));
    // setSetting alone fills the text; the field is never shown or edited here.
    QCOMPARE(field.text(), shown);
    QCOMPARE(field.objectName(), QStringLiteral("SettingsLineEdit"));
    // A fixed height of 20 is already in place before the widget is shown.
    QCOMPARE(field.height(), 20);
    QCOMPARE(field.styleSheet(),
             QStringLiteral("QLineEdit:enabled{background-color: rgb(238, 238, 238);}"));
}

void TestSettingWidgets::lineEditWritesTypedNumberBack_data() {
    // Each case runs twice, once finished with Return and once by moving the focus, and both ways
    // must give the same value, text and signal count.
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("changes");
    // Limits 0.5 to 63 with 2 decimals; the setting starts at 14.40.
    for (const char* how : {"return", "focus out"}) {
        const QByteArray h(how);
        QTest::newRow(h + ": inside the limits") << how << "29.4"
                                                 << "29.4"
                                                 << "29.40" << 1;
        // 99 lies above the maximum, so the stored value is clamped to 63 and shown with two
        // decimals as "63.00".
        QTest::newRow(h + ": above the maximum") << how << "99"
                                                 << "63"
                                                 << "63.00" << 1;
        // 0.1 lies below the minimum and is raised to 0.5.
        QTest::newRow(h + ": below the minimum") << how << "0.1"
                                                 << "0.5"
                                                 << "0.50" << 1;
        // With 2 decimals, 1.236 is rounded to 1.24 rather than cut to 1.23.
        QTest::newRow(h + ": more decimals") << how << "1.236"
                                             << "1.24"
                                             << "1.24" << 1;
        // 14.4 equals the current value, so nothing is written and valueChanged is never emitted
        // (count 0).
        QTest::newRow(h + ": same value") << how << "14.4"
                                          << "14.4"
                                          << "14.40" << 0;
        // "2e1" is taken as 20, then shown padded as "20.00".
        QTest::newRow(h + ": exponent") << how << "2e1"
                                        << "20"
                                        << "20.00" << 1;
    }
}

void TestSettingWidgets::lineEditWritesTypedNumberBack() {
    QFETCH(QString, how);
    QFETCH(QString, typed);
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(int, changes);
    auto s = oneNumber(QStringLiteral("0.5"), QStringLiteral("63"), QStringLiteral("2"),
                       QStringLiteral("14.4"), QStringLiteral("0.01"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    // Allocated with new because FocusHost's layout hands it to the window, which deletes it.
    auto* field = new SettingsLineEdit(true);
    field->setSetting(v);
    FocusHost host(field);
    // The spy is created after setSetting, so the initial binding is not counted.
    QSignalSpy changed(v, SIGNAL(valueChanged()));
    typeInto(host, field, typed);
    // Typing alone writes nothing back: the text stays exactly as typed until Return or the focus
    // change.
    QCOMPARE(field->text(), typed);
    finishEditing(host, field, how);
    QCOMPARE(v->getValueString(), value);
    QCOMPARE(field->text(), shown);
    // One valueChanged for each real change, none when the value stays the same.
    QCOMPARE(changed.count(), changes);
}

void TestSettingWidgets::lineEditRefillsUntakableNumberText_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("typed");
    // Each row is text the field cannot take as a number: an empty field, a lone minus sign and an
    // exponent with no digits, each finished both ways.
    for (const char* how : {"return", "focus out"}) {
        const QByteArray h(how);
        QTest::newRow(h + ": emptied") << how << "";
        QTest::newRow(h + ": lone sign") << how << "-";
        QTest::newRow(h + ": open exponent") << how << "3e";
    }
}

void TestSettingWidgets::lineEditRefillsUntakableNumberText() {
    QFETCH(QString, how);
    QFETCH(QString, typed);
    // The minimum is -10, so a minus sign lies within the limits and can be typed as the start of
    // a number.
    auto s = oneNumber(QStringLiteral("-10"), QStringLiteral("63"), QStringLiteral("2"),
                       QStringLiteral("14.4"), QStringLiteral("0.01"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    auto* field = new SettingsLineEdit(true);
    field->setSetting(v);
    FocusHost host(field);
    QSignalSpy changed(v, SIGNAL(valueChanged()));
    typeInto(host, field, typed);
    QCOMPARE(field->text(), typed);
    // Confirms the typed text is unfinished, so finishing the edit must not write it to the
    // setting.
    QVERIFY(!field->hasAcceptableInput());
    finishEditing(host, field, how);
    // On finishing, the field refills itself with the setting's value padded to two decimals, the
    // value stays 14.4, and no signal is emitted.
    QCOMPARE(field->text(), QStringLiteral("14.40"));
    QCOMPARE(v->getValueString(), QStringLiteral("14.4"));
    QCOMPARE(changed.count(), 0);
}

void TestSettingWidgets::lineEditNumbersIgnoreDecimalCommaLocale() {
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    // Checks that the German locale really is the default; otherwise a point would be the decimal
    // point anyway and the test would prove nothing.
    QCOMPARE(QLocale().decimalPoint(), QLatin1Char(','));
    auto s = oneNumber(QStringLiteral("0.5"), QStringLiteral("63"), QStringLiteral("2"),
                       QStringLiteral("2"), QStringLiteral("0.01"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    auto* field = new SettingsLineEdit(true);
    field->setSetting(v);
    FocusHost host(field);

    // A point is the decimal point: 14.5 is stored as it is typed.
    typeInto(host, field, QStringLiteral("14.5"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(v->getValueString(), QStringLiteral("14.5"));
    QCOMPARE(field->text(), QStringLiteral("14.50"));

    // A comma typed out of habit becomes the point: never a group separator, never the
    // minimum.
    typeInto(host, field, QStringLiteral("12,25"));
    // The comma is replaced while typing: the text already reads "12.25" before Return.
    QCOMPARE(field->text(), QStringLiteral("12.25"));
    QTest::keyClick(field, Qt::Key_Return);
    QCOMPARE(v->getValueString(), QStringLiteral("12.25"));

    // Group separators of either kind are no part of a number.
    const QValidator* validator = field->validator();
    QVERIFY(validator);
    // A German grouped number, an English grouped number and a space-grouped number are all
    // refused outright, not treated as unfinished.
    for (const char* text : {"1.234,5", "1,234.5", "1 234"}) {
        QString input = QString::fromLatin1(text);
        int pos = 0;
        QCOMPARE(validator->validate(input, pos), QValidator::Invalid);
    }
    QString point = QStringLiteral("14.5");
    int pos = 0;
    // Under the same comma locale a plain point number is Acceptable.
    QCOMPARE(validator->validate(point, pos), QValidator::Acceptable);
}

void TestSettingWidgets::lineEditStringIsCutToArrayLength() {
    std::unique_ptr<StructSettings> s(makeStruct(
        {EditorTest::stringLine(QStringLiteral("title"), 12, QStringLiteral("Lithium"))}));
    StructSetting* title = s->getSetting(QStringLiteral("title"));
    auto* field = new SettingsLineEdit(true);
    field->setSetting(title);
    // maxLength is one less than the array length of 12.
    QCOMPARE(field->maxLength(), 11);
    QCOMPARE(field->text(), QStringLiteral("Lithium"));
    // Strings get no number validator; only their length is limited.
    QVERIFY(!field->validator());
    FocusHost host(field);
    typeInto(host, field, QStringLiteral("Long Name For A Pack"));
    // maxLength stops the typed text after 11 characters: "Long Name F" is "Long", a space,
    // "Name", a space and "F".
    QCOMPARE(field->text(), QStringLiteral("Long Name F"));
    QTest::keyClick(field, Qt::Key_Return);
    // What is stored is the cut text, the same as what is shown.
    QCOMPARE(title->getValueString(), QStringLiteral("Long Name F"));
    QCOMPARE(field->text(), QStringLiteral("Long Name F"));
}

void TestSettingWidgets::lineEditFollowsSettingAndEnableView() {
    auto s = oneNumber(QStringLiteral("0"), QStringLiteral("63"), QStringLiteral("2"),
                       QStringLiteral("1"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    SettingsLineEdit field(true);
    field.setSetting(v);
    QVERIFY(field.isEnabled());
    // A value set in code reaches the field through the setting's signal, without any editing.
    v->setValue(7.25);
    QCOMPARE(field.text(), QStringLiteral("7.25"));
    // A limit applied elsewhere shows at once.
    v->setValue(80.0);
    QCOMPARE(field.text(), QStringLiteral("63.00"));

    // A second member marked "advanced", with limits 0 to 10, 1 decimal and default 4, used to
    // check that the field follows the setting's enabled state.
    std::unique_ptr<StructSettings> adv(makeStruct(
        {numLine(QStringLiteral("unsigned int"), QStringLiteral("a"), QStringLiteral("0"),
                 QStringLiteral("10"), QStringLiteral("0.01"), QStringLiteral("1"),
                 QStringLiteral("4"), QStringLiteral("0"), QStringLiteral("advanced"))}));
    StructSetting* a = adv->getSetting(QStringLiteral("a"));
    SettingsLineEdit advField(true);
    advField.setSetting(a);
    a->setEnabled(false);
    // Disabling the setting disables the field that is bound to it.
    QVERIFY(!advField.isEnabled());
    a->setEnabled(true);
    QVERIFY(advField.isEnabled());
    a->setValue(6.0);
    // With 1 decimal, 6 is shown as "6.0".
    QCOMPARE(advField.text(), QStringLiteral("6.0"));
    // Disabling puts the default back, and the field shows it.
    a->setEnabled(false);
    // The default 4 is shown with the member's single decimal.
    QCOMPARE(advField.text(), QStringLiteral("4.0"));
}

namespace {
// Exposes how many connections a setting's signals have.
class ReceiverCount : public StructSetting {
public:
    using StructSetting::StructSetting;
    // receivers() is a protected QObject member, so this subclass exposes it; it counts every
    // connection made to the given signal, which has to be named with the SIGNAL macro.
    int valueChangedReceivers() const { return receivers(SIGNAL(valueChanged())); }
    int enableViewReceivers() const { return receivers(SIGNAL(enableView(bool))); }
};
}  // namespace

void TestSettingWidgets::bindingAgainConnectsOnce() {
    // Line edit: binding the same setting many times leaves one connection per signal.
    ReceiverCount text(EditorTest::stringLine(QStringLiteral("title"), 12, QStringLiteral("x")));
    SettingsLineEdit field(true);
    for (int i = 0; i < 25; ++i) {
        field.setSetting(&text);
    }
    // Exactly one connection per signal after 25 bindings: each repeated setSetting must leave the
    // count at one, not add to it.
    QCOMPARE(text.valueChangedReceivers(), 1);
    QCOMPARE(text.enableViewReceivers(), 1);
    // Binding another setting lets go of the first.
    ReceiverCount other(EditorTest::stringLine(QStringLiteral("other"), 12, QStringLiteral("y")));
    field.setSetting(&other);
    // After rebinding, the first setting has no receiver left, so its changes can no longer reach
    // this field.
    QCOMPARE(text.valueChangedReceivers(), 0);
    QCOMPARE(other.valueChangedReceivers(), 1);

    // Check box: after many bindings one change gives one refresh signal.
    std::unique_ptr<StructSettings> s(makeStruct({EditorTest::boolLine(QStringLiteral("b"))}));
    StructSetting* b = s->getSetting(QStringLiteral("b"));
    SettingsCheckBox box;
    for (int i = 0; i < 25; ++i) {
        box.setSetting(b);
    }
    // The spy starts after all 25 bindings, so only the change below is counted.
    QSignalSpy refreshed(&box, SIGNAL(settingChangedSig()));
    b->setValue(true);
    // One refresh signal for one change, however many times the box was bound.
    QCOMPARE(refreshed.count(), 1);
    QVERIFY(box.isChecked());
}

// --- SettingsCheckBox ------------------------------------------------------------------------

void TestSettingWidgets::checkBoxWritesClicksAndFollowsSetting() {
    // Two members: "b" with the value "1", so the box starts checked, and "adv", marked
    // "advanced", used for the enabled state.
    std::unique_ptr<StructSettings> s(
        makeStruct({EditorTest::boolLine(QStringLiteral("b"), QStringLiteral("1")),
                    EditorTest::boolLine(QStringLiteral("adv"), QStringLiteral("0"),
                                         QStringLiteral("1"), QStringLiteral("advanced"))}));
    StructSetting* b = s->getSetting(QStringLiteral("b"));
    SettingsCheckBox box;
    // The object name is set by the constructor, before any setting is bound.
    QCOMPARE(box.objectName(), QStringLiteral("SettingsCheckBox"));
    box.setSetting(b);
    QVERIFY(box.isChecked());
    // The box must be visible for the mouse click below to be delivered.
    box.show();

    QSignalSpy refreshed(&box, SIGNAL(settingChangedSig()));
    // A user's click unchecks the box, writes "false" to the setting and emits one refresh.
    QTest::mouseClick(&box, Qt::LeftButton);
    QVERIFY(!box.isChecked());
    QCOMPARE(b->getValueString(), QStringLiteral("false"));
    QCOMPARE(refreshed.count(), 1);

    // Checking the box from code is no user's click: the setting keeps its value.
    box.setChecked(true);
    QCOMPARE(b->getValueString(), QStringLiteral("false"));

    // A change made elsewhere moves the box.
    b->setValue(true);
    QVERIFY(box.isChecked());
    b->setValue(false);
    QVERIFY(!box.isChecked());
    // Three refreshes: the click, then the two setValue calls; the setChecked from code added
    // none.
    QCOMPARE(refreshed.count(), 3);

    // The space key toggles the box as a click does, so the unchecked box writes "true".
    QTest::keyClick(&box, Qt::Key_Space);
    QCOMPARE(b->getValueString(), QStringLiteral("true"));

    SettingsCheckBox advBox;
    StructSetting* adv = s->getSetting(QStringLiteral("adv"));
    advBox.setSetting(adv);
    adv->setEnabled(false);
    // The box follows the enabled state of the advanced setting.
    QVERIFY(!advBox.isEnabled());
    adv->setEnabled(true);
    QVERIFY(advBox.isEnabled());
}

// --- SettingSlider ---------------------------------------------------------------------------

void TestSettingWidgets::sliderRangesAndTicks_data() {
    // The slider works in whole steps of the last decimal: its limits and position are the
    // setting's limits and default times ten to the power of decimals, and the spin box steps by
    // ten to the minus decimals.
    QTest::addColumn<QString>("min");
    QTest::addColumn<QString>("max");
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("def");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    QTest::addColumn<int>("ticks");
    QTest::addColumn<int>("position");
    QTest::addColumn<double>("step");
    QTest::newRow("0 to 9") << "0"
                            << "9"
                            << "0"
                            << "5" << 0 << 9 << 1 << 5 << 1.0;
    QTest::newRow("0 to 240") << "0"
                              << "240"
                              << "0"
                              << "2" << 0 << 240 << 24 << 2 << 1.0;
    // The default scale 0.001 is passed for every row, yet with 1 decimal 0.8 to 10 becomes 8 to
    // 100, the default 2 sits at 20, and the spin box steps by 0.1: positions follow decimals, not
    // the scale.
    QTest::newRow("0.8 to 10, 1 decimal") << "0.8"
                                          << "10"
                                          << "1"
                                          << "2" << 8 << 100 << 9 << 20 << 0.1;
    // 0.04 to 2 with 2 decimals gives 4 to 200, the default 0.8 gives 80, and a step of 0.01.
    QTest::newRow("0.04 to 2, 2 decimals") << "0.04"
                                           << "2"
                                           << "2"
                                           << "0.8" << 4 << 200 << 19 << 80 << 0.01;
    QTest::newRow("0 to 0.999, 3 decimals") << "0"
                                            << "0.999"
                                            << "3"
                                            << "0.087" << 0 << 999 << 100 << 87 << 0.001;
    // Limits whose product with 100 falls just short of a whole number still land on it.
    QTest::newRow("0.29 to 1.15") << "0.29"
                                  << "1.15"
                                  << "2"
                                  << "0.57" << 29 << 115 << 8 << 57 << 0.01;
    // A negative minimum scales the same way: -0.5 with 3 decimals gives -500.
    QTest::newRow("below zero") << "-0.5"
                                << "0.5"
                                << "3"
                                << "0" << -500 << 500 << 100 << 0 << 0.001;
}

void TestSettingWidgets::sliderRangesAndTicks() {
    QFETCH(QString, min);
    QFETCH(QString, max);
    QFETCH(QString, decimals);
    QFETCH(QString, def);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    QFETCH(int, ticks);
    QFETCH(int, position);
    QFETCH(double, step);
    auto s = oneNumber(min, max, decimals, def);
    // An empty second argument leaves the title without a tooltip, as checked below.
    SettingSlider w(s->getSetting(QStringLiteral("v")), QString());
    // The grid puts the title at row 0, column 0, and on row 1 the spin box in column 0, the unit
    // label in column 1 and the slider in column 2.
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    QVERIFY(grid);
    auto* slider = qobject_cast<QSlider*>(grid->itemAtPosition(1, 2)->widget());
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    auto* unit = qobject_cast<QLabel*>(grid->itemAtPosition(1, 1)->widget());
    auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    QVERIFY(slider && spin && unit && title);
    QCOMPARE(slider->orientation(), Qt::Horizontal);
    QCOMPARE(slider->minimum(), lowest);
    QCOMPARE(slider->maximum(), highest);
    QCOMPARE(slider->tickInterval(), ticks);
    QCOMPARE(slider->tickPosition(), QSlider::TicksAbove);
    QCOMPARE(slider->value(), position);
    // One slider step is one unit of the last decimal.
    QCOMPARE(slider->singleStep(), 1);
    QCOMPARE(spin->decimals(), decimals.toInt());
    QCOMPARE(spin->minimum(), min.toDouble());
    QCOMPARE(spin->maximum(), max.toDouble());
    QCOMPARE(spin->value(), def.toDouble());
    QCOMPARE(spin->singleStep(), step);
    // Without keyboard tracking the spin box reports a new value only on Return or losing focus,
    // not after every key typed.
    QVERIFY(!spin->keyboardTracking());
    // 60 pixels, or more when the longest value needs it.
    QVERIFY(spin->width() >= 60);
    QVERIFY(spin->width() >= spin->sizeHint().width());
    QCOMPARE(unit->width(), 50);
    QCOMPARE(title->text(), QStringLiteral("<b>v shown:</b>"));
    QVERIFY(title->toolTip().isEmpty());
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(title), &row, &column, &rowSpan, &columnSpan);
    // The title spans all three columns of the control row.
    QCOMPARE(columnSpan, 3);
    QVERIFY(slider->styleSheet().contains(QStringLiteral("QSlider::handle:horizontal:disabled")));
}

void TestSettingWidgets::sliderKeepsEveryTypedValue_data() {
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("position");
    // Each of these times its power of ten is just below a whole number in binary floating
    // point (1.15 x 100 = 114.999...).
    QTest::newRow("1.15") << "2"
                          << "1.15" << 115;
    QTest::newRow("0.29") << "2"
                          << "0.29" << 29;
    QTest::newRow("0.57") << "2"
                          << "0.57" << 57;
    QTest::newRow("0.58") << "2"
                          << "0.58" << 58;
    QTest::newRow("1.13") << "2"
                          << "1.13" << 113;
    QTest::newRow("2.01") << "2"
                          << "2.01" << 201;
    // 0.07 x 100 lies just above 7 rather than below, and must not move to 8 either.
    QTest::newRow("0.07, just above") << "2"
                                      << "0.07" << 7;
    // With 3 decimals 1.005 becomes position 1005.
    QTest::newRow("1.005") << "3"
                           << "1.005" << 1005;
    QTest::newRow("0.087") << "3"
                           << "0.087" << 87;
    QTest::newRow("4.35") << "2"
                          << "4.35" << 435;
}

void TestSettingWidgets::sliderKeepsEveryTypedValue() {
    QFETCH(QString, decimals);
    QFETCH(QString, typed);
    QFETCH(int, position);
    // Limits 0 to 5 hold every row; the default 3 differs from each typed value, so each entry is
    // a real change.
    auto s = oneNumber(QStringLiteral("0"), QStringLiteral("5"), decimals, QStringLiteral("3"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    auto* w = new SettingSlider(v, QString());
    auto* grid = qobject_cast<QGridLayout*>(w->layout());
    auto* slider = qobject_cast<QSlider*>(grid->itemAtPosition(1, 2)->widget());
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    FocusHost host(w);
    QVERIFY(host.focus(spin));
    // selectAll makes the typed keys replace the whole current text.
    spin->selectAll();
    QTest::keyClicks(spin, typed);
    // Return commits the text, since keyboard tracking is off.
    QTest::keyClick(spin, Qt::Key_Return);
    // The stored text is exactly what was typed, with no floating-point remainder such as 1.14999.
    QCOMPARE(v->getValueString(), typed);
    QCOMPARE(spin->value(), typed.toDouble());
    QCOMPARE(slider->value(), position);

    // Away by one step and back again with the slider: the value is the same as typed.
    slider->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // One step up moves the position by one, without drifting by one on the rounding.
    QCOMPARE(slider->value(), position + 1);
    slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    QCOMPARE(slider->value(), position);
    QCOMPARE(v->getValueString(), typed);
    QCOMPARE(spin->value(), typed.toDouble());

    // Set from elsewhere, the same value takes the same place.
    v->setValue(0.0);
    // The move to 0 just before makes this a real change, so the slider and spin box are set from
    // the setting's signal rather than left where they already were.
    v->setValue(typed.toDouble());
    QCOMPARE(slider->value(), position);
    QCOMPARE(spin->value(), typed.toDouble());
}

void TestSettingWidgets::sliderAndSpinBoxActionsMoveSetting() {
    auto s = oneNumber(QStringLiteral("0"), QStringLiteral("0.999"), QStringLiteral("3"),
                       QStringLiteral("0.087"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    // The second argument appears as the title's tooltip, wrapped in FONT tags.
    auto* w = new SettingSlider(v, QStringLiteral("Lead resistance"));
    auto* grid = qobject_cast<QGridLayout*>(w->layout());
    auto* slider = qobject_cast<QSlider*>(grid->itemAtPosition(1, 2)->widget());
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    QCOMPARE(title->toolTip(), QStringLiteral("<FONT>Lead resistance</FONT>"));
    FocusHost host(w);

    slider->triggerAction(QAbstractSlider::SliderPageStepAdd);  // page step 10
    // From 0.087, ten positions of 0.001 give 0.097, and the spin box follows.
    QCOMPARE(v->getValueString(), QStringLiteral("0.097"));
    QCOMPARE(spin->value(), 0.097);
    // The maximum position 999 is stored as "0.999".
    slider->triggerAction(QAbstractSlider::SliderToMaximum);
    QCOMPARE(v->getValueString(), QStringLiteral("0.999"));

    QVERIFY(host.focus(spin));
    // One Down key on the spin box takes one step of 0.001 to 0.998, and the slider follows to
    // 998.
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(v->getValueString(), QStringLiteral("0.998"));
    QCOMPARE(slider->value(), 998);
    // Three steps down from 0.998 give 0.995, position 995.
    spin->stepBy(-3);
    QCOMPARE(v->getValueString(), QStringLiteral("0.995"));
    QCOMPARE(slider->value(), 995);

    // The setting's own limits win over what the spin box offers: its minimum formula may
    // lie above the spin box's minimum, which was taken once at construction.
    std::unique_ptr<StructSettings> pair(makeStruct(
        {numLine(QStringLiteral("unsigned int"), QStringLiteral("longpress"),
                 QStringLiteral("shortpress*2"), QStringLiteral("2"), QStringLiteral("0.01"),
                 QStringLiteral("2"), QStringLiteral("0.8"), QStringLiteral("0")),
         numLine(QStringLiteral("unsigned int"), QStringLiteral("shortpress"),
                 QStringLiteral("0.01"), QStringLiteral("0.5"), QStringLiteral("0.01"),
                 QStringLiteral("2"), QStringLiteral("0.02"), QStringLiteral("1"))}));
    StructSetting* longpress = pair->getSetting(QStringLiteral("longpress"));
    auto* lw = new SettingSlider(longpress, QString());
    auto* lgrid = qobject_cast<QGridLayout*>(lw->layout());
    auto* lslider = qobject_cast<QSlider*>(lgrid->itemAtPosition(1, 2)->widget());
    auto* lspin = qobject_cast<QDoubleSpinBox*>(lgrid->itemAtPosition(1, 0)->widget());
    // The slider's minimum was fixed at construction from shortpress's default: 0.02 x 2 = 0.04,
    // position 4.
    QCOMPARE(lslider->minimum(), 4);
    // Raises longpress's minimum to 0.3 x 2 = 0.6 after the slider was built, so its minimum of 4
    // is now out of date.
    pair->getSetting(QStringLiteral("shortpress"))->setValue(0.3);
    // The slider asks for 0.04, the setting clamps it to 0.6, and the spin box and slider are both
    // moved to the clamped value, 0.6 and position 60.
    lslider->triggerAction(QAbstractSlider::SliderToMinimum);
    QCOMPARE(longpress->getValueString(), QStringLiteral("0.6"));
    QCOMPARE(lspin->value(), 0.6);
    QCOMPARE(lslider->value(), 60);
    // lw was never put in a window, so the test owns it and deletes it here.
    delete lw;

    // Only the spin box and slider are disabled; the title and the unit label stay enabled.
    w->setControlsEnabled(false);
    QVERIFY(!slider->isEnabled());
    QVERIFY(!spin->isEnabled());
    QVERIFY(title->isEnabled());
    QVERIFY(grid->itemAtPosition(1, 1)->widget()->isEnabled());
    w->setControlsEnabled(true);
    QVERIFY(slider->isEnabled() && spin->isEnabled());
}

void TestSettingWidgets::sliderOneChangeOneStepAfterManyPreviewSwitches() {
    // An unsigned char brightness with limits 0 to 9, scale 1, no decimals and default 5.
    std::unique_ptr<StructSettings> s(makeStruct({numLine(
        QStringLiteral("unsigned char"), QStringLiteral("brightness"), QStringLiteral("0"),
        QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("5"))}));
    StructSetting* b = s->getSetting(QStringLiteral("brightness"));
    SettingSlider w(b, QString());
    // Turning the brightness preview on 20 times must not multiply the connections.
    for (int i = 0; i < 20; ++i) {
        w.enableBrightnessPreview();
    }
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    QSignalSpy positions(&w, SIGNAL(intValue(int)));
    QSignalSpy spinValues(spin, SIGNAL(valueChanged(double)));
    QSignalSpy settingChanges(b, SIGNAL(valueChanged()));
    // One change from 5 to 7 gives exactly one setting signal, one spin box change and one
    // intValue carrying 7; repeated connections would have made each count 20 or more.
    b->setValue(7.0);
    QCOMPARE(settingChanges.count(), 1);
    QCOMPARE(spinValues.count(), 1);
    QCOMPARE(positions.count(), 1);
    QCOMPARE(positions.first().first().toInt(), 7);
}

void TestSettingWidgets::sliderSpinBoxUsesPointUnderDecimalCommaLocale() {
    LocaleGuard german(QLocale(QLocale::German, QLocale::Germany));
    auto s = oneNumber(QStringLiteral("0.04"), QStringLiteral("2"), QStringLiteral("2"),
                       QStringLiteral("0.8"));
    StructSetting* v = s->getSetting(QStringLiteral("v"));
    auto* w = new SettingSlider(v, QString());
    auto* grid = qobject_cast<QGridLayout*>(w->layout());
    auto* spin = qobject_cast<QDoubleSpinBox*>(grid->itemAtPosition(1, 0)->widget());
    // The spin box shows a point, not a comma, although the default locale is German.
    QCOMPARE(spin->text(), QStringLiteral("0.80"));
    FocusHost host(w);
    QVERIFY(host.focus(spin));
    spin->selectAll();
    // A value typed with a point is taken under the comma locale and stored as "1.15".
    QTest::keyClicks(spin, QStringLiteral("1.15"));
    QTest::keyClick(spin, Qt::Key_Return);
    QCOMPARE(v->getValueString(), QStringLiteral("1.15"));
}

void TestSettingWidgets::brightnessPreviewOpacity_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("opacity");
    // All three rows agree with 175 plus 8 per position: 0 gives 175, 5 gives 215 and 9 gives 247.
    QTest::newRow("dimmest") << 0 << 175;
    QTest::newRow("middle") << 5 << 215;
    QTest::newRow("brightest") << 9 << 247;
}

void TestSettingWidgets::brightnessPreviewOpacity() {
    QFETCH(int, position);
    QFETCH(int, opacity);
    std::unique_ptr<StructSettings> s(makeStruct({numLine(
        QStringLiteral("unsigned char"), QStringLiteral("brightness"), QStringLiteral("0"),
        QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("0"), QStringLiteral("1"))}));
    StructSetting* b = s->getSetting(QStringLiteral("brightness"));
    SettingSlider w(b, QString());
    // With the preview on, the title spans two columns instead of three, is centred, and its text
    // colour's alpha follows the brightness.
    w.enableBrightnessPreview();
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    auto* slider = qobject_cast<QSlider*>(grid->itemAtPosition(1, 2)->widget());
    auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(title), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(columnSpan, 2);
    QCOMPARE(title->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    // The starting brightness 1 gives the alpha 183, which is 175 + 8 in line with the data rows.
    QVERIFY(title->styleSheet().contains(QStringLiteral("rgba(255, 240, 0, 183)")));
    // Press, move and release as a user's drag would, so the position is committed as the value
    // when the slider is let go.
    slider->setSliderDown(true);
    slider->setSliderPosition(position);
    slider->setSliderDown(false);
    // With no decimals the stored value is the position itself.
    QCOMPARE(b->getValueString(), QString::number(position));
    QCOMPARE(title->styleSheet(),
             QStringLiteral("QLabel {color: rgba(255, 240, 0, %1);background-color:rgb(0, 0, 0);"
                            "border-radius: 10px;padding: 5px;}")
                 .arg(opacity));
}

// --- SettingCheckboxExtended -----------------------------------------------------------------

void TestSettingWidgets::extendedCheckBoxLayoutAndSignal() {
    std::unique_ptr<StructSettings> s(makeStruct({EditorTest::boolLine(QStringLiteral("flip"))}));
    StructSetting* flip = s->getSetting(QStringLiteral("flip"));
    SettingCheckboxExtended w(flip);
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    QVERIFY(grid);
    // The title sits at row 0 spanning four columns; row 1 holds the box in column 0 and a spacer
    // in column 3, and column 2 stays empty until a picture is set.
    auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 0)->widget());
    auto* box = qobject_cast<SettingsCheckBox*>(grid->itemAtPosition(1, 0)->widget());
    QVERIFY(title && box);
    QCOMPARE(title->text(), QStringLiteral("<b>flip shown?</b>"));
    int row, column, rowSpan, columnSpan;
    grid->getItemPosition(grid->indexOf(title), &row, &column, &rowSpan, &columnSpan);
    QCOMPARE(columnSpan, 4);
    QVERIFY(grid->itemAtPosition(1, 3)->spacerItem());
    QVERIFY(!grid->itemAtPosition(1, 2));

    // An empty tooltip is still wrapped in FONT tags.
    w.setTitleToolTip(QString());
    QCOMPARE(title->toolTip(), QStringLiteral("<FONT></FONT>"));
    w.setTitleToolTip(QStringLiteral("Upside down"));
    QCOMPARE(title->toolTip(), QStringLiteral("<FONT>Upside down</FONT>"));

    // The widget must be visible for the mouse click to reach the box.
    w.show();
    QSignalSpy changed(&w, SIGNAL(settingChanged()));
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(flip->getValueString(), QStringLiteral("true"));
    // A click writes "true" and emits settingChanged once.
    QCOMPARE(changed.count(), 1);
    flip->setValue(false);
    QVERIFY(!box->isChecked());
    // A change made elsewhere moves the box and emits settingChanged again, giving two in all.
    QCOMPARE(changed.count(), 2);

    w.setCheckBoxEnabled(false);
    QVERIFY(!box->isEnabled());
    // Only the box is disabled; the title stays enabled.
    QVERIFY(title->isEnabled());
}

void TestSettingWidgets::extendedCheckBoxPictureTurnsWithValue_data() {
    QTest::addColumn<QString>("def");
    QTest::newRow("starts upright") << "0";
    QTest::newRow("starts turned") << "1";
}

void TestSettingWidgets::extendedCheckBoxPictureTurnsWithValue() {
    QFETCH(QString, def);
    std::unique_ptr<StructSettings> s(
        makeStruct({EditorTest::boolLine(QStringLiteral("flip_display"), def)}));
    StructSetting* flip = s->getSetting(QStringLiteral("flip_display"));
    SettingCheckboxExtended w(flip);
    // The image comes from the resource registered in initTestCase.
    const QString path = QStringLiteral(":/new/images/vantorel.png");
    // Putting a picture in fills column 2 of row 1, with a 15-pixel spacer in column 1.
    w.setPicture(path);
    auto* grid = qobject_cast<QGridLayout*>(w.layout());
    auto* picture = qobject_cast<QLabel*>(grid->itemAtPosition(1, 2)->widget());
    QVERIFY(picture);
    QVERIFY(grid->itemAtPosition(1, 1)->spacerItem());
    QCOMPARE(grid->itemAtPosition(1, 1)->spacerItem()->sizeHint(), QSize(15, 0));
    QCOMPARE(picture->height(), 33);
    QVERIFY(picture->hasScaledContents());

    // The expected images are built the same way the label scales its picture, to a height of 33,
    // so that the comparisons are pixel for pixel.
    const QImage upright = QPixmap(path).scaledToHeight(33).toImage();
    QVERIFY(!upright.isNull());
    const QImage turned = upright.transformed(QTransform().rotate(180));
    // Guards against a picture that looks the same turned by 180 degrees, which would make every
    // comparison below pass by itself.
    QVERIFY(upright != turned);
    auto shown = [picture] { return picture->pixmap(Qt::ReturnByValue).toImage(); };
    // A value of true shows the picture turned by 180 degrees, false shows it upright.
    QCOMPARE(shown(), def == QLatin1String("1") ? turned : upright);

    // Setting the opposite of the default turns the picture the other way.
    flip->setValue(def != QLatin1String("1"));
    QCOMPARE(shown(), def == QLatin1String("1") ? upright : turned);
    // Resetting to the default brings back the first picture.
    flip->resetToDefault();
    QCOMPARE(shown(), def == QLatin1String("1") ? turned : upright);
}

VANTOREL_TEST_MAIN(TestSettingWidgets)
#include "tst_settingwidgets.moc"
