/*
 * Keeps the single automatic-updates setting in the config file and runs the dialog where the user
 * picks it. readConfigFile opens the file read-only and hands it to parseConfigFile, which sets
 * automaticUpdatesOn and emits parsed(). When the file cannot be opened, the dialog is shown and
 * its "Done" button writes the file instead. editFile shows the same dialog for a later change,
 * and its "Done" rewrites the file. Both paths write through writeConfigFile, which updates the
 * setting and emits parsed() only after the write succeeded.
 */
#include "firmware/configfile.h"

#include <QFile>
#include <QLayout>
#include <QMessageBox>
#include <QStringList>

#include "app/common/safefile.h"
#include "app/common/sharednames.h"
#include "ui_configfile.h"

namespace {

// Lines 1 to 6 of the file, each with its line end (129 characters).
const char fileHeader[] =
    "############################\n"
    "## Configuration Settings ##\n"
    "############################\n"
    "\n"
    "# Any line starting with '#' is ignored\n"
    "\n";

// Appended to both write-failure messages, so the user learns how to check by hand when no setting
// could be saved.
const char manualCheckHint[] =
    " To check for updates manually, go to File -> Check for new Firmware... and File -> Check "
    "for new software...";

}  // namespace

// This first file object is replaced on every openConfigFile call, so it is never opened itself.
ConfigFile::ConfigFile(QWidget* parent)
    : QDialog(parent), ui(new Ui_ConfigFile), file(new QFile(SharedNames::configFile, this)) {
    ui->setupUi(this);
}

ConfigFile::~ConfigFile() {
    delete ui;
}

bool ConfigFile::openConfigFile(int mode) {
    QIODevice::OpenMode openMode;
    switch (mode) {
        case 0:
            openMode = QIODevice::ReadWrite;
            break;
        case 1:
            openMode = QIODevice::ReadOnly;
            break;
        case 2:
            openMode = QIODevice::WriteOnly;
            break;
        default:
            return false;
    }
    // Deleting the old object also closes it if a previous read left it open.
    delete file;
    file = new QFile(SharedNames::configFile, this);
    // Text mode turns CRLF line ends into LF on reading, so parseConfigFile's split on '\n' also
    // works for files written on Windows.
    return file->open(openMode | QIODevice::Text);
}

void ConfigFile::readConfigFile() {
    if (openConfigFile(1)) {
        parseConfigFile();
        file->close();
        return;
    }
    // A missing or unreadable file leaves automaticUpdatesOn false until the user has chosen.
    showDialog(SLOT(writeFile()));
}

void ConfigFile::parseConfigFile() {
    const QString text = QString::fromUtf8(file->readAll());
    // Blank lines are dropped here, so every line below has at least one token and tokens.at(0)
    // cannot fail.
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // Empty parts are kept, so "key  false" with two spaces yields an empty second token, and
        // the setting reads as on.
        const QStringList tokens = line.split(QLatin1Char(' '), Qt::KeepEmptyParts);
        if (tokens.at(0) != SharedNames::automaticUpdatesKey) {
            continue;
        }
        // Only a second token of exactly "false" turns updates off. "key", "key true" and "key
        // yes" all give true, and when several key lines appear the last one wins.
        automaticUpdatesOn = !(tokens.size() > 1 && tokens.at(1) == QLatin1String("false"));
    }
    emit parsed();
}

QString ConfigFile::fileText(bool on) {
    return QLatin1String(fileHeader) + SharedNames::automaticUpdatesKey +
           QStringLiteral(" %1\n").arg(on ? QStringLiteral("true") : QStringLiteral("false"));
}

bool ConfigFile::writeConfigFile() {
    const bool on = ui->autoRadio->isChecked();
    if (!SafeFile::writeUnlessReadOnly(SharedNames::configFile, fileText(on).toUtf8(),
                                       SafeFile::Mode::Text)) {
        return false;
    }
    // The setting changes only after the file was written, so memory and file never disagree.
    automaticUpdatesOn = on;
    emit parsed();
    // Closing on success only. After a failure the dialog stays open for another try.
    close();
    return true;
}

void ConfigFile::writeFile() {
    if (!writeConfigFile()) {
        showWriteFailure(
            QStringLiteral("Cannot Create Config File"),
            QStringLiteral("Unable to create the config file!") + QLatin1String(manualCheckHint));
    }
}

void ConfigFile::rewriteFile() {
    if (!writeConfigFile()) {
        showWriteFailure(QStringLiteral("Cannot Write To Config File"),
                         QStringLiteral("Unable to overwrite the config file!") +
                             QLatin1String(manualCheckHint));
    }
}

void ConfigFile::editFile() {
    if (!automaticUpdatesOn) {
        // When updates are on, the radio buttons are left as they already are.
        ui->manualRadio->setChecked(true);
    }
    showDialog(SLOT(rewriteFile()));
}

void ConfigFile::showDialog(const char* doneSlot) {
    // Exactly one write per click on "Done", however often the dialog was opened.
    disconnect(ui->done, SIGNAL(clicked()), this, nullptr);
    // The earlier disconnect ensures that only the slot passed here receives the click.
    connect(ui->done, SIGNAL(clicked()), this, doneSlot);
    fitText();
    show();
}

void ConfigFile::fitText() {
    // The question wraps: in a font taller than the one the dialog was laid out for it needs
    // more height than the dialog's own, which then grows to show it whole.
    ensurePolished();
    const int needed = layout()->totalHeightForWidth(width());
    if (needed > height()) {
        resize(width(), needed);
    }
}

void ConfigFile::showWriteFailure(const QString& title, const QString& text) {
    // Window-modal and not waited for: the dialog stays open so that "Done" can be pressed
    // again once the box is closed.
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
    // The box is parented to the dialog and deletes itself when closed, so no pointer to it is
    // kept.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->open();
}
