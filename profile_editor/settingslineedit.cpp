#include "profile_editor/settingslineedit.h"

#include <QDoubleValidator>
#include <QLocale>
#include <QStringList>
#include <limits>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"
#include "profile_editor/editorsupport.h"

namespace {

// The number format of every field: "." as the decimal point and no group separators, the
// format QString::toDouble() reads, whatever the system's language.
QLocale fieldNumberLocale() {
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return c;
}

// Accepts any number in the field format. Text it cannot take (an emptied field, a lone sign
// or exponent) is replaced, when editing ends, by the bound setting's own value, so the
// field never stays blank over the value the setting still holds.
class NumberFieldValidator : public QDoubleValidator {
public:
    NumberFieldValidator(SettingsLineEdit* field)
        : QDoubleValidator(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                           20, field),
          field(field) {
        setLocale(fieldNumberLocale());
    }

    // The field format has no group separator, so a comma can only be meant as the decimal
    // point of a decimal-comma language: it is taken as one.
    State validate(QString& input, int& pos) const override {
        input.replace(QLatin1Char(','), QLatin1Char('.'));
        return QDoubleValidator::validate(input, pos);
    }

    void fixup(QString& input) const override {
        if (field->getSetting()) {
            input = SettingsLineEdit::paddedValueText(field->getSetting(), true);
        }
    }

private:
    SettingsLineEdit* field;
};

}  // namespace

SettingsLineEdit::SettingsLineEdit(bool styled, QWidget* parent) : QLineEdit(parent) {
    connect(this, SIGNAL(editingFinished()), this, SLOT(on_editingFinished()));
    setObjectName(QStringLiteral("SettingsLineEdit"));
    setFixedHeight(20);
    if (styled) {
        setStyleSheet(QStringLiteral("QLineEdit:enabled{background-color: rgb(238, 238, 238);}"));
    }
}

void SettingsLineEdit::setSetting(HParser::StructSetting* s) {
    if (!s) {
        return;
    }
    if (setting && setting != s) {
        disconnect(setting, nullptr, this, nullptr);
    }
    setting = s;
    switch (setting->getKind()) {
        case HParser::StructSetting::String:
        case HParser::StructSetting::List:
            setMaxLength(setting->getArrayLength() - 1);
            setText(setting->getValueString());
            break;
        case HParser::StructSetting::Num:
            if (!validator()) {
                setValidator(new NumberFieldValidator(this));
            }
            updateView();
            break;
        default:
            break;
    }
    // Unique: binding again (as a full refresh may do) must not add a second delivery.
    connect(setting, SIGNAL(valueChanged()), this, SLOT(updateView()), Qt::UniqueConnection);
    connect(setting, SIGNAL(enableView(bool)), this, SLOT(on_enableView(bool)),
            Qt::UniqueConnection);
}

QString SettingsLineEdit::paddedValueText(HParser::StructSetting* s, bool cut) {
    QString t = s->getValueString();
    const int d = EditorSupport::truncatedInt(s->getDecimals());
    if (d == 0) {
        return t;
    }
    const QStringList parts = t.split(QLatin1Char('.'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    int k = 0;
    if (parts.size() == 1) {
        t += QLatin1Char('.');
    } else {
        k = parts.at(1).size();
    }
    if (d > k) {
        t += QString(d - k, QLatin1Char('0'));
    }
    if (cut && d < k) {
        t.chop(k - d);
    }
    return t;
}

void SettingsLineEdit::updateView() {
    if (!setting || setting->getKind() != HParser::StructSetting::Num) {
        return;
    }
    setText(paddedValueText(setting, true));
}

void SettingsLineEdit::on_editingFinished() {
    if (!setting) {
        return;
    }
    switch (setting->getKind()) {
        case HParser::StructSetting::String:
        case HParser::StructSetting::List:
            setting->setValue(text());
            setText(setting->getValueString());
            break;
        case HParser::StructSetting::Num:
            setting->setValue(text().toDouble());
            setText(paddedValueText(setting, false));
            break;
        default:
            break;
    }
}

void SettingsLineEdit::on_enableView(bool enabled) {
    setEnabled(enabled);
}
