#include "VXGenerator/structsetting.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

#include "VXGenerator/ctypes.h"
#include "VXGenerator/formula.h"
#include "VXGenerator/recheckcascade.h"

namespace HParser {

namespace {

// Kept for recheckLimitHit(): whether any struct's cascade skipped a re-check since the
// flag was last cleared. The cascades themselves live with their structs.
bool anyRecheckLimitHit = false;

}  // namespace

QString numberToValueText(double v) {
    const QString sixDigits = QString::number(v, 'g', 6);
    if (!std::isfinite(v) || sixDigits.toDouble() == v) {
        return sixDigits;
    }
    // Six digits would change the value (1234567 would become 1234570): use the shortest
    // text that reads back as exactly this number.
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

StructSetting::StructSetting() : QObject(nullptr) {}

StructSetting::StructSetting(const QString& line, QObject* parent) : QObject(parent) {
    readLine(line);
    if (!minimum) {
        // A line that broke off early still leaves every formula in place.
        minimum = newFormula(QString());
    }
    if (!maximum) {
        maximum = newFormula(QString());
    }
    if (!scale) {
        scale = newFormula(QString());
    }
    if (!decimals) {
        decimals = newFormula(QString());
    }
    if (!defaultValue) {
        defaultValue = newFormula(defaultText);
    }
    if (!order) {
        order = newFormula(QString());
    }
}

StructSetting::~StructSetting() = default;

Formula* StructSetting::newFormula(const QString& text) {
    return new Formula(text, this);
}

void StructSetting::fail(const QString& why) {
    if (parseError.isEmpty()) {
        parseError = why;
    }
}

// A member line is read in steps: the declaration (C type, name, array length) before the
// first ';', the descriptor columns after it, the kind's own columns, and last the C type and
// the size column. Every fault is kept (the first one is reported); a step that leaves
// nothing for the later ones to read ends the reading.
void StructSetting::readLine(const QString& line) {
    const int semicolon = line.indexOf(QLatin1Char(';'));
    const QString declaration = semicolon < 0 ? line : line.left(semicolon);
    const QString descriptor = semicolon < 0 ? line : line.mid(semicolon + 1);
    if (declaration.isEmpty()) {
        fail(QStringLiteral("the member line has no declaration before its ';'"));
    }
    if (descriptor.isEmpty()) {
        fail(QStringLiteral("the member line has no descriptor after its ';'"));
    }
    if (!readDeclaration(declaration)) {
        return;
    }
    QStringList columns;
    if (!readDescriptorColumns(descriptor, &columns) || !readKindColumns(columns)) {
        return;
    }
    checkTypeAndSize();
}

// Type words, then the member name with an optional array suffix ("name[12]").
bool StructSetting::readDeclaration(const QString& declaration) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    static const QRegularExpression arraySuffix(QStringLiteral("\\[\\w*\\]"));
    static const QRegularExpression arrayLengthSuffix(QStringLiteral("\\[\\s*\\d*\\s*\\]"));
    const QStringList words = declaration.split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty()) {
        fail(QStringLiteral("the member declaration is empty"));
        return false;
    }
    const QString last = words.last();
    QString typeText;
    for (int i = 0; i + 1 < words.size(); ++i) {
        typeText += words.at(i) + QLatin1Char(' ');
    }
    cType = typeText.simplified().toLower();
    if (arraySuffix.match(last).hasMatch()) {
        isArray = true;
        const QRegularExpressionMatch m = arrayLengthSuffix.match(last);
        if (m.hasMatch()) {
            const QString inner = m.captured(0).mid(1, m.captured(0).size() - 2).trimmed();
            bool ok = false;
            const int n = inner.toInt(&ok, 10);
            arrayLength = ok ? n : 0;
        }
        QString stripped = last;
        stripped.remove(arraySuffix);
        name = stripped.simplified();
    } else {
        name = last;
    }
    if (name.isEmpty()) {
        fail(QStringLiteral("the member declaration has no member name"));
    }
    return true;
}

