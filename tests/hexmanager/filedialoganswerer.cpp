/*
 * Answers file dialogs for a test. A 5 ms timer polls the top-level widgets for visible file
 * dialogs not yet marked, records each one's title, folder, filters, mode and parent, and answers
 * it with the first queued answer: a path is selected and accepted, and a null string rejects the
 * dialog. A dialog that comes with no answer queued is recorded as unexpected and rejected.
 */
#include "tests/hexmanager/filedialoganswerer.h"

#include <QApplication>
#include <QDir>
#include <QVariant>

namespace {
// Property set on each dialog once it is handled, so a later poll never answers it twice.
const char answeredMark[] = "fileDialogAnswered";
}

FileDialogAnswerer::FileDialogAnswerer(QObject* parent) : QObject(parent) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswerer::poll);
    m_timer.start();
}

void FileDialogAnswerer::choose(const QString& path) {
    m_answers.append(path);
}

void FileDialogAnswerer::cancel() {
    m_answers.append(QString());
}

// Fails while answers are still queued or any dialog came unasked.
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
        if (dialog == nullptr || !dialog->isVisible() || dialog->property(answeredMark).toBool()) {
            continue;
        }
        dialog->setProperty(answeredMark, true);
        Dialog rec;
        rec.title = dialog->windowTitle();
        rec.directory = dialog->directory().absolutePath();
        rec.nameFilters = dialog->nameFilters();
        rec.mode = dialog->acceptMode();
        rec.parent = dialog->parentWidget();
        // An unasked dialog is still recorded, so allAnswered reports it, and is rejected so the
        // test does not hang.
        if (m_answers.isEmpty()) {
            rec.expected = false;
            m_seen.append(rec);
            dialog->reject();
            continue;
        }
        const QString answer = m_answers.takeFirst();
        m_seen.append(rec);
        if (answer.isNull()) {
            dialog->reject();
        } else {
            dialog->selectFile(answer);
            static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept()
        }
    }
}
