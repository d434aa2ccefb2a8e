#pragma once

#include <QString>

class QWidget;

namespace TestSupport {

// The folder named by VANTOREL_SHOTS_DIR; empty when the variable is unset or empty.
QString shotsFolder();

// Saves a grab of the widget as NAME.png in the shots folder (NAME - FONT.png under a font
// set-up, VANTOREL_EXPECTED_ARIAL); does nothing without a folder. A picture is for people to
// look at: no test depends on whether it was saved.
void saveShot(QWidget* widget, const QString& name);

}  // namespace TestSupport