// The comma-separated columns after the "//"; blank columns are faults and left out.
bool StructSetting::readDescriptorColumns(QString descriptor, QStringList* columns) {
    descriptor.remove(QStringLiteral("//"));
    const QStringList pieces = descriptor.split(QLatin1Char(','));
    bool anyText = false;
    for (const QString& piece : pieces) {
        anyText = anyText || !piece.trimmed().isEmpty();
    }
    if (!anyText) {
        fail(QStringLiteral("the member line has no descriptor columns"));
        return false;
    }
    for (const QString& piece : pieces) {
        const QString column = piece.simplified();
        if (column.isEmpty()) {
            fail(QStringLiteral("descriptor column %1 is blank").arg(columns->size()));
            continue;
        }
        columns->append(column);
    }
    return true;
}

// The text inside the double quotes of a column; the column as it stands (and a fault) when
// it is not quoted.
QString StructSetting::quotedColumn(const QStringList& columns, int index, const char* what) {
    const QString& c = columns.at(index);
    if (c.size() < 2 || c.at(0) != QLatin1Char('"') || c.at(c.size() - 1) != QLatin1Char('"')) {
        fail(QStringLiteral("the %1 column (column %2) must be a text in double quotes, not %3")
                 .arg(QLatin1String(what))
                 .arg(index)
                 .arg(c));
        return c;
    }
    return c.mid(1, c.size() - 2);
}

bool StructSetting::hasColumns(const QStringList& columns, int count, const char* kindWord) {
    if (columns.size() < count) {
        fail(QStringLiteral("a %1 member needs %2 descriptor columns, this line has %3")
                 .arg(QLatin1String(kindWord))
                 .arg(count)
                 .arg(columns.size()));
        return false;
    }
    return true;
}

// The first column names the kind; the kind decides what the others hold.
bool StructSetting::readKindColumns(const QStringList& columns) {
    const QString kindWord = columns.at(0);
    if (kindWord == QLatin1String("num")) {
        return readNumColumns(columns);
    }
    if (kindWord == QLatin1String("bool")) {
        return readBoolColumns(columns);
    }
    if (kindWord == QLatin1String("string") || kindWord == QLatin1String("list")) {
        return readTextColumns(columns, kindWord == QLatin1String("list"));
    }
    fail(QStringLiteral("unknown member kind \"%1\" (num, bool, string or list)").arg(kindWord));
    return false;
}

// num, size, minimum, maximum, *scale, decimals, "display name", "unit", "key", default,
// order, basic or advanced.
bool StructSetting::readNumColumns(const QStringList& columns) {
    kind = Num;
    if (!hasColumns(columns, 12, "num")) {
        return false;
    }
    size = columns.at(1);
    minimum = newFormula(columns.at(2));
    maximum = newFormula(columns.at(3));
    const QString scaleText = columns.at(4).mid(1);
    scale = newFormula(scaleText);
    if (scaleText.trimmed().isEmpty()) {
        fail(QStringLiteral("the scale column holds no scale after its '*'"));
    }
    decimals = newFormula(columns.at(5));
    displayName = quotedColumn(columns, 6, "display name");
    unit = quotedColumn(columns, 7, "unit");
    key = quotedColumn(columns, 8, "key");
    defaultValue = newFormula(columns.at(9));
    order = newFormula(columns.at(10));
    basic = columns.at(11) == QLatin1String("basic");
    return true;
}

// bool, size, "display name", "key", default (1 is true), order, basic or advanced.
bool StructSetting::readBoolColumns(const QStringList& columns) {
    kind = Bool;
    if (!hasColumns(columns, 7, "bool")) {
        return false;
    }
    size = columns.at(1);
    displayName = quotedColumn(columns, 2, "display name");
    key = quotedColumn(columns, 3, "key");
    defaultText = columns.at(4);
    defaultBool = columns.at(4) == QLatin1String("1");
    order = newFormula(columns.at(5));
    basic = columns.at(6) == QLatin1String("basic");
    return true;
}

