#pragma once

#include <QComboBox>
#include <QList>
#include <QString>

namespace HParser {
class Generator;
class StructSetting;
}  // namespace HParser

// The hardware variant selector of the toolbar: "24V", "48V" and "72V". A choice writes that
// variant's voltage and current maxima into the chemistry structs of the loaded master
// definitions and asks the profile list to check its profiles against them. While a device is
// connected it shows the device's own variant and cannot be changed.
class HardwareDropdown : public QComboBox {
    Q_OBJECT
public:
    HardwareDropdown(HParser::Generator* generator, QWidget* parent = nullptr);

    int getCurrentIndex() const { return currentItem; }
    int getPreviousIndex() const { return previousItem; }
    // The item whose limits are in force in the master definitions; -1 when none is.
    int getAppliedIndex() const { return appliedIndex; }

signals:
    void newLimits();

public slots:
    void newItemChosen();
    void disable();
    void enable();
    void revertLimits();

private:
    // One maximum written by a choice, with the text it had before, for going back.
    struct SavedMaximum {
        HParser::StructSetting* member;
        QString text;
    };

    // False when nothing was written (hardware-specific definitions, or no item selected).
    bool applyHardwareLimits();
    void setNickelLimits(int nominalVoltage, int maxVoltage, int maxCurrent);
    void setLeadLimits(int maxVoltage, int maxCurrent);
    void setLithiumLimits(int maxVoltage, int maxCurrent);
    void setMaximum(const QString& chemistry, const char* member, int maximum);

    HParser::Generator* generator;
    int currentItem = 1;
    int previousItem = -1;
    // The master definitions carry the 48 V maxima, so "48V" is in force at start.
    int appliedIndex = 1;
    // Set while a choice waits for the profile list's answer.
    bool choosing = false;
    bool reverted = false;
    QList<SavedMaximum> overwritten;
};
