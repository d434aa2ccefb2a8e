#include "profile_editor/newprofilewizard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include "VXGenerator/generator.h"
#include "VXGenerator/profilesettings.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/newprofileedit.h"
#include "ui_newprofilewizard.h"

NewProfileWizard::NewProfileWizard(HParser::Generator* generator, QWidget* parent)
    : QDialog(parent), form(new Ui_NewProfileWizard), generator(generator) {
    form->setupUi(this);
    profile = new ProfileSettings();

    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Profile Wizard"));
    hide();
    setWindowModality(Qt::ApplicationModal);
    setFixedSize(size());
    // Plain widgets paint the style sheet's border and background only when asked to.
    form->setChem->setAttribute(Qt::WA_StyledBackground, true);
    form->editSettings->setAttribute(Qt::WA_StyledBackground, true);

    form->finishButton->setEnabled(false);
    form->backButton->setEnabled(false);
    buildChemistryPage();
    showChemistryPage();
    show();
}

NewProfileWizard::~NewProfileWizard() {
    // Before the record: the editor's widgets are bound to its struct.
    clearEditPage();
    if (!handedOn) {
        delete profile;
    }
    delete form;
}

void NewProfileWizard::buildChemistryPage() {
    auto* box = new QVBoxLayout(form->setChem);
    box->addItem(new QSpacerItem(0, 5));
    auto* question = new QLabel(
        QStringLiteral("Please choose which type of battery chemistry this profile will be "
                       "charging:"),
        form->setChem);
    question->setWordWrap(true);  // wider than the page in one line
    box->addWidget(question);
    box->addItem(new QSpacerItem(0, 5));
    auto* row = new QWidget(form->setChem);
    auto* buttons = new QHBoxLayout(row);
    for (HParser::StructSettings* chemistry : generator->getChemistrySettings()) {
        auto* button = new QPushButton(chemistry->getDescriptiveName(), row);
        button->setFocusPolicy(Qt::NoFocus);
        connect(button, SIGNAL(clicked()), this, SLOT(on_nextButton_clicked()));
        buttons->insertWidget(0, button);
    }
    box->addWidget(row);
    box->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding));
}

void NewProfileWizard::showChemistryPage() {
    form->subtitle->setText(QStringLiteral("------------------"));
    form->editSettings->hide();
    form->setChem->show();
}

void NewProfileWizard::on_nextButton_clicked() {
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button != nullptr) {
        chooseChemistry(button->text());
    }
}

void NewProfileWizard::chooseChemistry(const QString& chemistry) {
    // An editor left from an earlier choice is bound to the struct that is replaced now.
    clearEditPage();
    form->backButton->setEnabled(true);
    form->finishButton->setEnabled(true);
    form->subtitle->setText(chemistry);
    if (!profile->initialize(chemistry, generator)) {
        // The definitions changed under the open wizard; nothing to edit.
        form->finishButton->setEnabled(false);
        return;
    }
    form->setChem->hide();
    form->editSettings->show();
    auto* editor = new NewProfileEdit(generator, profile, nullptr);
    auto* box = new QVBoxLayout();
    box->addWidget(editor);
    form->editSettings->setLayout(box);
}

void NewProfileWizard::clearEditPage() {
    QLayout* box = form->editSettings->layout();
    if (box == nullptr) {
        return;
    }
    while (QLayoutItem* item = box->takeAt(0)) {
        // Deleted now rather than later: its fields write into the profile's struct when they
        // lose focus, and that struct is replaced by the next chemistry.
        delete item->widget();
        delete item;
    }
    delete box;
}

void NewProfileWizard::on_backButton_clicked() {
    clearEditPage();
    form->backButton->setEnabled(false);
    form->finishButton->setEnabled(false);
    showChemistryPage();
}

void NewProfileWizard::on_finishButton_clicked() {
    if (profile->getSettings() == nullptr) {
        return;
    }
    profile->markAsNew();
    handedOn = true;
    emit newProfileMade(profile);
    close();
}

void NewProfileWizard::on_cancelButton_clicked() {
    close();
}
