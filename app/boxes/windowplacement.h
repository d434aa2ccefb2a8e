#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// Where new windows and dialogs open: fully on the screen of the window they belong to.
namespace WindowPlacement {

// The geometry (frame not included) of a window of `size` whose frame adds `frame` around it:
// centred over `over`, then moved, and cut to size when it is larger, so that the window and
// its frame lie fully inside `available`.
QRect placedGeometry(const QSize& size, const QMargins& frame, const QRect& over,
                     const QRect& available);

// Places a window that is about to be shown: centred over its parent's window when that is
// shown (else in the middle of the parent's screen), and fully inside the available area of
// the parent's screen; a window without parent goes on the primary screen. The frame the
// window will get is taken to be the one the parent's window has.
void placeOnParentScreen(QWidget* window);

}  // namespace WindowPlacement
