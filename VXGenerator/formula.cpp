#include "VXGenerator/formula.h"

#include <cstdio>
#include <functional>
#include <limits>

#include "VXGenerator/formulanode.h"
#include "VXGenerator/structsetting.h"

namespace HParser {

namespace {

void reportNoMatch() {
    std::fputs("Failed to match!\n", stdout);
    std::fflush(stdout);
}

// Index of the ')' closing the '(' at position open, or -1 when it is never closed.
int matchingParenthesis(const QString& text, int open) {
    int depth = 0;
    for (int i = open; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('(')) {
            ++depth;
        } else if (text.at(i) == QLatin1Char(')')) {
            if (--depth == 0) {
                return i;
            }
        }
    }
    return -1;
}

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isLetter(QChar c) {
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The length of the number at `pos` (an optional sign, digits, and a fraction only where a
// digit follows its point), or 0 where none starts there. Digits are ASCII only.
int numberLength(const QString& text, int pos) {
    int i = pos;
    if (i < text.size() && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        ++i;
    }
    const int digits = i;
    while (i < text.size() && isDigit(text.at(i))) {
        ++i;
    }
    if (i == digits) {
        return 0;
    }
    if (i + 1 < text.size() && text.at(i) == QLatin1Char('.') && isDigit(text.at(i + 1))) {
        i += 2;
        while (i < text.size() && isDigit(text.at(i))) {
            ++i;
        }
    }
    return i - pos;
}

// The length of the member name at `pos` (an ASCII letter, then letters, digits or '_'), or 0.
int nameLength(const QString& text, int pos) {
    if (pos >= text.size() || !isLetter(text.at(pos))) {
        return 0;
    }
    int i = pos + 1;
    while (i < text.size() &&
           (isLetter(text.at(i)) || isDigit(text.at(i)) || text.at(i) == QLatin1Char('_'))) {
        ++i;
    }
    return i - pos;
}

bool isNumberText(const QString& operand) {
    return !operand.isEmpty() && numberLength(operand, 0) == operand.size();
}

// Removes the white space a formula may hold (space, tab, line breaks, vertical tab, form
// feed).
void removeWhiteSpace(QString& text) {
    int kept = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char(' ') && (c < QLatin1Char('\t') || c > QLatin1Char('\r'))) {
            text[kept++] = c;
        }
    }
    text.truncate(kept);
}

FormulaNode* build(QString text, const QList<StructSetting*>& members, int depth) {
    if (depth > Formula::maxDepth) {
        reportNoMatch();
        return nullptr;
    }
    // The scan is done by hand: this runs for every formula of every definition file loaded.
    removeWhiteSpace(text);
    // An outer pair of parentheses around the whole text is removed, and so is any further
    // redundant pair ("((a))" is a).
    while (text.startsWith(QLatin1Char('('))) {
        const int close = matchingParenthesis(text, 0);
        if (close < 0) {
            // Never closed: no defined meaning, refused.
            reportNoMatch();
            return nullptr;
        }
        if (close != text.size() - 1) {
            break;
        }
        text = text.mid(1, text.size() - 2);
        if (++depth > Formula::maxDepth) {
            reportNoMatch();
            return nullptr;
        }
    }

    QStringList operands;
    QString operators;
    int pos = 0;
    for (;;) {
        QString operand;
        if (const int length = numberLength(text, pos)) {
            operand = text.mid(pos, length);
        } else if (pos < text.size() && text.at(pos) == QLatin1Char('(') &&
                   text.indexOf(QLatin1Char(')'), pos) > 0) {
            const int close = matchingParenthesis(text, pos);
            if (close < 0) {
                reportNoMatch();
                return nullptr;
            }
            operand = text.mid(pos, close - pos + 1);
        } else if (const int length = nameLength(text, pos)) {
            operand = text.mid(pos, length);
        } else {
            reportNoMatch();
            return nullptr;
        }
        operands.append(operand);
        pos += operand.size();
        if (pos >= text.size()) {
            break;
        }
        const QChar op = text.at(pos);
        if (op != QLatin1Char('+') && op != QLatin1Char('-') && op != QLatin1Char('*') &&
            op != QLatin1Char('/')) {
            // Any other character after an operand has no defined meaning: refused.
            reportNoMatch();
            return nullptr;
        }
        operators.append(op);
        ++pos;
        if (pos >= text.size()) {
            // A text ending in an operator: refused as well.
            reportNoMatch();
            return nullptr;
        }
    }

    if (operators.isEmpty()) {
        const QString& operand = operands.first();
        if (isNumberText(operand)) {
            return new FormulaNodeNum(operand.toDouble());
        }
        if (operand.startsWith(QLatin1Char('('))) {
            // Only reached for a group inside redundant parentheses; handled above, kept for
            // safety.
            return build(operand, members, depth + 1);
        }
        StructSetting* bound = nullptr;
        for (StructSetting* m : members) {
            if (m && m->getName() == operand) {
                bound = m;
                break;
            }
        }
        return new FormulaNodeVar(bound, operand);
    }

    int split = -1;
    for (int i = operators.size() - 1; i >= 0 && split < 0; --i) {
        if (operators.at(i) == QLatin1Char('+') || operators.at(i) == QLatin1Char('-')) {
            split = i;
        }
    }
    for (int i = operators.size() - 1; i >= 0 && split < 0; --i) {
        split = i;  // only '*' and '/' are left
    }
    QString leftText;
    for (int i = 0; i <= split; ++i) {
        leftText += operands.at(i);
        if (i < split) {
            leftText += operators.at(i);
        }
    }
    QString rightText;
    for (int i = split + 1; i < operands.size(); ++i) {
        rightText += operands.at(i);
        if (i < operators.size()) {
            rightText += operators.at(i);
        }
    }
    FormulaNode* left = build(leftText, members, depth + 1);
    if (!left) {
        return nullptr;
    }
    FormulaNode* right = build(rightText, members, depth + 1);
    if (!right) {
        delete left;
        return nullptr;
    }
    auto* node = new FormulaNodeMathOp();
    node->setMathOp(operators.at(split).toLatin1());
    node->setLeft(left);
    node->setRight(right);
    return node;
}

void collectVariables(FormulaNode* node, const std::function<void(FormulaNodeVar*)>& visit) {
    if (!node) {
        return;
    }
    if (auto* var = dynamic_cast<FormulaNodeVar*>(node)) {
        visit(var);
    } else if (auto* op = dynamic_cast<FormulaNodeMathOp*>(node)) {
        collectVariables(op->getLeft(), visit);
        collectVariables(op->getRight(), visit);
    }
}

}  // namespace

