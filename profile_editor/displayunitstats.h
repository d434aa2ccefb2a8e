#pragma once

#include <QDialog>

class Ui_DisplayUnitStats;

namespace HParser {
class Generator;
}

// The "Device Lifetime Stats" dialog: a read-only table of the device's lifetime statistics.
class DisplayUnitStats : public QDialog {
    Q_OBJECT
public:
    DisplayUnitStats(HParser::Generator* generator, QWidget* parent = nullptr);
    ~DisplayUnitStats() override;

public slots:
    // Hides the dialog; it is not deleted.
    void on_OKButtonClicked();

private:
    Ui_DisplayUnitStats* form;
    HParser::Generator* generator;
};
