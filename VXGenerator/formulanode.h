#pragma once

#include <QObject>
#include <QString>

namespace HParser {
class Formula;
class StructSetting;
}  // namespace HParser

// One node of a built formula tree. A formula owns its tree and an operator node owns its
// two subtrees; nodes have no Qt parent.
class FormulaNode : public QObject {
    Q_OBJECT
public:
    FormulaNode() = default;
    ~FormulaNode() override = default;

    // The node's value.
    virtual double evaluate() = 0;
    // "Num", "NodeVar" or "MathOp".
    virtual QString getNodeTypeName() = 0;
    // Connects the members this node reads to the formula, so that a change of one of them
    // makes the formula announce it.
    virtual void connectVariablesToFormula(HParser::Formula* formula) = 0;
};

// A number leaf.
class FormulaNodeNum : public FormulaNode {
    Q_OBJECT
public:
    explicit FormulaNodeNum(double number = 0.0) : number(number) {}

    double evaluate() override { return number; }
    QString getNodeTypeName() override { return QStringLiteral("Num"); }
    void connectVariablesToFormula(HParser::Formula*) override {}

    double getNumber() const { return number; }
    void setNumber(double n) { number = n; }

private:
    double number;
};

// A leaf reading another member of the same struct through its value text.
class FormulaNodeVar : public FormulaNode {
public:
    FormulaNodeVar() = default;
    explicit FormulaNodeVar(HParser::StructSetting* setting, const QString& name = QString())
        : setting(setting), variableName(name) {}

    // The member's value text read as a number; not-a-number when no member is bound.
    double evaluate() override;
    QString getNodeTypeName() override { return QStringLiteral("NodeVar"); }
    void connectVariablesToFormula(HParser::Formula* formula) override;

    HParser::StructSetting* getSetting() const { return setting; }
    void setSetting(HParser::StructSetting* s) { setting = s; }
    // The name as written in the formula (kept also when no member has it).
    QString getVariableName() const { return variableName; }

private:
    HParser::StructSetting* setting = nullptr;
    QString variableName;
};

// An arithmetic operator over two subtrees: code 0 +, 1 -, 2 *, 3 /.
class FormulaNodeMathOp : public FormulaNode {
public:
    FormulaNodeMathOp() = default;
    ~FormulaNodeMathOp() override;
    FormulaNodeMathOp(const FormulaNodeMathOp&) = delete;
    FormulaNodeMathOp& operator=(const FormulaNodeMathOp&) = delete;

    double evaluate() override;
    QString getNodeTypeName() override { return QStringLiteral("MathOp"); }
    void connectVariablesToFormula(HParser::Formula* formula) override;

    // Sets the code from '+', '-', '*' or '/'; any other character leaves it unchanged.
    void setMathOp(char op);
    int getMathOp() const { return mathOp; }
    void setMathOpCode(int code) { mathOp = code; }

    // Takes ownership of the subtrees (a previous subtree is deleted).
    void setLeft(FormulaNode* node);
    void setRight(FormulaNode* node);
    FormulaNode* getLeft() const { return left; }
    FormulaNode* getRight() const { return right; }

private:
    int mathOp = 0;
    FormulaNode* left = nullptr;
    FormulaNode* right = nullptr;
};
