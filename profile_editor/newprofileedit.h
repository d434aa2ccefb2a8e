#pragma once

#include <QWidget>

class ProfileSettings;
class Ui_NewProfileEdit;

namespace HParser {
class Generator;
}

// The editor page of the new-profile wizard: name and description, the basic grid, and the
// "Override Defaults" button with the advanced grid. Always editable.
class NewProfileEdit : public QWidget {
    Q_OBJECT
public:
    NewProfileEdit(HParser::Generator* generator, ProfileSettings* profile,
                   QWidget* parent = nullptr);
    ~NewProfileEdit() override;

signals:
    void editAdvancedSignal(bool advanced);

public slots:
    void editAdvancedSlot(bool advanced);

private:
    Ui_NewProfileEdit* form;
    HParser::Generator* generator;
    ProfileSettings* profile;
    bool advancedMode = false;
};
