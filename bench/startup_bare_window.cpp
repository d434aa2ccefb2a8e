// The reference for the start-up benchmark: a bare Qt main window of the suite's size, shown
// the way the suite's entry function shows its own.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vantorel Software Suite"));
    window.resize(707, 730);
    window.show();
    return app.exec();
}