// string or list, size, "display name", "key", "default", order, for a list its quoted
// items, then basic or advanced. Both need an array length.
bool StructSetting::readTextColumns(const QStringList& columns, bool isList) {
    static const QRegularExpression quotedItem(QStringLiteral("\"[\\w\\s]*\""));
    kind = isList ? List : String;
    if (!hasColumns(columns, isList ? 8 : 7, isList ? "list" : "string")) {
        return false;
    }
    size = columns.at(1);
    displayName = quotedColumn(columns, 2, "display name");
    key = quotedColumn(columns, 3, "key");
    defaultText = quotedColumn(columns, 4, "default");
    order = newFormula(columns.at(5));
    basic = columns.at(columns.size() - 1) == QLatin1String("basic");
    if (isList) {
        const int lastItem = columns.size() - 2;
        for (int i = 6; i <= lastItem; ++i) {
            if (i == 6 || i == lastItem) {
                const QRegularExpressionMatch m = quotedItem.match(columns.at(i));
                if (!m.hasMatch()) {
                    fail(QStringLiteral("list item column %1 holds no quoted item").arg(i));
                    continue;
                }
                const QString t = m.captured(0);
                listItems.append(t.mid(1, t.size() - 2));
            } else {
                listItems.append(quotedColumn(columns, i, "list item"));
            }
        }
    }
    if (arrayLength <= 0) {
        fail(QStringLiteral("a %1 member needs an array length, as in %2[12]")
                 .arg(columns.at(0), name));
    }
    return true;
}

// A C type of the charger, and a size column of "auto" or a bit count the member can hold.
void StructSetting::checkTypeAndSize() {
    const int typeBytes = cTypeBytes(cType);
    if (typeBytes == 0) {
        fail(QStringLiteral("unknown C type \"%1\"").arg(cType));
    }
    if (size == QLatin1String("auto")) {
        return;
    }
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    bool ok = false;
    const int bits = size.toInt(&ok, 10);
    if (!digits.match(size).hasMatch() || !ok) {
        fail(QStringLiteral("the size column must be auto or a bit count, not %1").arg(size));
        return;
    }
    const int widthBits = (kind == String || kind == List) ? arrayLength * 8
                          : kind == Bool                   ? 8
                                                           : typeBytes * 8;
    if (bits > widthBits) {
        fail(QStringLiteral("a bit count of %1 does not fit the member's %2 bits")
                 .arg(bits)
                 .arg(widthBits));
    }
}

QString StructSetting::getValueString() const {
    switch (kind) {
        case Num:
            return numberToValueText(value);
        case Bool:
            return boolValue ? QStringLiteral("true") : QStringLiteral("false");
        case String:
        case List:
            return textValue;
        default:
            return QStringLiteral("ERROR");
    }
}

bool StructSetting::setValue(double x) {
    if (kind != Num) {
        return true;
    }
    const bool forcedToDefault = !enabled && !basic;
    if (forcedToDefault) {
        x = defaultValue->evaluate();
    }
    const double a = clampToLimits(x);
    const double b = roundToDecimals(a);
    if (b == value) {
        return true;
    }
    value = b;
    emit valueChanged();
    if (a == x) {
        return true;
    }
    return forcedToDefault;
}

void StructSetting::setValue(bool b) {
    if (kind != Bool || b == boolValue) {
        return;
    }
    boolValue = b;
    emit valueChanged();
}

void StructSetting::setValue(const QString& text) {
    if ((kind != String && kind != List) || text == textValue) {
        return;
    }
    textValue = arrayLength > 0 ? text.left(arrayLength - 1) : text;
    emit valueChanged();
}

void StructSetting::setValueQuietly(bool b) {
    boolValue = b;
}

void StructSetting::setValueQuietly(const QString& text) {
    textValue = text;
}

void StructSetting::resetToDefault() {
    switch (kind) {
        case Num: {
            const double c = roundToDecimals(defaultValue->evaluate());
            if (c != value) {
                setValue(c);
            }
            break;
        }
        case Bool:
            if (boolValue != defaultBool) {
                boolValue = defaultBool;
                emit valueChanged();
            }
            break;
        case String:
            if (defaultText != textValue) {
                setValue(defaultText);
            }
            break;
        default:
            break;
    }
}

void StructSetting::setEnabled(bool on) {
    if (basic) {
        return;
    }
    enabled = on;
    if (!on) {
        resetToDefault();
    }
    emit enableView(on);
}

double StructSetting::clampToLimits(double x) {
    const double lo = minimum->evaluate();
    const double hi = maximum->evaluate();
    double c = x;
    if (lo > x || x > std::numeric_limits<double>::max()) {
        c = lo;
    }
    if (c > hi) {
        c = hi;
    }
    return c;
}

