// The signals and slots of every editor class, in declaration order: other components connect
// to them by signature text, so a renamed or reordered member would only show at run time.
#include <QMetaMethod>
#include <QtTest>

#include "profile_editor/advancedsettingsgrid.h"
#include "profile_editor/basicsettingsgrid.h"
#include "profile_editor/displayunitstats.h"
#include "profile_editor/namesettingsgrid.h"
#include "profile_editor/newprofileedit.h"
#include "profile_editor/profileedit.h"
#include "profile_editor/settingcheckboxextended.h"
#include "profile_editor/settingscheckbox.h"
#include "profile_editor/settingslider.h"
#include "profile_editor/settingslineedit.h"
#include "profile_editor/statssettingsgrid.h"
#include "profile_editor/unitsettingsdisplay.h"
#include "tests/support/testmain.h"

// QTest data columns need a registered metatype, so the meta-object pointer is declared as one
// here.
Q_DECLARE_METATYPE(const QMetaObject*)

class TestEditorSignatures : public QObject {
    Q_OBJECT
private slots:
    void ownSignalsAndSlots_data();
    void ownSignalsAndSlots();
};

// Each row pairs a class's meta-object with its own members in the order the meta-object reports
// them. Every list puts signals before slots and writes parameters as types only.
void TestEditorSignatures::ownSignalsAndSlots_data() {
    QTest::addColumn<const QMetaObject*>("meta");
    QTest::addColumn<QStringList>("members");
    QTest::newRow("SettingsLineEdit")
        << &SettingsLineEdit::staticMetaObject
        << QStringList{"slot on_editingFinished()", "slot updateView()",
                       "slot on_enableView(bool)"};
    QTest::newRow("SettingsCheckBox")
        << &SettingsCheckBox::staticMetaObject
        << QStringList{"signal settingChangedSig()", "slot on_clicked()",
                       "slot on_enableView(bool)", "slot settingChanged()"};
    QTest::newRow("SettingSlider")
        << &SettingSlider::staticMetaObject
        << QStringList{"signal intValue(int)",        "signal doubleValue(double)",
                       "slot spinBoxChanged(double)", "slot sliderChanged(int)",
                       "slot settingChanged()",       "slot brightnessChanged(double)"};
    QTest::newRow("SettingCheckboxExtended")
        << &SettingCheckboxExtended::staticMetaObject
        << QStringList{"signal settingChanged()", "slot screenFlipped()"};
    QTest::newRow("NameSettingsGrid")
        << &NameSettingsGrid::staticMetaObject << QStringList{"slot editSettings(bool)"};
    QTest::newRow("BasicSettingsGrid")
        << &BasicSettingsGrid::staticMetaObject << QStringList{"slot editSettings(bool)"};
    QTest::newRow("AdvancedSettingsGrid")
        << &AdvancedSettingsGrid::staticMetaObject
        << QStringList{"slot editSettings(bool)", "slot setAdvancedMode(bool)"};
    // An empty list pins the class to having no own signals or slots, so adding any fails this
    // row.
    QTest::newRow("StatsSettingsGrid") << &StatsSettingsGrid::staticMetaObject << QStringList{};
    QTest::newRow("ProfileEdit") << &ProfileEdit::staticMetaObject
                                 << QStringList{"signal editAdvancedSignal(bool)",
                                                "signal enableEditingSignal(bool)",
                                                "slot editAdvancedSlot()",
                                                "slot enableEditingSlot(bool)"};
    QTest::newRow("NewProfileEdit")
        << &NewProfileEdit::staticMetaObject
        << QStringList{"signal editAdvancedSignal(bool)", "slot editAdvancedSlot(bool)"};
    QTest::newRow("UnitSettingsDisplay")
        << &UnitSettingsDisplay::staticMetaObject
        << QStringList{"signal settingChanged()", "slot on_resetDefaultsClicked()",
                       "slot on_saveInProgramClicked()", "slot settingChangedSlot()"};
    QTest::newRow("DisplayUnitStats")
        << &DisplayUnitStats::staticMetaObject << QStringList{"slot on_OKButtonClicked()"};
}

void TestEditorSignatures::ownSignalsAndSlots() {
    QFETCH(const QMetaObject*, meta);
    QFETCH(QStringList, members);
    QStringList own;
    // Starting at methodOffset skips inherited members, such as QObject's destroyed() and
    // deleteLater(), so only the class's own are listed.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        // Any member that is not a signal is labelled "slot".
        const char* kind = m.methodType() == QMetaMethod::Signal ? "signal " : "slot ";
        // methodSignature gives the normalized name and parameter types without parameter names,
        // for example "on_enableView(bool)".
        own << QString::fromLatin1(kind) + QString::fromLatin1(m.methodSignature());
    }
    // Lists compare element by element, so a reordered member fails just like a renamed, added or
    // removed one.
    QCOMPARE(own, members);
}

VANTOREL_TEST_MAIN(TestEditorSignatures)
#include "tst_editorsignatures.moc"
