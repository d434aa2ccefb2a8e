#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QFileDialog;

namespace TestSupport {

// Answers the next file dialog that opens: records its caption, folder and filter, then
// either picks the given file name and accepts, or cancels (an empty name).
class FileDialogAnswer : public QObject {
    Q_OBJECT
public:
    explicit FileDialogAnswer(const QString& fileName, QObject* parent = nullptr);

    bool seen() const { return m_seen; }
    QString caption() const { return m_caption; }
    QString folder() const { return m_folder; }
    QString filters() const { return m_filters; }

private:
    void poll();

    QTimer m_timer;
    QString m_fileName;
    bool m_seen = false;
    int m_polls = 0;
    QString m_caption;
    QString m_folder;
    QString m_filters;
};

}  // namespace TestSupport
