#include "tests/xml/filedialoganswer.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

namespace TestSupport {

FileDialogAnswer::FileDialogAnswer(const QString& fileName, QObject* parent)
    : QObject(parent), m_fileName(fileName) {
    connect(&m_timer, &QTimer::timeout, this, &FileDialogAnswer::poll);
    m_timer.start(10);
}

void FileDialogAnswer::poll() {
    const bool giveUp = ++m_polls > 1000;  // ten seconds: close it rather than hang the test
    if (giveUp) {
        m_timer.stop();
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (dialog == nullptr || !dialog->isVisible()) {
            continue;
        }
        // Polling goes on until the dialog has closed: an answer given while it is still
        // being set up can be lost.
        if (!m_seen) {
            m_seen = true;
            m_caption = dialog->windowTitle();
            m_folder = dialog->directory().absolutePath();
            m_filters = dialog->nameFilters().join(";;");
        }
        if (m_fileName.isEmpty() || giveUp) {
            dialog->reject();
        } else {
            // The name goes straight into the name field: selectFile() also changes the
            // folder, and the folder's contents arrive later and may clear the field again.
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                edit->setText(m_fileName);
            } else {
                dialog->selectFile(m_fileName);
            }
            QMetaObject::invokeMethod(dialog, "accept");
        }
        return;
    }
    if (m_seen) {
        m_timer.stop();
    }
}

}  // namespace TestSupport
