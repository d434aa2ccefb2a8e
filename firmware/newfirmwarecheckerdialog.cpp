/*
 * Runs an update check as a self-deleting modal dialog. checkForFirmware or checkForSoftware sets
 * the labels, shows the dialog, creates a checker and starts its fetch. The information arrives in
 * onFirmwareInfoDownloaded or onSoftwareInfoDownloaded, which either starts the bundle download or
 * finishes; onError finishes on any failure. The progress bar stays busy until setFinished sets a
 * 0..100 range and relabels the main button Close. Pressing it closes the dialog, and
 * WA_DeleteOnClose then deletes the dialog together with its checker and form.
 */
#include "firmware/newfirmwarecheckerdialog.h"

#include <QDesktopServices>
#include <QUrl>

#include "app/boxes/messageboxes.h"
#include "app/common/sharednames.h"
#include "device_link/core/bundleinfo.h"
#include "firmware/newfirmwarechecker.h"
#include "ui_newfirmwarecheckerdialog.h"

namespace NewFirmwareChecker {

UpdateCheckerDialog::UpdateCheckerDialog(QWidget* parent)
    : QDialog(parent), form(new Ui_NewFirmwareCheckerDialog) {
    form->setupUi(this);
    // With this attribute the destructor runs when the dialog closes, so nothing may use the
    // dialog after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    form->status->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                          Qt::LinksAccessibleByKeyboard);
    // Lets the link built in onSoftwareInfoDownloaded open in the system's browser.
    form->status->setOpenExternalLinks(true);
}

UpdateCheckerDialog::~UpdateCheckerDialog() {
    delete checker;
    delete form;
}

void UpdateCheckerDialog::runFirmwareCheck(QWidget* parent) {
    auto* dialog = new UpdateCheckerDialog(parent);
    // The check starts before exec(), so its replies are handled inside exec()'s event loop.
    dialog->checkForFirmware();
    dialog->exec();  // deletes the dialog when it closes
}

// Every text but the software link is shown as plain text, whatever the server sent.
void UpdateCheckerDialog::showStatus(const QString& text) {
    // The format is reset before every text because onSoftwareInfoDownloaded switches the label to
    // rich text.
    form->status->setTextFormat(Qt::PlainText);
    form->status->setText(text);
}

void UpdateCheckerDialog::setBusy() {
    form->progressBar->setMinimum(0);
    // A minimum and maximum of 0 make the progress bar show a busy indicator instead of a value.
    form->progressBar->setMaximum(0);
    form->progressBar->setValue(0);
}

void UpdateCheckerDialog::setFinished(int value) {
    form->progressBar->setMaximum(100);
    form->progressBar->setValue(value);
    form->mainButton->setText(QStringLiteral("Close"));
}

void UpdateCheckerDialog::checkForFirmware() {
    setWindowTitle(QStringLiteral("Firmware Checker"));
    form->installedVersion->setText(QStringLiteral("v") +
                                    BundleInfo::value(QStringLiteral("bundle_version")));
    show();
    checker = new NewFirmwareChecker();
    connect(checker, &NewFirmwareChecker::infoDownloaded, this,
            [this](const QMap<QString, QString>& firmwareInfo, const QMap<QString, QString>&) {
                onFirmwareInfoDownloaded(firmwareInfo);
            });
    connect(checker, SIGNAL(firmwareDownloaded()), this, SLOT(onFirmwareDownloaded()));
    connect(checker, SIGNAL(error()), this, SLOT(onError()));
    connect(form->mainButton, SIGNAL(clicked()), this, SLOT(onMainButtonPressed()));
    checker->checkForUpdates();
    showStatus(QStringLiteral("Checking for Firmware Updates..."));
    setBusy();
}

void UpdateCheckerDialog::onFirmwareInfoDownloaded(QMap<QString, QString> firmwareInfo) {
    form->latestVersion->setText(QStringLiteral("v") +
                                 firmwareInfo[QStringLiteral("current_version")]);
    // Compares the checker's own stored information with the installed bundle version, not the map
    // that was passed in.
    if (checker->isNewFirmwareAvailable()) {
        showStatus(QStringLiteral("Downloading Firmware..."));
        setBusy();
        checker->downloadFirmware();
    } else {
        showStatus(QStringLiteral("Firmware already up-to-date"));
        setFinished(100);
    }
}

void UpdateCheckerDialog::onFirmwareDownloaded() {
    // Emitted before the modal box opens and blocks this handler.
    emit newBundle();
    showStatus(QStringLiteral("Latest Firmware Downloaded!"));
    setFinished(100);
    MessageBoxes::showNewFirmwareDownloaded(this);
}

void UpdateCheckerDialog::checkForSoftware() {
    setWindowTitle(QStringLiteral("Software Updates"));
    form->title->setText(QStringLiteral("Software Checker"));
    form->installedVersion->setText(QString::fromLatin1(SharedLiterals::softwareVersion));
    show();
    checker = new NewFirmwareChecker();
    connect(checker, SIGNAL(infoDownloaded(QMap<QString, QString>, QMap<QString, QString>)), this,
            SLOT(onSoftwareInfoDownloaded(QMap<QString, QString>, QMap<QString, QString>)));
    connect(checker, SIGNAL(error()), this, SLOT(onError()));
    connect(form->mainButton, SIGNAL(clicked()), this, SLOT(onMainButtonPressed()));
    showStatus(QStringLiteral("Checking for Software Updates..."));
    setBusy();
    checker->checkForUpdates();
}

void UpdateCheckerDialog::onSoftwareInfoDownloaded(QMap<QString, QString>,
                                                   QMap<QString, QString> softwareInfo) {
    form->latestVersion->setText(QStringLiteral("v") + softwareInfo[QStringLiteral("sw_version")]);
    setFinished(100);
    if (checker->isNewSoftwareAvailable()) {
        // The address is escaped before it goes into the href attribute of rich text.
        const QString page = UpdateServer::softwarePageAddress().toHtmlEscaped();
        form->status->setTextFormat(Qt::RichText);
        form->status->setText(QStringLiteral("Update available <a href=\"") + page +
                              QStringLiteral("\">here</a>!"));
        MessageBoxes::showNewSoftwareAvailable(this);
    } else {
        showStatus(QStringLiteral("Software already up-to-date"));
    }
}

void UpdateCheckerDialog::onError() {
    showStatus(QStringLiteral("Error!"));
    // The value 0 leaves the bar empty, marking the failure.
    setFinished(0);
    MessageBoxes::showUpdateCheckError(this);
}

void UpdateCheckerDialog::onMainButtonPressed() {
    close();
}

}  // namespace NewFirmwareChecker
