#include "app/shell/mainwindowlayout.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRect>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "app/form/mainwindowform.h"

namespace MainWindowLayout {

namespace {

// The width a tool button with its text beside its icon needs to show both whole: the frame,
// the icon with the style's 4-pixel gap, the text, and a pixel of air on each side.
int toolButtonWidth(const QToolButton* button) {
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    return 2 * frame + button->iconSize().width() + 4 +
           button->fontMetrics().horizontalAdvance(button->text()) + 2;
}

// Refits a tool button whenever its font or style changes (the application's font is set
// after the window is built).
class ToolButtonFitter : public QObject {
public:
    explicit ToolButtonFitter(QToolButton* button) : QObject(button), button(button) {
        button->installEventFilter(this);
    }
    void fit() {
        button->setMaximumWidth(qMin(button->sizeHint().width(), toolButtonWidth(button)));
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            fit();
        }
        return false;
    }

private:
    QToolButton* button;
};

// Keeps a widget's distance between its bottom edge and the settings list's bottom edge.
// oldListBottom and newListBottom are the list's bottom before and after this layout.
void keepDistanceToListBottom(QWidget* widget, int oldListBottom, int newListBottom,
                              bool keepHeight) {
    QRect g = widget->geometry();
    const int bottom = newListBottom - (oldListBottom - g.bottom());
    if (keepHeight) {
        g.moveBottom(bottom);
    } else {
        g.setBottom(bottom);
    }
    widget->setGeometry(g);
}

// The widgets a name field above the editor is fitted among.
struct NameFieldPlace {
    QWidget* list;
    QList<QWidget*> leftOf;  // the profile's mark buttons, left of the field
    QWidget* rightOf;        // "Edit Profile", right of it
};

NameFieldPlace nameFieldPlace(Ui_MainWindow& ui) {
    return {ui.settingsList,
            {ui.profileActiveButton, ui.profileDefaultButton, ui.profileModifiableButton},
            ui.editProfileButton};
}

// The room a field needs for its text and the cursor, inside the application's 2-pixel border
// and 1-pixel padding and the line edit's own 2-pixel margins on each side, plus a pixel.
int widthForText(const QLineEdit* field, const QFont& font) {
    return QFontMetrics(font).horizontalAdvance(field->text()) + 12;
}

// What a name field was in the form, noted at its first fitting.
const char* const formSize = "vantorelFormSize";
const char* const formPoints = "vantorelFormPointSize";
const char* const formTopProperty = "vantorelFormTop";

// Fits the profile's name or description field to its text. The form's size stands while the
// text fits it. A wider text makes the field wider, as far as the room between the mark
// buttons and "Edit Profile" allows with the field centred where the layout puts it (a little
// left of the settings list's centre line); a text too wide even for that is shown in a
// smaller font. A font higher than the form's field makes the field higher.
void fitNameField(QLineEdit* field, const NameFieldPlace& place) {
    if (!field->property(formSize).isValid()) {
        field->setProperty(formSize, field->size());
        field->setProperty(formPoints, field->font().pointSizeF());
        field->setProperty(formTopProperty, field->y());
    }
    const QSize form = field->property(formSize).toSize();
    const QRect list = place.list->geometry();
    const int centre = list.left() + (list.right() - list.left()) / 2 - 15;
    int leftBound = 0;
    for (QWidget* w : place.leftOf) {
        leftBound = qMax(leftBound, w->geometry().right() + 1);
    }
    const int rightBound = place.rightOf->geometry().left();
    const int gap = 6;
    const int room =
        qMax(form.width(), 2 * qMin(centre - leftBound - gap, rightBound - gap - centre));

    QFont font = field->font();
    font.setPointSizeF(field->property(formPoints).toReal());
    while (widthForText(field, font) > room && font.pointSizeF() > 6.0) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
    }
    if (font != field->font()) {
        field->setFont(font);
    }
    const int width = qMax(form.width(), widthForText(field, font));
    const int height = qMax(form.height(), QFontMetrics(font).height() + 4);
    QRect g = field->geometry();
    g.setSize(QSize(width, height));
    g.moveLeft(centre - width / 2);
    field->setGeometry(g);
}

