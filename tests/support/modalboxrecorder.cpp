/*
 * Polls every 5 ms for a visible message box and records its title, text, icon, buttons and
 * default button. It then answers the box with the next queued answer: a standard button, a button
 * found by its text, Escape or close. A box that appears with no answer queued is recorded as
 * unexpected and escaped. allAnswered and problems report unused answers and unexpected boxes, and
 * waitForBoxes runs the event loop until enough boxes are recorded.
 */
#include "tests/support/modalboxrecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace TestSupport {

ModalBoxRecorder::ModalBoxRecorder(QObject* parent) : QObject(parent) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxRecorder::poll);
    m_timer.start();
}

ModalBoxRecorder::~ModalBoxRecorder() = default;

void ModalBoxRecorder::answer(QMessageBox::StandardButton button) {
    m_answers.append({Answer::Standard, button, QString(), {}});
}

// The callback runs just before the button is clicked and may close the box itself; that is
// recorded as "<gone>".
void ModalBoxRecorder::answer(QMessageBox::StandardButton button, std::function<void()> first) {
    m_answers.append({Answer::Standard, button, QString(), std::move(first)});
}

void ModalBoxRecorder::answerText(const QString& buttonText) {
    m_answers.append({Answer::Text, QMessageBox::NoButton, buttonText, {}});
}

void ModalBoxRecorder::answerEscape() {
    m_answers.append({Answer::Escape, QMessageBox::NoButton, {}, {}});
}

void ModalBoxRecorder::answerClose() {
    m_answers.append({Answer::Close, QMessageBox::NoButton, {}, {}});
}

// True only when every queued answer was used and no box came unexpected.
bool ModalBoxRecorder::allAnswered() const {
    if (!m_answers.isEmpty()) {
        return false;
    }
    for (const Box& b : m_seen) {
        if (!b.expected) {
            return false;
        }
    }
    return true;
}

QString ModalBoxRecorder::problems() const {
    QStringList out;
    if (!m_answers.isEmpty()) {
        out << QStringLiteral("%1 expected box(es) did not appear").arg(m_answers.size());
    }
    for (const Box& b : m_seen) {
        if (!b.expected) {
            out << QStringLiteral("unexpected box \"%1\": %2").arg(b.title, b.text);
        }
    }
    return out.join(QStringLiteral("; "));
}

// QTest::qWait processes events, so the poll timer keeps answering boxes while this waits; it
// returns false on timeout.
bool ModalBoxRecorder::waitForBoxes(int count, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (m_seen.size() < count && t.elapsed() < timeoutMs) {
        QTest::qWait(5);
    }
    return m_seen.size() >= count;
}

void ModalBoxRecorder::poll() {
    QWidget* modal = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (!box) {
        // A box may be visible but not yet active on the offscreen platform.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* candidate = qobject_cast<QMessageBox*>(w);
            if (candidate && candidate->isVisible()) {
                box = candidate;
                break;
            }
        }
    }
    // m_handled stops a box that is still visible after its click from being answered twice.
    if (!box || !box->isVisible() || m_handled.contains(box)) {
        return;
    }
    handle(box);
}

static QString plainButtonText(const QAbstractButton* b) {
    return b->text();
}

void ModalBoxRecorder::handle(QMessageBox* box) {
    m_handled.append(box);
    // The entry is dropped on destruction, so a later box that reuses the same address is handled
    // again.
    connect(box, &QObject::destroyed, this, [this, box]() { m_handled.removeAll(box); });

    Box rec;
    rec.title = box->windowTitle();
    rec.text = box->text();
    rec.icon = box->icon();
    for (QAbstractButton* b : box->buttons()) {
        rec.buttonTexts << plainButtonText(b);
        rec.standardButtons << box->standardButton(b);
    }
    if (QPushButton* d = box->defaultButton()) {
        rec.defaultButtonText = d->text();
        rec.defaultStandardButton = box->standardButton(d);
    }

    // The Escape key, the callback or the click can delete the box, and the QPointer turns null
    // when that happens.
    QPointer<QMessageBox> guard(box);
    if (m_answers.isEmpty()) {
        rec.expected = false;
        rec.answeredWith = QStringLiteral("<Escape>");
        m_seen.append(rec);
        QTest::keyClick(box, Qt::Key_Escape);
        // If Escape did not close the box, it is closed with Cancel so the code under test cannot
        // hang.
        if (guard && guard->isVisible()) {
            guard->done(QMessageBox::Cancel);
        }
        return;
    }

    const Answer a = m_answers.takeFirst();
    if (a.first) {
        a.first();
        // Lets the callback's queued effects take place before the guard is checked.
        QCoreApplication::processEvents();
        if (!guard) {
            rec.answeredWith = QStringLiteral("<gone>");
            m_seen.append(rec);
            return;
        }
    }
    QAbstractButton* target = nullptr;
    switch (a.kind) {
        case Answer::Standard:
            target = box->button(a.button);
            break;
        case Answer::Text:
            // With several matching buttons, the last one wins; with none, target stays null.
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == a.text) {
                    target = b;
                }
            }
            break;
        case Answer::Escape:
            rec.answeredWith = QStringLiteral("<Escape>");
            m_seen.append(rec);
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        case Answer::Close:
            rec.answeredWith = QStringLiteral("<Close>");
            m_seen.append(rec);
            box->close();
            return;
    }
    // A missing standard or text button marks the box unexpected and closes it with Cancel, so
    // problems() reports it.
    if (!target) {
        rec.expected = false;
        rec.answeredWith = QStringLiteral("<missing button>");
        m_seen.append(rec);
        box->done(QMessageBox::Cancel);
        return;
    }
    rec.answeredWith = target->text();
    m_seen.append(rec);
    // A real click goes through the box's own button handling, so the box returns that button's
    // result.
    QTest::mouseClick(target, Qt::LeftButton);
}

}  // namespace TestSupport
