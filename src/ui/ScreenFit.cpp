#include "ScreenFit.h"

#include <QScreen>
#include <QWidget>

namespace {
// Room left for the window manager's frame before the frame is known, px.
constexpr QSize kFrameAllowance{16, 40};
} // namespace

void BringWindowToFront(QWidget& window) {
    // show() does not bring back a minimised window.
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void FitWindowToScreen(QWidget& window) {
    const QScreen* target = window.screen();
    if (!target)
        return;
    const QRect area = target->availableGeometry();
    QSize frame = window.frameGeometry().size() - window.size();
    if (frame.isEmpty() || frame == QSize(0, 0))
        frame = kFrameAllowance;
    const QSize room = area.size() - frame;
    const QSize fitted = window.size().boundedTo(room).expandedTo(QSize(200, 150));
    if (fitted != window.size())
        window.resize(fitted);
    // The whole frame on the free area, moved no further than needed.
    QRect outer(window.frameGeometry().topLeft(), fitted + frame);
    if (outer.right() > area.right())
        outer.moveRight(area.right());
    if (outer.bottom() > area.bottom())
        outer.moveBottom(area.bottom());
    if (outer.left() < area.left())
        outer.moveLeft(area.left());
    if (outer.top() < area.top())
        outer.moveTop(area.top());
    if (outer.topLeft() != window.frameGeometry().topLeft())
        window.move(outer.topLeft());
}