// Keeps the form's gap between the name and the description below it when the name grew
// higher.
void keepGapBelowName(QLineEdit* name, QLineEdit* description) {
    const int nameTop = name->property(formTopProperty).toInt();
    const int formTop = description->property(formTopProperty).toInt();
    const int gap = formTop - (nameTop + name->property(formSize).toSize().height());
    description->move(description->x(), qMax(formTop, name->geometry().bottom() + 1 + gap));
}

// Fits a name field again when its font changes (the application's font is set after the
// window is built).
class NameFieldFitter : public QObject {
public:
    NameFieldFitter(QLineEdit* field, const NameFieldPlace& place, QLineEdit* below)
        : QObject(field), field(field), place(place), below(below) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FontChange) {
            fitNameField(field, place);
            if (below) {
                keepGapBelowName(field, below);
            }
        }
        return false;
    }

private:
    QLineEdit* field;
    NameFieldPlace place;
    QLineEdit* below;  // the description under the name; null for the description
};

// Fits the name fields now, and again whenever their text (a name being typed) or their font
// changes.
void fitNameFields(Ui_MainWindow& ui) {
    const NameFieldPlace place = nameFieldPlace(ui);
    QLineEdit* name = ui.profileSettingsName;
    QLineEdit* description = ui.profileSettingsDescription;
    for (QLineEdit* field : {name, description}) {
        fitNameField(field, place);
        static const char* const followed = "vantorelFitsText";
        if (!field->property(followed).toBool()) {
            field->setProperty(followed, true);
            QLineEdit* below = field == name ? description : nullptr;
            QObject::connect(field, &QLineEdit::textChanged, field, [field, place, below] {
                fitNameField(field, place);
                if (below) {
                    keepGapBelowName(field, below);
                }
            });
            new NameFieldFitter(field, place, below);
        }
    }
    keepGapBelowName(name, description);
}

// The width a scroll area of the pane takes: the form's, and the vertical scroll bar's on top
// while that shows, so that the bar does not cover the right edge of an editor or panel as
// wide as the form's area (the horizontal bar is always off); never wider than the inside of
// the settings list it stands on.
const char* const formWidthProperty = "vantorelFormWidth";

QWidget* verticalBarOf(QScrollArea* area) {
    // The bar lies in a container that the area shows and hides as the content needs.
    QWidget* bar = area->verticalScrollBar();
    return bar->parentWidget() && bar->parentWidget() != area ? bar->parentWidget() : bar;
}

int paneAreaWidth(QScrollArea* area, const QWidget* list) {
    if (!area->property(formWidthProperty).isValid()) {
        area->setProperty(formWidthProperty, area->width());
    }
    const int form = area->property(formWidthProperty).toInt();
    if (verticalBarOf(area)->isHidden()) {
        return form;
    }
    const int bar =
        area->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, area->verticalScrollBar());
    const int inside = list->width() - 2 * list->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    return qMax(form, qMin(form + bar, inside));
}

// Widens or narrows a scroll area about its centre when its vertical bar comes or goes, also
// when that happens without a new layout (a new editor set into the area).
class PaneAreaFitter : public QObject {
public:
    PaneAreaFitter(QScrollArea* area, const QWidget* list)
        : QObject(area), area(area), list(list) {
        verticalBarOf(area)->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
            QRect g = area->geometry();
            const int centre = g.left() + g.width() / 2;
            g.setWidth(paneAreaWidth(area, list));
            g.moveLeft(centre - g.width() / 2);
            if (g != area->geometry()) {
                area->setGeometry(g);
            }
        }
        return false;
    }

private:
    QScrollArea* area;
    const QWidget* list;
};

void followVerticalBar(QScrollArea* area, const QWidget* list) {
    static const char* const followed = "vantorelFollowsBar";
    if (!area->property(followed).toBool()) {
        area->setProperty(followed, true);
        paneAreaWidth(area, list);  // notes the form's width first
        new PaneAreaFitter(area, list);
    }
}

}  // namespace

