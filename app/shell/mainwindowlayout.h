#pragma once

#include <QSize>

class Ui_MainWindow;

namespace MainWindowLayout {

// Moves and stretches the central widgets of the form for a window of the given size (frame
// excluded, menu bar and toolbar included): the profile list and the settings list grow with
// the window, the settings pane stays centred on the settings list and the buttons below
// keep their distance to the bottom edge. Each run starts from the widgets' current
// geometry.
void apply(Ui_MainWindow& ui, const QSize& windowSize);

}  // namespace MainWindowLayout
