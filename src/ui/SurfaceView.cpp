#include "SurfaceView.h"

#include "results/DrawingSurface.h"

#include <QPaintEvent>
#include <QPainter>

SurfaceView::SurfaceView(DrawingSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole widget
    connect(&surface_, &DrawingSurface::Changed, this, &SurfaceView::SurfaceChanged);
}

void SurfaceView::SetStretched(bool stretched) {
    stretched_ = stretched;
    update();
}

void SurfaceView::SurfaceChanged() {
    // Hidden, the view forgets the pixels too: it paints all of them when it shows again.
    const QRect changed = surface_.TakeChangedRect();
    if (changed.isEmpty())
        return;
    if (stretched_)
        update(); // the changed pixels cover more of the view: all of it is painted
    else
        update(changed);
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (stretched_) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(rect()), surface_.Image());
        return;
    }
    // The paint event's clip is the changed area: only those pixels are copied. Where the picture
    // does not reach (a widget larger than its surface), the surface's back colour shows.
    const QSizeF picture = surface_.Image().deviceIndependentSize();
    if (!QRect(0, 0, int(picture.width()), int(picture.height())).contains(event->rect()))
        painter.fillRect(event->rect(), surface_.BackColor());
    painter.drawImage(QPoint(0, 0), surface_.Image()); // one image pixel per widget pixel
}
