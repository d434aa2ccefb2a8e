#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class FormulaNode;

namespace HParser {

class StructSetting;

// An arithmetic expression over numbers and other members of one struct ("(full_V * 94) / 100").
// The text is kept as written; bind() builds it into a tree whose names refer to members.
class Formula : public QObject {
    Q_OBJECT
public:
    explicit Formula(const QString& text, QObject* parent = nullptr);
    ~Formula() override;

    // Builds the tree from the text, binding every name to the first member of the list with
    // that name (case-sensitive). When the text does not build the formula has no tree.
    void bind(const QList<StructSetting*>& members);
    // Replaces the text and binds it; when it does not build, the old text is put back and
    // bound again, and the result is false.
    bool setFormula(const QString& text, const QList<StructSetting*>& members);
    // Connects the members read by the tree to this formula.
    void connectVariables();
    // The tree's value; not-a-number when there is no tree.
    double evaluate();
    QString getFormulaText() const { return text; }
    // Display names of the members of all variable leaves, left before right, repeats kept.
    QStringList getVariableNames() const;
    FormulaNode* getRoot() const { return root; }

    // Names used by the tree that no member of the bound list has.
    QStringList getUnboundNames() const;
    // Builds a tree from a text without touching any formula; null when it does not build
    // (the diagnostic "Failed to match!" is written to standard output).
    static FormulaNode* parse(const QString& text, const QList<StructSetting*>& members);
    // Deepest nesting (operators and groups) a text may have before it is refused.
    static constexpr int maxDepth = 200;

signals:
    void memberSettingChanged();

public slots:
    void on_memberSettingValueChanged();

private:
    QString text;
    FormulaNode* root = nullptr;
    // Members connected by connectVariables(), so that a second set-up replaces the
    // connections instead of adding to them.
    QList<QPointer<QObject>> connectedMembers;
};

}  // namespace HParser
