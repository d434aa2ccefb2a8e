// Linked into a copy of the suite's entry function, this watches a start-up from inside the
// process and reports on standard output, one "PROBE" line per fact:
//  - every modal box or dialog that appears ("PROBE box", title, text), answered with its
//    escape button (the only button of the installation boxes), so a start-up that shows one
//    does not wait for a user;
//  - a firmware tool window shown on its own ("PROBE tool shown", class, title), closed a moment
//    later as a user would close it;
//  - once the first main window has been shown and the event loop runs: its title, the
//    current directory, the application style sheet and font, and the geometry of the
//    central widgets; then the event loop is quit.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

QString oneLine(QString text) {
    return text.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

void say(const QString& line) {
    std::fputs(qPrintable(QStringLiteral("PROBE ") + line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString rect(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

class StartupProbe : public QObject {
public:
    explicit StartupProbe(QObject* parent) : QObject(parent) {
        qApp->installEventFilter(this);
        connect(&boxTimer, &QTimer::timeout, this, &StartupProbe::answerModal);
        boxTimer.start(20);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && !windowSeen) {
            auto* window = qobject_cast<QMainWindow*>(watched);
            if (window && window->isWindow() && isToolWindow(window)) {
                // The firmware tool alone ("-f"): report it, then close it as a user would.
                say(QStringLiteral("tool shown ") +
                    QString::fromLatin1(window->metaObject()->className()) + QLatin1Char('\t') +
                    window->windowTitle());
                QTimer::singleShot(50, window, [window] { window->close(); });
                return false;
            }
            if (window && window->isWindow()) {
                windowSeen = true;
                // Report from the event loop, after the entry function has set the style.
                QTimer::singleShot(0, this, [this, window] { report(window); });
            }
        }
        return false;
    }

private:
    static bool isToolWindow(const QMainWindow* window) {
        return QByteArray(window->metaObject()->className()).contains("FirmwareToolWindow");
    }

    void answerModal() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == lastAnswered) {
            return;
        }
        lastAnswered = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            say(QStringLiteral("box\t") + oneLine(box->windowTitle()) + QLatin1Char('\t') +
                oneLine(box->text()));
            QAbstractButton* button = box->escapeButton();
            if (!button) {
                button = box->defaultButton();
            }
            if (!button && !box->buttons().isEmpty()) {
                button = box->buttons().first();
            }
            if (button) {
                button->click();
            } else {
                box->reject();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            say(QStringLiteral("dialog\t") +
                QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char('\t') +
                oneLine(dialog->windowTitle()));
            dialog->reject();
        }
    }

    void report(QMainWindow* window) {
        say(QStringLiteral("shown ") + QString::fromLatin1(window->metaObject()->className()));
        say(QStringLiteral("title=") + window->windowTitle());
        say(QStringLiteral("cwd=") + QDir::currentPath());
        say(QStringLiteral("styleSheet=") + qApp->styleSheet());
        say(QStringLiteral("font=%1,%2,%3,%4")
                .arg(qApp->font().family())
                .arg(qApp->font().pointSize())
                .arg(qApp->font().weight())
                .arg(qApp->font().italic()));
        say(QStringLiteral("size=%1x%2").arg(window->width()).arg(window->height()));
        if (QWidget* central = window->centralWidget()) {
            for (QObject* child : central->children()) {
                if (auto* w = qobject_cast<QWidget*>(child)) {
                    say(QStringLiteral("geometry ") + w->objectName() + QLatin1Char('=') +
                        rect(w->geometry()));
                }
            }
            for (const char* name :
                 {"addProfileButton", "openProfilesXML", "saveProfilesXML", "deleteAllProfiles"}) {
                auto* button = central->findChild<QPushButton*>(QString::fromLatin1(name));
                say(QStringLiteral("icon ") + QString::fromLatin1(name) + QLatin1Char('=') +
                    QString::number(button && !button->icon().isNull()));
            }
            // The font the window's own widgets show their texts in.
            for (const char* name : {"addProfileButton", "settingsList"}) {
                if (auto* w = central->findChild<QWidget*>(QString::fromLatin1(name))) {
                    say(QStringLiteral("widgetFont ") + QString::fromLatin1(name) +
                        QStringLiteral("=%1,%2").arg(w->font().family()).arg(w->font().pointSize()));
                }
            }
        }
#ifdef Q_OS_UNIX
        // Peak resident memory so far, in kB.
        struct rusage usage {};
        if (getrusage(RUSAGE_SELF, &usage) == 0) {
            say(QStringLiteral("maxrss=%1").arg(usage.ru_maxrss));
        }
#endif
        say(QStringLiteral("done"));
        qApp->quit();
    }

    QTimer boxTimer;
    QWidget* lastAnswered = nullptr;
    bool windowSeen = false;
};

void installStartupProbe() {
    new StartupProbe(qApp);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(installStartupProbe)
