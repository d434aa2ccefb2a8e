/*
 * Evaluates and wires up the nodes of a formula tree. A variable leaf reads its member's current
 * value, and an operator node evaluates both children and combines them. Connecting walks the
 * tree, so each leaf links its member's valueChanged signal to the formula. Operator nodes own
 * their children and delete them when replaced or destroyed.
 */
#include "VXGenerator/formulanode.h"

#include <limits>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"

// A leaf whose name matched no member evaluates to not-a-number, and that value carries through
// every operator above it.
double FormulaNodeVar::evaluate() {
    if (!setting) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // Through the value text, as every consumer of a value sees it; a text that is no number
    // (a string member, a bool) reads as 0.
    return setting->getValueString().toDouble();
}

void FormulaNodeVar::connectVariablesToFormula(HParser::Formula* formula) {
    if (!setting || !formula) {
        return;
    }
    QObject::connect(setting, SIGNAL(valueChanged()), formula,
                     SLOT(on_memberSettingValueChanged()));
}

FormulaNodeMathOp::~FormulaNodeMathOp() {
    delete left;
    delete right;
}

double FormulaNodeMathOp::evaluate() {
    const double l = left ? left->evaluate() : std::numeric_limits<double>::quiet_NaN();
    const double r = right ? right->evaluate() : std::numeric_limits<double>::quiet_NaN();
    // IEEE division, so 1/0 gives infinity and 0/0 gives not-a-number; a code other than 0 to 3
    // yields 0.0.
    switch (mathOp) {
        case 0:
            return l + r;
        case 1:
            return l - r;
        case 2:
            return l * r;
        case 3:
            return l / r;
        default:
            return 0.0;
    }
}

void FormulaNodeMathOp::connectVariablesToFormula(HParser::Formula* formula) {
    if (left) {
        left->connectVariablesToFormula(formula);
    }
    if (right) {
        right->connectVariablesToFormula(formula);
    }
}

// Any other character leaves the stored code unchanged.
void FormulaNodeMathOp::setMathOp(char op) {
    switch (op) {
        case '+':
            mathOp = 0;
            break;
        case '-':
            mathOp = 1;
            break;
        case '*':
            mathOp = 2;
            break;
        case '/':
            mathOp = 3;
            break;
        default:
            break;
    }
}

// Passing the current child again does nothing. Any other node replaces the child and deletes the
// old one, so a node must belong to only one parent.
void FormulaNodeMathOp::setLeft(FormulaNode* node) {
    if (node != left) {
        delete left;
        left = node;
    }
}

void FormulaNodeMathOp::setRight(FormulaNode* node) {
    if (node != right) {
        delete right;
        right = node;
    }
}
