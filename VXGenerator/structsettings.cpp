#include "VXGenerator/structsettings.h"

#include <QSet>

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

void StructSettings::setSettings(const QList<StructSetting*>& members) {
    settings = members;
    for (StructSetting* s : members) {
        s->setParent(this);
    }
}

QList<StructSetting*> StructSettings::buildDisplayOrder(const QList<StructSetting*>& members) {
    const int n = members.size();
    QList<double> orders;
    orders.reserve(n);
    for (StructSetting* s : members) {
        bool ok = false;
        const double o = s->getOrder()->getFormulaText().toDouble(&ok);
        orders.append(ok ? o : 0.0);
    }
    QList<StructSetting*> result;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (orders.at(j) == i) {
                result.append(members.at(j));
                break;
            }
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

StructSettings* StructSettings::copy() const {
    StructSettings* c = cloneDefinition();
    c->resetToDefaults();
    for (StructSetting* m : settings) {
        StructSetting* t = c->getSetting(m->getName());
        if (!t) {
            continue;
        }
        t->enabled = true;
        const QString text = m->getValueString();
        switch (t->getKind()) {
            case StructSetting::Bool:
                t->setValue(text != QLatin1String("false"));
                break;
            case StructSetting::Num:
                t->setValue(text.toDouble());
                break;
            case StructSetting::String:
            case StructSetting::List:
                t->setValue(text);
                break;
            default:
                break;
        }
    }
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
