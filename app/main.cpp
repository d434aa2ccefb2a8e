#include <QApplication>
#include <QFont>
#include <QString>

#include "app/shell/mainwindow.h"

#ifndef Q_OS_WIN
#include "platform_ports/linuxportsource.h"
#endif

namespace {

const char applicationStyleSheet[] =
    "QLineEdit{border-color: rgb(176, 174, 171);border-width:  2px;border-style: inset;"
    "border-radius: 3px;padding: 1px;padding-top: 0px;padding-bottom: 0px;}"
    "QLineEdit:!enabled{border: none;color: black;}";

}  // namespace

// Both embedded resource trees live in a static library; they are registered during static
// initialisation, before main runs.
static int registerResourceTrees() {
    Q_INIT_RESOURCE(vantorel_images);
    Q_INIT_RESOURCE(vantorel_suite_files);
    return 0;
}
static const int resourceTreesRegistered = registerResourceTrees();

int main(int argc, char* argv[]) {
    (void)resourceTreesRegistered;
    QApplication app(argc, argv);
#ifndef Q_OS_WIN
    // Serial ports of this platform, and the ports of a simulated charger when one is listed.
    PlatformPorts::LinuxPortSource::install();
#endif
    // The whole start-up runs inside this construction; a broken installation ends the
    // process from there.
    MainWindow window;
    window.show();
    // The font first: once a style sheet is set, a new application font no longer reaches the
    // widgets that exist already, and the main window would keep the platform's font while
    // every window opened later shows the suite's.
    app.setFont(QFont(QStringLiteral("Arial"), 9));
    app.setStyleSheet(QString::fromLatin1(applicationStyleSheet));
    return app.exec();
}
