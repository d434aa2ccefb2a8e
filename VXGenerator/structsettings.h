#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace HParser {

class StructSetting;

// One struct of a definition file: its members in file order (the device image follows it)
// and in display order, and the operations that set up, copy and compare it.
class StructSettings : public QObject {
    Q_OBJECT
public:
    explicit StructSettings(QObject* parent = nullptr);
    ~StructSettings() override;

    QString getDescriptiveName() const { return descriptiveName; }
    QString getStructType() const { return structType; }
    QList<StructSetting*> getSettings() const { return settings; }
    QList<StructSetting*> getOrderedSettings() const { return orderedSettings; }
    // First member with that name (case-sensitive); null when none.
    StructSetting* getSetting(const QString& name) const;
    // The value text of the member of s with that name; empty when s is null or has no such
    // member.
    static QString valueText(const StructSettings* s, const QString& memberName);

    // Binds and connects every formula, then puts every default in place.
    void resetToDefaults();
    QList<StructSetting*> getSettingsInDependencyOrder() const;
    bool applyLimitsFrom(const StructSettings* other);
    // An independent, set-up struct with the same definition and values (all enabled).
    StructSettings* copy() const;
    // Takes the value of every member of source with the same name, so that formula limits
    // met in source are met while the values go in (nothing is clamped on the way).
    void setValuesFrom(const StructSettings* source);
    // Puts value texts into members that go in together, so that a value whose limits use
    // a member set after it is not clamped by that member's old value: order[i] gets
    // texts[i] through set(member, text), in the order given (formula inputs first), pass
    // after pass, until every member holds its text or a pass changes no value of this
    // struct (at most one pass more than there are members).
    void settleValues(const QList<StructSetting*>& order, const QStringList& texts,
                      const std::function<void(StructSetting*, const QString&)>& set);
    bool equals(const StructSettings* other) const;
    // The same definition with empty values, not set up yet.
    StructSettings* cloneDefinition() const;

    bool isAdvancedEdited() const { return advancedEdited; }
    void setAdvancedEdited(bool edited);

    void setDescriptiveName(const QString& n) { descriptiveName = n; }
    void setStructType(const QString& t) { structType = t; }
    // Takes the members (they become children of this struct).
    void setSettings(const QList<StructSetting*>& members);
    void setOrderedSettings(const QList<StructSetting*>& members) { orderedSettings = members; }
    // The display order built from a member list by their order texts.
    static QList<StructSetting*> buildDisplayOrder(const QList<StructSetting*>& members);

signals:
    void advancedEditedChanged(bool edited);

private:
    QString descriptiveName;
    QString structType;
    QList<StructSetting*> orderedSettings;
    QList<StructSetting*> settings;
    bool advancedEdited = false;
};

}  // namespace HParser
