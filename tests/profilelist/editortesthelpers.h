#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/screenshots.h"
#include "tests/support/tempworkdir.h"

// The embedded images (row lights, pictures) of the resource library.
inline void initEditorTestResources() {
    Q_INIT_RESOURCE(vantorel_images);
}

namespace EditorTest {

// The shipped definition files.
inline QString definitionFile(const QString& name) {
    return TestSupport::sourcePath(QStringLiteral("resources/definitions/") + name);
}

// The evaluated maximum of one member of a chemistry struct of the generator; -1 when the
// struct or the member is missing.
inline double maximumOf(const HParser::Generator& g, const QString& chemistry,
                        const QString& member) {
    HParser::StructSettings* s = g.structSetting(chemistry);
    HParser::StructSetting* m = s ? s->getSetting(member) : nullptr;
    return m ? m->getMaximum()->evaluate() : -1.0;
}

// Grabs a widget into the shots folder, when one is named.
inline void shoot(QWidget* w, const QString& name) {
    QCoreApplication::processEvents();  // widgets added to shown layouts appear queued
    TestSupport::saveShot(w, name);
}

// Grabs the next modal box as soon as it is shown, before it is answered.
inline void shootNextModal(const QString& name) {
    QTimer::singleShot(0, [name] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            shoot(box, name);
        }
    });
}

}  // namespace EditorTest
