/*
 * Helpers used by the setting widgets: converting doubles to int within range, label fonts taken
 * from the application's QLabel font, a struct's type number and the tooltips for it, and geometry
 * fixes for line edits and form sections. The only state is a per-field property that
 * showWholeText uses so that it connects its resize just once.
 */
#include "profile_editor/editorsupport.h"

#include <QApplication>
#include <cmath>
#include <limits>

#include <QLayout>
#include <QLineEdit>
#include <QList>
#include <QWidget>

#include "VXGenerator/formula.h"
#include "VXGenerator/generator.h"
#include "VXGenerator/structsetting.h"
#include "VXGenerator/structsettings.h"
#include "profile_editor/settingslineedit.h"

namespace EditorSupport {

namespace {

// Used by truncatedInt and nearestInt after they round. The comparisons are made in double, so a
// value such as 3e9 returns the int maximum instead of overflowing the cast.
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
    // A null formula gives 0; otherwise a value of -2.7 truncates to -2.
    return formula ? clampedInt(std::trunc(formula->evaluate())) : 0;
}

int nearestInt(double x) {
    // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3.
    return clampedInt(std::round(x));
}

QFont labelFont(int extraPoints) {
    // What a new label gets before any parent or style sheet has a say.
    QFont f = QApplication::font("QLabel");
    // A font sized in pixels reports a pointSize() of -1, so it is returned unchanged instead of
    // being given a meaningless point size.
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

int structTypeNumber(HParser::StructSettings* settings) {
    HParser::StructSetting* type =
        settings ? settings->getSetting(QStringLiteral("type")) : nullptr;
    if (!type) {
        return 0;
    }
    bool ok = false;
    // The text is read in base 10, so "010" reads as 10, while "0x10" fails and yields 0.
    const int n = type->getValueString().toInt(&ok, 10);
    return ok ? n : 0;
}

QMap<QString, QString> toolTipsOfType(HParser::Generator* generator, int typeNumber) {
    if (!generator) {
        return QMap<QString, QString>();
    }
    // value() returns an empty map when the type number has no entry.
    return generator->getTooltips().value(typeNumber);
}

namespace {

void fitWidthToText(QLineEdit* field, int minimumWidth) {
    // Room for the frame and the text margins on both sides.
    const int needed = field->fontMetrics().horizontalAdvance(field->text()) + 14;
    field->setFixedWidth(qMax(minimumWidth, needed));
}

}  // namespace

void showWholeText(QLineEdit* field, int minimumWidth) {
    // Lifts any smaller limit set on the field by the form.
    field->setMaxLength(32767);
    // A text set under the old limit was cut: show the bound value again, whole.
    if (auto* bound = qobject_cast<SettingsLineEdit*>(field)) {
        bound->updateView();
    }
    fitWidthToText(field, minimumWidth);
    // Once per field: a second call must not add a second resize on every change.
    static const char* const followed = "vantorelWholeText";
    if (field->property(followed).toBool()) {
        return;
    }
    field->setProperty(followed, true);
    // The field is the context object, so the connection ends when the field is destroyed.
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field, minimumWidth] { fitWidthToText(field, minimumWidth); });
}

int fitFieldHeight(QLineEdit* field, int formHeight) {
    // The extra 4 pixels cover a 2-pixel border at the top and bottom. For example, a font height
    // of 28 with a formHeight of 34 keeps 34, while a font height of 32 gives 36.
    const int height = qMax(formHeight, field->fontMetrics().height() + 4);
    field->setFixedHeight(height);
    return height;
}

void growSectionsToFit(QWidget* editor, const QList<QWidget*>& sections) {
    int grown = 0;
    for (QWidget* section : sections) {
        QLayout* grid = section ? section->layout() : nullptr;
        if (!grid) {
            continue;
        }
        // A section that starts above the editor's top shows its rows below that line only.
        const int hidden = qMax(0, -section->y());
        // With y = -6, hidden is 6, so a grid needing 180 pixels fits only in a section at least
        // 186 pixels high.
        if (grid->minimumSize().height() + hidden <= section->height()) {
            continue;
        }
        // The grid's top margin grows by the hidden amount, so its first row starts at the
        // editor's top edge.
        if (hidden > 0) {
            QMargins m = grid->contentsMargins();
            m.setTop(m.top() + hidden);
            grid->setContentsMargins(m);
        }
        // This is measured after the margin change, so extra includes the hidden pixels. For
        // example, a minimum of 180 against a section height of 150 gives an extra of 30.
        const int extra = grid->minimumSize().height() - section->height();
        const int top = section->y();
        for (QObject* child : editor->children()) {
            auto* w = qobject_cast<QWidget*>(child);
            // Only direct child widgets below the section's top move. Later sections in the list
            // are among them, so their y is already shifted when their own turn comes.
            if (w && w != section && !w->isWindow() && w->y() > top) {
                w->move(w->x(), w->y() + extra);
            }
        }
        section->resize(section->width(), section->height() + extra);
        grown += extra;
    }
    if (grown > 0) {
        // The total growth is added once, on top of whichever is larger: the current minimum
        // height or the shown height.
        editor->setMinimumHeight(qMax(editor->minimumHeight(), editor->height()) + grown);
        editor->resize(editor->width(), editor->minimumHeight());
    }
}

QString fontToolTip(const QString& text) {
    return QStringLiteral("<FONT>") + text + QStringLiteral("</FONT>");
}

}  // namespace EditorSupport
