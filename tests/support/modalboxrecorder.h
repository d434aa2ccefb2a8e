#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace TestSupport {

// Watches for modal message boxes while a test runs the code under test, records each box
// and answers it with the next queued answer. A box that appears with no answer queued is
// recorded as unexpected and closed with Escape so that the test cannot hang.
//
//   ModalBoxRecorder boxes;
//   boxes.answer(QMessageBox::Yes);
//   codeThatAsks();
//   QVERIFY2(boxes.allAnswered(), qPrintable(boxes.problems()));
//   QCOMPARE(boxes.seen().at(0).title, QString("Delete All Profiles?"));
class ModalBoxRecorder : public QObject {
    Q_OBJECT
public:
    struct Box {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttonTexts;                             // in QMessageBox::buttons() order
        QList<QMessageBox::StandardButton> standardButtons;  // NoButton for custom buttons
        QString defaultButtonText;                           // empty when no default is set
        QMessageBox::StandardButton defaultStandardButton = QMessageBox::NoButton;
        QString answeredWith;  // button text, "<Escape>" or "<Close>"
        bool expected = true;
    };

    explicit ModalBoxRecorder(QObject* parent = nullptr);
    ~ModalBoxRecorder() override;

    // Queue answers, used in order by the next boxes.
    void answer(QMessageBox::StandardButton button);
    // The same, after running `first` while the box is still up (for what happens meanwhile,
    // such as a window closed behind the box).
    void answer(QMessageBox::StandardButton button, std::function<void()> first);
    void answerText(const QString& buttonText);  // clicks the button showing this text
    void answerEscape();
    void answerClose();  // the title-bar close button

    const QList<Box>& seen() const { return m_seen; }
    // True when every queued answer was used and no box came unexpected.
    bool allAnswered() const;
    // Human readable account of unused answers and unexpected boxes.
    QString problems() const;
    // Waits (running the event loop) until `count` boxes have been seen or the timeout ends.
    bool waitForBoxes(int count, int timeoutMs = 5000);

private:
    struct Answer {
        enum Kind { Standard, Text, Escape, Close } kind;
        QMessageBox::StandardButton button = QMessageBox::NoButton;
        QString text;
        std::function<void()> first;
    };
    void poll();
    void handle(QMessageBox* box);

    QTimer m_timer;
    QList<Answer> m_answers;
    QList<Box> m_seen;
    QList<QMessageBox*> m_handled;
};

}  // namespace TestSupport
