/*
 * Saves pictures of widgets for people to look at, but only when an environment variable names a
 * folder; without one, every call does nothing.
 */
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
    // Runs under different font set-ups keep their own pictures.
    QString file = name;
    const QString font = qEnvironmentVariable("VANTOREL_EXPECTED_ARIAL");
    if (!font.isEmpty()) {
        // For example, name "Main" with font "Arial" becomes "Main - Arial.png".
        file += QStringLiteral(" - ") + font;
    }
    // mkpath creates any missing parent folders and also succeeds when the folder already exists.
    QDir().mkpath(folder);
    widget->grab().save(QDir(folder).filePath(file + QStringLiteral(".png")));
}

}  // namespace TestSupport
