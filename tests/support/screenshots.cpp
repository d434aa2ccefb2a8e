#include "tests/support/screenshots.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace TestSupport {

QString shotsFolder() {
    return qEnvironmentVariable("VANTOREL_SHOTS_DIR");
}

void saveShot(QWidget* widget, const QString& name) {
    const QString folder = shotsFolder();
    if (folder.isEmpty() || widget == nullptr) {
        return;
    }
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

}  // namespace TestSupport
