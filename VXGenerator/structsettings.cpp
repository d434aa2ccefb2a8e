#include "VXGenerator/structsettings.h"

#include <QSet>
#include <QVector>
#include <algorithm>
#include <cmath>

#include "VXGenerator/formula.h"
#include "VXGenerator/structsetting.h"

namespace HParser {

StructSettings::StructSettings(QObject* parent) : QObject(parent) {}

StructSettings::~StructSettings() = default;

StructSetting* StructSettings::getSetting(const QString& name) const {
    for (StructSetting* s : settings) {
        if (s->getName() == name) {
            return s;
        }
    }
    return nullptr;
}

QString StructSettings::valueText(const StructSettings* s, const QString& memberName) {
    const StructSetting* m = s != nullptr ? s->getSetting(memberName) : nullptr;
    return m != nullptr ? m->getValueString() : QString();
}

void StructSettings::setSettings(const QList<StructSetting*>& members) {
    settings = members;
    for (StructSetting* s : members) {
        s->setParent(this);
    }
}

QList<StructSetting*> StructSettings::buildDisplayOrder(const QList<StructSetting*>& members) {
    // Position i takes the first member in file order whose order text reads as i; negative,
    // fractional, too large and repeated orders take no position. A text that is no number
    // reads as 0.
    const int n = members.size();
    QVector<StructSetting*> byPosition(n, nullptr);
    for (StructSetting* s : members) {
        bool ok = false;
        double o = s->getOrder()->getFormulaText().toDouble(&ok);
        if (!ok) {
            o = 0.0;
        }
        if (o >= 0.0 && o < n && o == std::floor(o)) {
            StructSetting*& taken = byPosition[static_cast<int>(o)];
            if (!taken) {
                taken = s;
            }
        }
    }
    QList<StructSetting*> result;
    for (StructSetting* s : byPosition) {
        if (s) {
            result.append(s);
        }
    }
    return result;
}

void StructSettings::resetToDefaults() {
    for (StructSetting* s : settings) {
        s->bindFormulas(settings);
    }
    for (StructSetting* s : settings) {
        s->connectFormulaVariables();
    }
    for (StructSetting* s : settings) {
        s->connectFormulasToRecheck();
    }
    for (StructSetting* s : settings) {
        s->resetToDefault();
    }
}

QList<StructSetting*> StructSettings::getSettingsInDependencyOrder() const {
    QList<StructSetting*> result;
    QList<StructSetting*> setAside;
    QSet<QString> placed;
    for (StructSetting* s : settings) {
        bool ready = true;
        for (const QString& v : s->getFormulaVariableNames()) {
            if (!placed.contains(v)) {
                ready = false;
                break;
            }
        }
        if (ready) {
            result.append(s);
            placed.insert(s->getDisplayName());
        } else {
            setAside.append(s);
        }
    }
    return result + setAside;
}

bool StructSettings::applyLimitsFrom(const StructSettings* other) {
    if (!other) {
        return true;
    }
    for (StructSetting* m : getSettingsInDependencyOrder()) {
        const StructSetting* o = other->getSetting(m->getName());
        if (!o) {
            continue;  // a member the other struct lacks keeps its limits
        }
        if (!m->copyFormulasFrom(o, settings)) {
            return false;
        }
    }
    return true;
}

namespace {

// One member's value from its value text, under the value rules.
void setFromText(StructSetting* t, const QString& text) {
    switch (t->getKind()) {
        case StructSetting::Bool:
            t->setValue(text != QLatin1String("false"));
            break;
        case StructSetting::Num:
            t->setValue(text.toDouble());
            break;
        case StructSetting::String:
        case StructSetting::List:
            // Taken whole: a text read from a device may fill its whole field, one character
            // more than an edit may type, and a copy must not cut it.
            if (t->getValueString() != text) {
                t->setValueQuietly(text);
                emit t->valueChanged();
            }
            break;
        default:
            break;
    }
}

}  // namespace

void StructSettings::setValuesFrom(const StructSettings* source) {
    if (!source || source == this) {
        return;
    }
    QList<StructSetting*> order;
    QStringList texts;
    for (const StructSetting* m : source->getSettingsInDependencyOrder()) {
        if (StructSetting* t = getSetting(m->getName())) {
            order.append(t);
            texts.append(m->getValueString());
        }
    }
    settleValues(order, texts, setFromText);
}

void StructSettings::settleValues(const QList<StructSetting*>& order, const QStringList& texts,
                                  const std::function<void(StructSetting*, const QString&)>& set) {
    // A value set before the members its limits use can be clamped by their values of the
    // moment (a start voltage above the default of a later full voltage). Each pass sets
    // every value again; a value whose formula inputs are in place stays, so a chain of n
    // formulas settles within n passes. The passes stop once nothing changes.
    const int n = std::min(order.size(), texts.size());
    QStringList before;
    for (int pass = 0; pass <= n; ++pass) {
        for (int i = 0; i < n; ++i) {
            set(order.at(i), texts.at(i));
        }
        bool same = true;
        for (int i = 0; i < n && same; ++i) {
            same = order.at(i)->getValueString() == texts.at(i);
        }
        QStringList after;
        for (const StructSetting* t : settings) {
            after.append(t->getValueString());
        }
        if (same || after == before) {
            return;
        }
        before = after;
    }
}

StructSettings* StructSettings::copy() const {
    StructSettings* c = cloneDefinition();
    c->resetToDefaults();
    for (StructSetting* t : c->settings) {
        t->markEnabled(true);
    }
    c->setValuesFrom(this);
    return c;
}

bool StructSettings::equals(const StructSettings* other) const {
    if (!other || descriptiveName != other->descriptiveName || structType != other->structType) {
        return false;
    }
    for (StructSetting* m : settings) {
        const StructSetting* o = other->getSetting(m->getName());
        if (!o || o->getValueString() != m->getValueString()) {
            return false;
        }
    }
    return true;
}

StructSettings* StructSettings::cloneDefinition() const {
    auto* c = new StructSettings(nullptr);
    c->descriptiveName = descriptiveName;
    c->structType = structType;
    QList<StructSetting*> members;
    members.reserve(settings.size());
    for (StructSetting* s : settings) {
        members.append(s->clone());
    }
    c->setSettings(members);
    c->orderedSettings = buildDisplayOrder(members);
    c->setAdvancedEdited(advancedEdited);
    return c;
}

void StructSettings::setAdvancedEdited(bool edited) {
    advancedEdited = edited;
    emit advancedEditedChanged(edited);
}

}  // namespace HParser
