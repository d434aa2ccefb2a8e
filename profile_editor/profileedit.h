#pragma once

#include <QWidget>

class AdvancedSettingsGrid;
class BasicSettingsGrid;
class ProfileSettings;
class StatsSettingsGrid;
class Ui_ProfileEdit;

namespace HParser {
class Generator;
}

// The editor of an existing profile: the basic grid, the "Override Defaults" button with the
// advanced grid below it, and the profile's statistics. Editing starts off and is switched
// from outside with enableEditingSlot(bool); every edit goes straight into the profile.
class ProfileEdit : public QWidget {
    Q_OBJECT
public:
    ProfileEdit(HParser::Generator* generator, ProfileSettings* profile, QWidget* parent = nullptr);
    ~ProfileEdit() override;

signals:
    void editAdvancedSignal(bool advanced);
    void enableEditingSignal(bool enabled);

public slots:
    void editAdvancedSlot();
    void enableEditingSlot(bool enabled);

private:
    Ui_ProfileEdit* form;
    HParser::Generator* generator;
    ProfileSettings* profile;
    BasicSettingsGrid* basicGrid;
    AdvancedSettingsGrid* advancedGrid;
    StatsSettingsGrid* statsGrid;
    bool advancedMode;
};
