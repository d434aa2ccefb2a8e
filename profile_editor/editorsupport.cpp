#include "profile_editor/editorsupport.h"

#include <QApplication>
#include <cmath>
#include <limits>

#include "VXGenerator/formula.h"

namespace EditorSupport {

namespace {

int clampedInt(double x) {
    if (std::isnan(x)) {
        return 0;
    }
    if (x >= static_cast<double>(std::numeric_limits<int>::max())) {
        return std::numeric_limits<int>::max();
    }
    if (x <= static_cast<double>(std::numeric_limits<int>::min())) {
        return std::numeric_limits<int>::min();
    }
    return static_cast<int>(x);
}

}  // namespace

int truncatedInt(HParser::Formula* formula) {
    return formula ? clampedInt(std::trunc(formula->evaluate())) : 0;
}

int nearestInt(double x) {
    return clampedInt(std::round(x));
}

QFont labelFont(int extraPoints) {
    // What a new label gets before any parent or style sheet has a say.
    QFont f = QApplication::font("QLabel");
    if (extraPoints != 0 && f.pointSize() > 0) {
        f.setPointSize(f.pointSize() + extraPoints);
    }
    return f;
}

QFont labelFontAt(int points) {
    QFont f = labelFont();
    f.setPointSize(points);
    return f;
}

QString fontToolTip(const QString& text) {
    return QStringLiteral("<FONT>") + text + QStringLiteral("</FONT>");
}

}  // namespace EditorSupport
