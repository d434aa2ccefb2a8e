#pragma once

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QImage>
#include <QLabel>
#include <QWidget>
#include <QtTest>
#include <memory>

#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "tests/support/screenshots.h"
#include "tests/vx/vxtesthelpers.h"

namespace EditorTest {

inline QString definitionPath(const QString& name) {
    return QDir(QStringLiteral(VANTOREL_SOURCE_DIR "/resources/definitions")).filePath(name);
}

// The shipped definition file of that name loaded with the shipped tooltips.
inline std::unique_ptr<HParser::Generator> shippedGenerator(
    const QString& vxFile = QStringLiteral("master.vx")) {
    auto g = std::make_unique<HParser::Generator>();
    g->setVXFilePath(definitionPath(vxFile));
    g->setTooltipsFilePath(definitionPath(QStringLiteral("setting_tooltips.txt")));
    if (!g->loadVXAndTooltips()) {
        qWarning("%s", qPrintable(g->getLastError()));
        return nullptr;
    }
    return g;
}

inline QStringList shippedDefinitionFiles() {
    return {QStringLiteral("master.vx"), QStringLiteral("48V_FSv1.vx"),
            QStringLiteral("48V_FSv2.vx"), QStringLiteral("24V_rev7.vx"),
            QStringLiteral("72V_rev7.vx")};
}

// A bool member line: kind, size, display name, key, default, order, column.
inline QString boolLine(const QString& name, const QString& def = QStringLiteral("0"),
                        const QString& order = QStringLiteral("0"),
                        const QString& basic = QStringLiteral("basic")) {
    return QStringLiteral("unsigned char %1; // bool, auto, \"%1 shown\", \"%1\", %2, %3, %4")
        .arg(name, def, order, basic);
}

// A string member line of the given array length.
inline QString stringLine(const QString& name, int length, const QString& def,
                          const QString& order = QStringLiteral("0")) {
    return QStringLiteral("char %1[%2]; // string, auto, \"%1 shown\", \"%1\", \"%3\", %4, basic")
        .arg(name)
        .arg(length)
        .arg(def, order);
}

// The point size of a freshly made label's font.
inline int labelPointSize() {
    QLabel probe;
    return probe.font().pointSize();
}

// Moves the keyboard focus away from a widget as a user's Tab would.
inline void focusOut(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w, &out);
}

using TestSupport::saveShot;

}  // namespace EditorTest
