#include <QApplication>
#include <QLabel>
#include <QMainWindow>

// Placeholder start-up: shows an empty main window until the real start-up is built.
int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantorel Software Suite"));
    window.setCentralWidget(new QLabel(QStringLiteral("Vantorel Software Suite"), &window));
    window.resize(707, 730);
    window.show();
    return app.exec();
}
