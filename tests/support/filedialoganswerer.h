#pragma once

#include <QFileDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace TestSupport {

// Watches for the standard file dialogs while the code under test runs, records each and
// answers it with the next queued path (put in the name field and accepted) or a cancel. A
// dialog that appears with no answer queued is recorded as unexpected and cancelled.
class FileDialogAnswerer : public QObject {
    Q_OBJECT
public:
    struct Dialog {
        QString title;
        QString directory;  // absolute path of the folder the dialog opened in
        QStringList nameFilters;
        QFileDialog::AcceptMode mode = QFileDialog::AcceptOpen;
        QWidget* parent = nullptr;
        bool expected = true;
    };

    explicit FileDialogAnswerer(QObject* parent = nullptr);

    void choose(const QString& path);
    void cancel();

    const QList<Dialog>& seen() const { return m_seen; }
    bool allAnswered() const;

private:
    void poll();

    QTimer m_timer;
    QList<QString> m_answers;  // a null string cancels
    QList<Dialog> m_seen;
};

}  // namespace TestSupport