double StructSetting::roundToDecimals(double x) {
    double p = std::pow(10.0, decimals->evaluate());
    if (!std::isfinite(p) || p == 0.0) {
        // Decimals that give no usable power of ten round to whole numbers.
        p = 1.0;
    }
    const double y = x * p;
    if (std::isnan(y)) {
        return 0.0;
    }
    // From 2^52 on every double is a whole number already: nothing to round, and adding 0.5
    // could itself round. The value stays as it is (an infinity saturates to the largest
    // finite value), so no conversion to a fixed-width integer is needed anywhere.
    constexpr double wholeFrom = 4503599627370496.0;  // 2^52
    if (std::fabs(y) >= wholeFrom) {
        return std::isinf(x) ? std::copysign(std::numeric_limits<double>::max(), x) : x;
    }
    // Halves go up: 2.5 gives 3, -2.5 gives -2.
    return std::floor(y + 0.5) / p;
}

StructSetting* StructSetting::clone() const {
    auto* c = new StructSetting();
    c->name = name;
    c->cType = cType;
    c->isArray = isArray;
    c->arrayLength = arrayLength;
    c->kind = kind;
    c->size = size;
    c->displayName = displayName;
    c->key = key;
    c->basic = basic;
    c->unit = unit;
    c->minimum = c->newFormula(minimum->getFormulaText());
    c->maximum = c->newFormula(maximum->getFormulaText());
    c->scale = c->newFormula(scale->getFormulaText());
    c->decimals = c->newFormula(decimals->getFormulaText());
    c->defaultValue = c->newFormula(defaultValue->getFormulaText());
    c->order = c->newFormula(order->getFormulaText());
    c->defaultBool = defaultBool;
    c->defaultText = defaultText;
    c->listItems = listItems;
    c->parseError = parseError;
    return c;
}

bool StructSetting::copyFormulasFrom(const StructSetting* other,
                                     const QList<StructSetting*>& members) {
    if (kind != Num || !other) {
        return true;
    }
    const double v = value;
    defaultValue->setFormula(other->defaultValue->getFormulaText(), members);
    minimum->setFormula(other->minimum->getFormulaText(), members);
    maximum->setFormula(other->maximum->getFormulaText(), members);
    scale->setFormula(other->scale->getFormulaText(), members);
    decimals->setFormula(other->decimals->getFormulaText(), members);
    return setValue(v);
}

void StructSetting::setMaximum(const QString& text) {
    // The old formula stays alive (views may still hold it) but no longer re-checks this
    // member.
    disconnect(maximum, nullptr, this, nullptr);
    maximum = newFormula(text);
    maximum->bind(QList<StructSetting*>());
}

void StructSetting::bindFormulas(const QList<StructSetting*>& members) {
    for (Formula* f : getFormulas()) {
        f->bind(members);
    }
}

void StructSetting::connectFormulaVariables() {
    for (Formula* f : getFormulas()) {
        f->connectVariables();
    }
}

void StructSetting::connectFormulasToRecheck() {
    if (kind != Num) {
        return;
    }
    for (Formula* f : {minimum, maximum, scale, decimals, defaultValue}) {
        connect(f, SIGNAL(memberSettingChanged()), this, SLOT(on_formulasMemberSettingChanged()),
                Qt::UniqueConnection);
    }
}

QStringList StructSetting::getFormulaVariableNames() const {
    QStringList names;
    if (kind != Num) {
        return names;
    }
    for (Formula* f : {minimum, maximum, defaultValue, scale, decimals}) {
        names += f->getVariableNames();
    }
    return names;
}

QList<Formula*> StructSetting::getFormulas() const {
    if (kind != Num) {
        return QList<Formula*>();
    }
    return {minimum, maximum, scale, decimals, defaultValue, order};
}

bool StructSetting::recheckLimitHit() {
    return anyRecheckLimitHit;
}

void StructSetting::clearRecheckLimitHit() {
    anyRecheckLimitHit = false;
}

void StructSetting::on_formulasMemberSettingChanged() {
    if (kind != Num) {
        return;
    }
    // The struct owns the cascade: formulas only ever name members of their own struct.
    RecheckCascade* cascade = RecheckCascade::of(parent() ? parent() : this);
    if (!cascade->begin(maxRecheckDepth, maxRechecksPerChange)) {
        anyRecheckLimitHit = true;
        return;
    }
    setValue(getValueString().toDouble());
    cascade->finish();
}

}  // namespace HParser