void apply(Ui_MainWindow& ui, const QSize& windowSize) {
    const int W = windowSize.width();
    const int H = windowSize.height();

    // "View Device Settings" keeps its distance to the bottom edge.
    QRect view = ui.viewDeviceSettings->geometry();
    view.moveTop(H - 88);
    ui.viewDeviceSettings->setGeometry(view);
    const int hv = view.height();

    // The profile list grows downwards.
    QRect names = ui.profileNamesList->geometry();
    names.setBottom(names.top() + H - hv - 121);
    ui.profileNamesList->setGeometry(names);

    // The two move buttons sit below it.
    for (QWidget* button : {static_cast<QWidget*>(ui.profileNameUpButton),
                            static_cast<QWidget*>(ui.profileNameDownButton)}) {
        QRect g = button->geometry();
        g.setTop(H - 81 - hv);
        g.setBottom(g.top() + 20);
        button->setGeometry(g);
    }

    // The settings list fills the rest of the window.
    const QRect oldList = ui.settingsList->geometry();
    const int l = oldList.left();
    const int t = oldList.top();
    const int r = oldList.right();
    const int b = oldList.bottom();
    QRect list = oldList;
    list.setTop(4);
    list.setRight(W + l - 217);
    list.setBottom(H + t - 61);
    ui.settingsList->setGeometry(list);
    const int R = list.right();
    const int B = list.bottom();

    // Centre line of the settings list (integer division truncates toward zero).
    const int cx = l + (R - l) / 2;

    // The edit button follows the list's right edge.
    QRect edit = ui.editProfileButton->geometry();
    edit.translate(R - r, 0);
    ui.editProfileButton->setGeometry(edit);

    // Name and description stay centred, a little to the left, as wide as their text needs.
    for (QWidget* field : {static_cast<QWidget*>(ui.profileSettingsName),
                           static_cast<QWidget*>(ui.profileSettingsDescription)}) {
        QRect g = field->geometry();
        g.moveLeft(cx - g.width() / 2 - 15);
        field->setGeometry(g);
    }
    fitNameFields(ui);

    // The two scroll areas stay centred and grow with the list; each is wider by its
    // vertical scroll bar while that shows.
    for (QScrollArea* area : {ui.containerScroll, ui.unitSettingsDisplay}) {
        followVerticalBar(area, ui.settingsList);
        QRect g = area->geometry();
        g.setWidth(paneAreaWidth(area, ui.settingsList));
        g.moveLeft(cx - g.width() / 2);
        area->setGeometry(g);
        keepDistanceToListBottom(area, b, B, false);
    }

    // "Save Settings to Vantorel" ends just left of the centre line.
    QRect save = ui.saveChangesButton->geometry();
    save.moveLeft(cx - 7 - save.width());
    ui.saveChangesButton->setGeometry(save);
    keepDistanceToListBottom(ui.saveChangesButton, b, B, true);
    save = ui.saveChangesButton->geometry();

    // "Cancel" stands under the edit button, or beside "Save Settings to Vantorel" while the
    // edit button is hidden and "View Device Settings" is shown.
    QRect cancel;
    if (ui.editProfileButton->isVisible() || !ui.viewDeviceSettings->isVisible()) {
        cancel =
            QRect(edit.left(), edit.bottom() + 4, edit.width(), ui.profileActiveButton->height());
    } else {
        cancel = QRect(cx + 7, save.top(), save.width(), save.height());
    }
    ui.cancelChangesButton->setGeometry(cancel);

    // "Load Defaults" ends where a button of the save button's width beginning at "Cancel"
    // would end.
    QRect reset = ui.resetDefaults->geometry();
    reset.moveRight(cancel.left() + save.width() - 1);
    ui.resetDefaults->setGeometry(reset);
    keepDistanceToListBottom(ui.resetDefaults, b, B, true);
}

void fitToolButton(QToolBar* bar, QAction* action) {
    auto* button = qobject_cast<QToolButton*>(bar ? bar->widgetForAction(action) : nullptr);
    if (!button) {
        return;
    }
    auto* fitter = new ToolButtonFitter(button);
    fitter->fit();
    // The button takes the action's new text before the action reports the change.
    QObject::connect(action, &QAction::changed, fitter, [fitter] { fitter->fit(); });
}

void followApplicationFontFamily(QLabel* label) {
    auto follow = [label](const QFont& font) {
        QFont f = font;
        f.setPointSizeF(label->font().pointSizeF());
        label->setFont(f);
    };
    QObject::connect(qApp, &QGuiApplication::fontChanged, label, follow);
}

}  // namespace MainWindowLayout
