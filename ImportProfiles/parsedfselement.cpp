#include "ImportProfiles/parsedfselement.h"

#include <QHash>
#include <QStringList>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "VXGenerator/xmltagname.h"

namespace ImportProfiles {

namespace {

bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

double evaluated(HParser::Formula* f) {
    return f != nullptr ? f->evaluate() : 0.0;
}

// What the first setting of a member met: for a num member the limits in force and
// setValue's answer.
struct FirstSetting {
    double minimum = 0.0;
    double maximum = 0.0;
    bool inLimits = true;
};

}  // namespace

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

bool ParsedFSElement::applyTo(HParser::StructSettings* target, MissingText missing) const {
    if (target == nullptr) {
        return true;
    }
    const QList<HParser::StructSetting*> all = target->getSettingsInDependencyOrder();
    QList<HParser::StructSetting*> order;
    QStringList texts;
    QList<HParser::StructSetting*> withoutText;
    for (HParser::StructSetting* m : all) {
        const QString text = valueForKey(m->getKey());
        if (!text.isEmpty()) {
            order.append(m);
            texts.append(text);
            continue;
        }
        withoutText.append(m);
        if (missing == MissingText::EmptyTitles && (m->getName() == QLatin1String("title") ||
                                                    m->getName() == QLatin1String("description"))) {
            m->setValueQuietly(QString());
        }
    }

    QHash<const HParser::StructSetting*, FirstSetting> first;
    target->settleValues(order, texts, [&first](HParser::StructSetting* m, const QString& text) {
        if (first.contains(m)) {
            applyValueText(m, text);
            return;
        }
        m->setEnabled(true);
        FirstSetting f;
        if (m->getKind() == HParser::StructSetting::Num) {
            f.minimum = evaluated(m->getMinimum());
            f.maximum = evaluated(m->getMaximum());
            f.inLimits = applyNumberText(m, text);
        } else {
            applyValueText(m, text);
        }
        first.insert(m, f);
    });
    // A member without a text is enabled only now: an advanced member follows its default
    // formula while the members it is computed from take their values.
    for (HParser::StructSetting* m : withoutText) {
        m->setEnabled(true);
    }

    // A value is judged by its first setting, unless a member set later moved its limits:
    // then by the limits in force now that every value is in.
    bool inLimits = true;
    for (int i = 0; i < order.size(); ++i) {
        HParser::StructSetting* m = order.at(i);
        auto it = first.constFind(m);
        if (it == first.constEnd() || m->getKind() != HParser::StructSetting::Num) {
            continue;
        }
        bool ok = it->inLimits;
        if (!sameNumber(it->minimum, evaluated(m->getMinimum())) ||
            !sameNumber(it->maximum, evaluated(m->getMaximum()))) {
            const double x = texts.at(i).toDouble();
            ok = m->clampToLimits(x) == x;
        }
        inLimits = inLimits && ok;
    }
    return inLimits;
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
    applyTo(c, MissingText::KeepValue);
    return c;
}

}  // namespace ImportProfiles
