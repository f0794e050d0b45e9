#include "SurfaceView.h"

#include "results/DrawingSurface.h"

#include <QPaintEvent>
#include <QPainter>

SurfaceView::SurfaceView(DrawingSurface& surface, QWidget* parent)
    : QWidget(parent), surface_(surface) {
    setAttribute(Qt::WA_OpaquePaintEvent); // the picture covers the whole widget
    connect(&surface_, &DrawingSurface::Changed, this, qOverload<>(&QWidget::update));
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), surface_.BackColor());
    painter.drawImage(QPoint(0, 0), surface_.Image()); // one image pixel per widget pixel
}