Formula::Formula(const QString& text, QObject* parent) : QObject(parent), text(text) {}

Formula::~Formula() {
    delete root;
}

FormulaNode* Formula::parse(const QString& text, const QList<StructSetting*>& members) {
    return build(text, members, 0);
}

void Formula::bind(const QList<StructSetting*>& members) {
    FormulaNode* built = parse(text, members);
    delete root;
    root = built;
}

bool Formula::setFormula(const QString& newText, const QList<StructSetting*>& members) {
    const QString oldText = text;
    text = newText;
    bind(members);
    if (!root) {
        text = oldText;
        bind(members);
        return false;
    }
    return true;
}

void Formula::connectVariables() {
    for (const QPointer<QObject>& member : qAsConst(connectedMembers)) {
        if (member) {
            disconnect(member, SIGNAL(valueChanged()), this, SLOT(on_memberSettingValueChanged()));
        }
    }
    connectedMembers.clear();
    if (!root) {
        return;
    }
    // One connection per occurrence: a formula using a member twice announces it twice.
    root->connectVariablesToFormula(this);
    collectVariables(root, [this](FormulaNodeVar* var) {
        if (var->getSetting()) {
            connectedMembers.append(QPointer<QObject>(var->getSetting()));
        }
    });
}

double Formula::evaluate() {
    return root ? root->evaluate() : std::numeric_limits<double>::quiet_NaN();
}

QStringList Formula::getVariableNames() const {
    QStringList names;
    collectVariables(root, [&names](FormulaNodeVar* var) {
        if (var->getSetting()) {
            names.append(var->getSetting()->getDisplayName());
        }
    });
    return names;
}

QStringList Formula::getUnboundNames() const {
    QStringList names;
    collectVariables(root, [&names](FormulaNodeVar* var) {
        if (!var->getSetting()) {
            names.append(var->getVariableName());
        }
    });
    return names;
}

void Formula::on_memberSettingValueChanged() {
    emit memberSettingChanged();
}

}  // namespace HParser
