#include "ImportProfiles/parsedfselement.h"

#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"

namespace ImportProfiles {

ParsedFSElement::ParsedFSElement(QObject* parent) : QObject(parent) {}

QString ParsedFSElement::valueForKey(const QString& key) const {
    const QString tag = XMLGeneratorParser::toXMLTagName(key);
    auto it = values.constFind(tag);
    if (it != values.constEnd()) {
        return it.value();
    }
    return values.value(key);
}

bool ParsedFSElement::applyNumberText(HParser::StructSetting* member, const QString& text) {
    // QString::toDouble reads the C locale whatever the user's locale is.
    return member->setValue(text.toDouble());
}

void ParsedFSElement::applyValueText(HParser::StructSetting* member, const QString& text) {
    switch (member->getKind()) {
        case HParser::StructSetting::Num:
            applyNumberText(member, text);
            break;
        case HParser::StructSetting::Bool:
            member->setValue(text == QLatin1String("true"));
            break;
        case HParser::StructSetting::String:
        case HParser::StructSetting::List:
            member->setValueQuietly(text);
            break;
        default:
            break;
    }
}

HParser::StructSettings* ParsedFSElement::toStructSettings(HParser::Generator* generator) const {
    if (generator == nullptr) {
        return nullptr;
    }
    HParser::StructSettings* s = generator->findStructSettings(values.value("name"));
    if (s == nullptr) {
        return nullptr;
    }
    HParser::StructSettings* c = s->copy();
    for (HParser::StructSetting* member : c->getSettings()) {
        const QString text = valueForKey(member->getKey());
        member->setEnabled(true);
        if (!text.isEmpty()) {
            applyValueText(member, text);
        }
    }
    return c;
}

}  // namespace ImportProfiles
