#pragma once

#include <QSize>

class QAction;
class QLabel;
class QToolBar;
class Ui_MainWindow;

namespace MainWindowLayout {

// Moves and stretches the central widgets of the form for a window of the given size (frame
// excluded, menu bar and toolbar included): the profile list and the settings list grow with
// the window, the settings pane stays centred on the settings list and the buttons below
// keep their distance to the bottom edge. Each run starts from the widgets' current
// geometry.
void apply(Ui_MainWindow& ui, const QSize& windowSize);

// Makes the toolbar's button of an action as wide as its icon and text need, without the
// blank a tool button keeps on each side of its text, so that at the window's default width
// the whole toolbar shows. The width follows the action's text and the button's font.
void fitToolButton(QToolBar* bar, QAction* action);

// Keeps a label, whose font has a size of its own, in the application's font family, also
// when the application's font is set after the label was made.
void followApplicationFontFamily(QLabel* label);

}  // namespace MainWindowLayout
