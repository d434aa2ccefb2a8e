#pragma once

#include <QDialog>
#include <QString>

class ProfileSettings;
class Ui_NewProfileWizard;

namespace HParser {
class Generator;
}  // namespace HParser

// The dialog that makes a new charging profile: a chemistry page with one button per
// chemistry of the loaded definitions, then an edit page with the new-profile editor. Finish
// hands the profile on with newProfileMade(); Cancel and the close button hand nothing on.
// Shows itself, application-modal, and deletes itself when closed.
class NewProfileWizard : public QDialog {
    Q_OBJECT
public:
    NewProfileWizard(HParser::Generator* generator, QWidget* parent = nullptr);
    ~NewProfileWizard() override;

    ProfileSettings* getProfile() const { return profile; }

signals:
    // The profile belongs to the receiver from then on.
    void newProfileMade(ProfileSettings* profile);

public slots:
    void on_nextButton_clicked();
    void on_backButton_clicked();
    void on_finishButton_clicked();
    void on_cancelButton_clicked();

private:
    void buildChemistryPage();
    void showChemistryPage();
    void chooseChemistry(const QString& chemistry);
    void clearEditPage();

    Ui_NewProfileWizard* form;
    HParser::Generator* generator;
    ProfileSettings* profile;
    bool handedOn = false;
};
