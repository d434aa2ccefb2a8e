/*
 * Computes where a window opens: placedGeometry does the rectangle arithmetic, and
 * placeOnParentScreen takes its inputs from the parent's window and screen, measures the window
 * once its layout is active, then resizes and moves it.
 */
#include "app/boxes/windowplacement.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace WindowPlacement {

QRect placedGeometry(const QSize& size, const QMargins& frame, const QRect& over,
                     const QRect& available) {
    // The outer rectangle (frame included) is placed; the window sits inside its frame.
    const int outerWidth =
        std::min(size.width() + frame.left() + frame.right(), available.width());
    // Example: size 400x300, frame (1,30,1,1), over (100,100,800,600) and available
    // (0,0,1920,1040) give an outer 402x331 placed at (299,234), so the result is
    // (300,264,400,300).
    const int outerHeight =
        std::min(size.height() + frame.top() + frame.bottom(), available.height());
    int left = over.x() + (over.width() - outerWidth) / 2;
    int top = over.y() + (over.height() - outerHeight) / 2;
    // The outer size was already capped to the area, so the furthest allowed start is never left
    // of the area's edge, and this clamp only slides the centred rectangle back inside; the same
    // holds for top.
    left = std::max(available.left(), std::min(left, available.x() + available.width() - outerWidth));
    top = std::max(available.top(), std::min(top, available.y() + available.height() - outerHeight));
    return QRect(left + frame.left(), top + frame.top(),
                 std::max(0, outerWidth - frame.left() - frame.right()),
                 std::max(0, outerHeight - frame.top() - frame.bottom()));
}

void placeOnParentScreen(QWidget* window) {
    if (!window) {
        return;
    }
    QWidget* parentWindow = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    QScreen* screen = parentWindow ? parentWindow->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect available = screen->availableGeometry();
    QRect over = available;
    QMargins frame;
    if (parentWindow && parentWindow->isVisible()) {
        over = parentWindow->frameGeometry();
        const QRect inner = parentWindow->geometry();
        frame = QMargins(inner.left() - over.left(), inner.top() - over.top(),
                         over.right() - inner.right(), over.bottom() - inner.bottom());
    }
    // The size it will be shown at: the layout's minimum wins over a smaller size.
    window->ensurePolished();
    if (window->layout()) {
        window->layout()->activate();
    }
    const QSize size = window->size().expandedTo(window->minimumSizeHint());
    const QRect placed = placedGeometry(size, frame, over, available);
    if (placed.size() != window->size()) {
        window->resize(placed.size());
    }
    // move() places the frame's corner, so the frame margins are taken back off the inner
    // position.
    window->move(placed.topLeft() - QPoint(frame.left(), frame.top()));
}

}  // namespace WindowPlacement
