#include "tests/support/filedialoganswerer.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QVariant>

namespace TestSupport {

namespace {

const char answerMark[] = "fileDialogAnswer";  // the answer given; a null string cancels
const char triesMark[] = "fileDialogTries";
const int pollMs = 5;
const int maxTries = 2000;  // ten seconds: close it rather than hang the test

void apply(QFileDialog* dialog, const QString& answer) {
    if (answer.isNull()) {
        dialog->reject();
        return;
    }
    // The name goes straight into the name field: selectFile() also changes the folder, and
    // the folder's contents arrive later and may clear the field again.
    if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        edit->setText(answer);
    } else {
        dialog->selectFile(answer);
    }
    QMetaObject::invokeMethod(dialog, "accept");  // the file dialog's own accept()
}

}  // namespace

FileDialogAnswerer::FileDialogAnswerer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(pollMs);
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswerer::poll);
    m_timer.start();
}

void FileDialogAnswerer::choose(const QString& path) {
    m_answers.append(path);
}

void FileDialogAnswerer::cancel() {
    m_answers.append(QString());
}

bool FileDialogAnswerer::allAnswered() const {
    if (!m_answers.isEmpty()) {
        return false;
    }
    for (const Dialog& d : m_seen) {
        if (!d.expected) {
            return false;
        }
    }
    return true;
}

void FileDialogAnswerer::poll() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (dialog == nullptr || !dialog->isVisible()) {
            continue;
        }
        const QVariant given = dialog->property(answerMark);
        if (given.isValid()) {
            // Answered before but still open: an answer given while the dialog is still
            // being set up can be lost, so it is given again, unless a box the dialog
            // opened itself (an overwrite question, say) is waiting in front of it.
            const int tries = dialog->property(triesMark).toInt() + 1;
            dialog->setProperty(triesMark, tries);
            if (tries > maxTries) {
                dialog->reject();
            } else if (QApplication::activeModalWidget() == dialog) {
                apply(dialog, given.toString());
            }
            continue;
        }
        Dialog rec;
        rec.title = dialog->windowTitle();
        rec.directory = dialog->directory().absolutePath();
        rec.nameFilters = dialog->nameFilters();
        rec.mode = dialog->acceptMode();
        rec.parent = dialog->parentWidget();
        QString answer;
        if (m_answers.isEmpty()) {
            rec.expected = false;
        } else {
            answer = m_answers.takeFirst();
        }
        m_seen.append(rec);
        // A QVariant of a null QString stays valid, so the mark tells "answered" apart.
        dialog->setProperty(answerMark, QVariant::fromValue(answer));
        apply(dialog, answer);
    }
}

}  // namespace TestSupport
