#pragma once

#include <QMap>
#include <QObject>
#include <QString>

namespace HParser {
class Generator;
class StructSetting;
class StructSettings;
}  // namespace HParser

namespace ImportProfiles {

// One struct's worth of settings read from a device image or a profile file: a map from
// setting key (in its tag-name form, see XMLGeneratorParser::toXMLTagName) to value text, plus
// "name" (the struct's descriptive name) and "type".
class ParsedFSElement : public QObject {
    Q_OBJECT
public:
    explicit ParsedFSElement(QObject* parent = nullptr);

    QMap<QString, QString> getValues() const { return values; }
    void setValues(const QMap<QString, QString>& newValues) { values = newValues; }
    int getId() const { return id; }
    void setId(int newId) { id = newId; }
    bool isModifiable() const { return modifiable; }
    void setModifiable(bool on) { modifiable = on; }

    // The value text stored for a member's key: looked up in the key's tag-name form, which
    // both readers store, then as the key itself. Empty when neither is present.
    QString valueForKey(const QString& key) const;

    // A new copy of the generator's struct named by "name", filled from the element; null
    // when no struct has that name. The caller owns the copy.
    HParser::StructSettings* toStructSettings(HParser::Generator* generator) const;

    // How applyTo() treats a member for which the element holds no text.
    enum class MissingText {
        KeepValue,    // the member keeps its value
        EmptyTitles,  // so do all but "title" and "description", which become empty
    };
    // Sets every member of target for which the element holds a text, converted by the
    // member's kind, and marks every member enabled. The values go in together, so that a
    // value whose limits use a member that comes later is judged with that member's value
    // from the element, not its old one. False when a num value lies outside the limits
    // (it is then cut to them).
    bool applyTo(HParser::StructSettings* target, MissingText missing) const;

    // Converts a value text into a member's value by the member's kind.
    static void applyValueText(HParser::StructSetting* member, const QString& text);
    // The same for num members, with setValue's answer (false when a limit applied).
    static bool applyNumberText(HParser::StructSetting* member, const QString& text);

private:
    int id = 0;
    // A profile built from an element that carries no "modifiable" value stays editable.
    bool modifiable = true;
    QMap<QString, QString> values;
};

}  // namespace ImportProfiles
