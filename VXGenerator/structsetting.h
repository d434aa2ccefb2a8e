#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace HParser {

class Formula;

// One member of a struct of a definition file: its definition, read from one member line
//   unsigned short start_I; // num, auto, 0.1, bulk_I, *0.001, 1, "Slow Start Current", ...
// and its current value, kept under the value rules (limits, decimals, default of a disabled
// advanced member).
class StructSetting : public QObject {
    Q_OBJECT
public:
    enum Kind { NoKind = -1, Num = 0, Bool = 1, String = 2, List = 3 };

    // Reads the definition from one member line. A line that breaks the grammar still gives
    // an object; isWellFormed() is then false and getParseError() says what is wrong.
    StructSetting(const QString& line, QObject* parent = nullptr);
    ~StructSetting() override;

    // The value text exchanged with files, formulas and copies: "true"/"false" for bool, the
    // text for string and list, the number for num, "ERROR" for a member without a kind.
    QString getValueString() const;

    // Num: sets the value under the value rules; false when a limit changed what was asked.
    bool setValue(double x);
    bool setValue(int x) { return setValue(static_cast<double>(x)); }
    // Bool: stores the value; valueChanged() when it differs.
    void setValue(bool b);
    // String and list: stores the text cut to arrayLength - 1 characters; valueChanged() when
    // the text differs from the current value.
    void setValue(const QString& text);
    void setValue(const char* text) { setValue(QString::fromUtf8(text)); }
    // Stores a value without the cut and without any signal (values applied from files).
    void setValueQuietly(bool b);
    void setValueQuietly(const QString& text);

    void resetToDefault();
    // Ignored for a basic member; otherwise stores the flag, resets to the default when
    // disabling and emits enableView().
    void setEnabled(bool on);
    // Stores the flag only: no reset, no signal, also for a basic member (members filled from
    // a file or a copy are marked enabled this way).
    void markEnabled(bool on) { enabled = on; }

    double clampToLimits(double x);
    double roundToDecimals(double x);

    // A new member with the same definition (formulas not built yet) and an empty value.
    StructSetting* clone() const;
    // Takes the limit formulas of another member; returns setValue() of the kept value.
    bool copyFormulasFrom(const StructSetting* other, const QList<StructSetting*>& members);
    // Replaces the maximum by a plain number text; no re-check, no signal.
    void setMaximum(const QString& text);

    // Struct set-up steps (num kind only; other kinds do nothing).
    void bindFormulas(const QList<StructSetting*>& members);
    void connectFormulaVariables();
    void connectFormulasToRecheck();
    // Display names of every variable of minimum, maximum, default, scale and decimals.
    QStringList getFormulaVariableNames() const;
    // All formulas of a num member, in the order minimum, maximum, scale, decimals, default,
    // order; empty for the other kinds.
    QList<Formula*> getFormulas() const;

    // Definition.
    QString getName() const { return name; }
    QString getCType() const { return cType; }
    bool getIsArray() const { return isArray; }
    int getArrayLength() const { return arrayLength; }
    Kind getKind() const { return kind; }
    QString getSize() const { return size; }
    Formula* getMinimum() const { return minimum; }
    Formula* getMaximum() const { return maximum; }
    Formula* getScale() const { return scale; }
    Formula* getDecimals() const { return decimals; }
    QString getUnit() const { return unit; }
    QString getDisplayName() const { return displayName; }
    QString getKey() const { return key; }
    // Num: the default formula. Other kinds: a formula holding the default column's text.
    Formula* getDefaultValue() const { return defaultValue; }
    bool getDefaultBool() const { return defaultBool; }
    QString getDefaultText() const { return defaultText; }
    Formula* getOrder() const { return order; }
    bool isBasic() const { return basic; }
    QStringList getListItems() const { return listItems; }
    bool isEnabled() const { return enabled; }

    // Value.
    double getValue() const { return value; }
    bool getBoolValue() const { return boolValue; }
    QString getTextValue() const { return textValue; }

    // Whether the line was well formed, and if not, why.
    bool isWellFormed() const { return parseError.isEmpty(); }
    QString getParseError() const { return parseError; }

    // Re-checks nest through synchronous signals; formulas that depend on each other without
    // settling would nest without end. Beyond this depth a re-check is skipped and the fact
    // is remembered until the flag is cleared. The cascade's state belongs to the struct the
    // member is part of (see recheckcascade.h); the flag here tells of any struct.
    static constexpr int maxRecheckDepth = 128;
    // The same for the number of re-checks that one change may set off: formulas that name a
    // member several times fan out, and without settling that would take exponential time.
    static constexpr int maxRechecksPerChange = 5000;
    static bool recheckLimitHit();
    static void clearRecheckLimitHit();

signals:
    void valueChanged();
    void enableView(bool enabled);

public slots:
    void on_formulasMemberSettingChanged();

private:
    StructSetting();
    void readLine(const QString& line);
    // The steps of readLine; each false when nothing is left for the later steps to read.
    bool readDeclaration(const QString& declaration);
    bool readDescriptorColumns(QString descriptor, QStringList* columns);
    bool readKindColumns(const QStringList& columns);
    bool readNumColumns(const QStringList& columns);
    bool readBoolColumns(const QStringList& columns);
    bool readTextColumns(const QStringList& columns, bool isList);
    void checkTypeAndSize();
    QString quotedColumn(const QStringList& columns, int index, const char* what);
    bool hasColumns(const QStringList& columns, int count, const char* kindWord);
    void fail(const QString& why);
    Formula* newFormula(const QString& text);

    QString name;
    QString cType;
    bool isArray = false;
    int arrayLength = 0;
    Kind kind = NoKind;
    QString size;
    Formula* minimum = nullptr;
    Formula* maximum = nullptr;
    Formula* scale = nullptr;
    Formula* decimals = nullptr;
    QString unit;
    QString displayName;
    QString key;
    Formula* defaultValue = nullptr;
    bool defaultBool = false;
    QString defaultText;
    double value = 0.0;
    bool boolValue = false;
    QString textValue;
    Formula* order = nullptr;
    bool basic = false;
    QStringList listItems;
    bool enabled = false;
    QString parseError;
};

// The value text of a number: six significant digits, or, when those would not read back as
// the same number, the shortest text that does.
QString numberToValueText(double v);

}  // namespace HParser
