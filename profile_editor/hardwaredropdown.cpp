#include "profile_editor/hardwaredropdown.h"

#include <QSignalBlocker>
#include <QVariant>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"

HardwareDropdown::HardwareDropdown(HParser::Generator* generator, QWidget* parent)
    : QComboBox(parent), generator(generator) {
    addItem(QStringLiteral("24V"), 24);
    addItem(QStringLiteral("48V"), 48);
    addItem(QStringLiteral("72V"), 72);
    setCurrentIndex(1);
    currentItem = 1;
    previousItem = -1;
    // Connected only now, so that building the items applies nothing and emits nothing.
    connect(this, SIGNAL(currentIndexChanged(int)), this, SLOT(newItemChosen()));
}

void HardwareDropdown::newItemChosen() {
    overwritten.clear();
    const bool written = applyHardwareLimits();
    previousItem = currentItem;
    currentItem = QComboBox::currentIndex();

    // The profile list answers synchronously; a refusal arrives as revertLimits() while the
    // signal is still being delivered.
    choosing = true;
    reverted = false;
    emit newLimits();
    choosing = false;
    if (!reverted && (written || !generator->isMasterLoaded())) {
        appliedIndex = currentItem;
    }
    overwritten.clear();
}

void HardwareDropdown::disable() {
    const int match = findData(generator->getHardwareVoltage());
    if (match != QComboBox::currentIndex()) {
        setCurrentIndex(match);  // runs newItemChosen() through currentIndexChanged
    }
    appliedIndex = QComboBox::currentIndex();
    setEnabled(false);
}

void HardwareDropdown::enable() {
    setEnabled(true);
    if (applyHardwareLimits()) {
        appliedIndex = QComboBox::currentIndex();
    } else {
        // Nothing selected: the freshly loaded master definitions keep their own maxima.
        appliedIndex = findData(generator->getHardwareVoltage());
    }
    overwritten.clear();
}

void HardwareDropdown::revertLimits() {
    if (!choosing) {
        // Outside a choice there is nothing refused; go back as a user choice would.
        if (previousItem >= 0) {
            setCurrentIndex(previousItem);
        }
        return;
    }
    reverted = true;
    if (!generator->isMasterLoaded()) {
        // The connected device's definitions are in force; the selector keeps showing it.
        return;
    }
    // Put back the maxima the refused choice replaced, newest first, and show the variant
    // they belong to. No signal: the profiles were left as they were, so there is nothing to
    // check again and no question to repeat.
    for (int i = overwritten.size() - 1; i >= 0; --i) {
        overwritten.at(i).member->setMaximum(overwritten.at(i).text);
    }
    overwritten.clear();
    {
        const QSignalBlocker blocker(this);
        setCurrentIndex(appliedIndex);
    }
    previousItem = currentItem;
    currentItem = appliedIndex;
}

bool HardwareDropdown::applyHardwareLimits() {
    if (!generator->isMasterLoaded()) {
        return false;
    }
    bool ok = false;
    const int data = currentData().toInt(&ok);
    if (!ok) {
        return false;
    }
    int nominalVoltage = 0;
    int maxVoltage = 0;
    int maxCurrent = 0;
    switch (data) {
        case 48:
            nominalVoltage = 48;
            maxVoltage = 63;
            maxCurrent = 8;
            break;
        case 72:
            nominalVoltage = 72;
            maxVoltage = 103;
            maxCurrent = 5;
            break;
        case 24:
            nominalVoltage = 24;
            maxVoltage = 34;
            maxCurrent = 15;
            break;
        default:
            return false;
    }
    setNickelLimits(nominalVoltage, maxVoltage, maxCurrent);
    setLeadLimits(maxVoltage, maxCurrent);
    setLithiumLimits(maxVoltage, maxCurrent);
    return true;
}

void HardwareDropdown::setNickelLimits(int nominalVoltage, int maxVoltage, int maxCurrent) {
    setMaximum(QStringLiteral("Nickel"), "nominal_full_V", nominalVoltage);
    setMaximum(QStringLiteral("Nickel"), "max_V", maxVoltage);
    setMaximum(QStringLiteral("Nickel"), "bulk_I", maxCurrent);
}

void HardwareDropdown::setLeadLimits(int maxVoltage, int maxCurrent) {
    setMaximum(QStringLiteral("Lead"), "full_V", maxVoltage);
    setMaximum(QStringLiteral("Lead"), "bulk_I", maxCurrent);
}

void HardwareDropdown::setLithiumLimits(int maxVoltage, int maxCurrent) {
    setMaximum(QStringLiteral("Lithium"), "full_V", maxVoltage);
    setMaximum(QStringLiteral("Lithium"), "bulk_I", maxCurrent);
}

void HardwareDropdown::setMaximum(const QString& chemistry, const char* member, int maximum) {
    HParser::StructSettings* chem = generator->structSetting(chemistry);
    if (!chem) {
        return;  // a chemistry the loaded definitions lack is skipped
    }
    HParser::StructSetting* setting = chem->getSetting(QLatin1String(member));
    if (!setting) {
        return;  // so is a member the struct lacks
    }
    // The value in force before, as a plain number: restoring it needs no other member.
    overwritten.append({setting, HParser::numberToValueText(setting->getMaximum()->evaluate())});
    setting->setMaximum(QString::number(maximum));
}
