#include "DrawingSurface.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kDotsPerMeter96Dpi = 3780; // 96 pixels per inch

// The pixel range [first, last] a span from a to b covers along one axis: every pixel the
// span touches, and one pixel at least. A span of zero length on the far edge of the surface
// belongs to the last pixel, so a 0 ms bar on the bottom edge still shows.
std::pair<int, int> CoveredPixels(double a, double b, int size) {
    const double low = std::min(a, b);
    const double high = std::max(a, b);
    // Clamp far outside values first: converting a huge double to int is undefined.
    const double limit = 1e9;
    int first = int(std::floor(std::clamp(low, -limit, limit)));
    int last = int(std::ceil(std::clamp(high, -limit, limit))) - 1;
    if (last < first) {
        last = first;
    }
    if (first == size && low == high) {
        first = last = size - 1;
    }
    return {first, last};
}

// Sets every pixel of a rectangle inside the image to an opaque colour and returns where the
// picture changed: the smallest rectangle holding the pixels that had another colour (empty
// when none had). A bar of one second lands on the pixels of the last one as long as the
// round trip stays the same, and pixels that stay as they were need no repaint.
QRect FillPixels(QImage& image, const QRect& pixels, QColor colour) {
    const bool direct =
        colour.alpha() == 255 &&
        (image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32 ||
         image.format() == QImage::Format_ARGB32_Premultiplied);
    if (!direct) {
        QPainter painter(&image);
        painter.fillRect(pixels, colour);
        return pixels;
    }
    const QRgb value = colour.rgba();
    QRect changed;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        QRgb* const line = reinterpret_cast<QRgb*>(image.scanLine(y));
        QRgb* const end = line + pixels.right() + 1;
        QRgb* const first =
            std::find_if(line + pixels.left(), end, [value](QRgb pixel) { return pixel != value; });
        if (first == end)
            continue;
        QRgb* last = end; // one past the last pixel of another colour
        while (*(last - 1) == value)
            --last;
        std::fill(first, last, value);
        changed |= QRect(int(first - line), y, int(last - first), 1);
    }
    return changed;
}

bool IsFinite(QPointF point) {
    return std::isfinite(point.x()) && std::isfinite(point.y());
}

QPoint PixelOf(QPointF point) {
    // Far outside points are pulled in where the painter still computes exactly.
    const double limit = 1e7;
    return QPoint(int(std::floor(std::clamp(point.x(), -limit, limit))),
                  int(std::floor(std::clamp(point.y(), -limit, limit))));
}

} // namespace

QString PrintedNumberText(double number) {
    QString digits;
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e15) {
        digits = QString::number(qint64(number));
    } else {
        digits = QString::number(number, 'g', 15);
    }
    return (number >= 0 ? QStringLiteral(" ") : QString()) + digits + QLatin1Char(' ');
}

DrawingSurface::DrawingSurface(QSize pixelSize, QColor background, QObject* parent)
    : QObject(parent), image_(pixelSize.expandedTo(QSize(1, 1)), QImage::Format_RGB32),
      logicalSize_(image_.size()), background_(background),
      scaleWidth_(image_.width() * kTwipsPerPixel), scaleHeight_(image_.height() * kTwipsPerPixel) {
    // Points become pixels at 96 per inch, the density twips are counted in.
    image_.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image_.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image_.fill(background_);
}

void DrawingSurface::SetPixelRatio(double ratio) {
    if (!std::isfinite(ratio) || ratio <= 0.0 || ratio > 16.0 || ratio == pixelRatio_)
        return;
    pixelRatio_ = ratio;
    // Whole device pixels; the last one may stand a fraction past the laid-out edge.
    const QSize device(std::max(1, int(std::lround(logicalSize_.width() * ratio))),
                       std::max(1, int(std::lround(logicalSize_.height() * ratio))));
    image_ = QImage(device, QImage::Format_RGB32);
    image_.setDotsPerMeterX(kDotsPerMeter96Dpi);
    image_.setDotsPerMeterY(kDotsPerMeter96Dpi);
    image_.setDevicePixelRatio(ratio);
    Clear();
}

void DrawingSurface::SetBackColor(QColor colour) {
    background_ = colour;
    Clear();
}

void DrawingSurface::Clear() {
    image_.fill(background_);
    MarkChanged(image_.rect());
    currentX_ = 0.0;
    currentY_ = 0.0;
    emit Changed();
}

void DrawingSurface::SetFont(const QString& name, double points) {
    QFont font(name);
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font_ = font;
}

void DrawingSurface::SetScaleWidth(double width) {
    if (width != 0.0 && std::isfinite(width)) {
        scaleWidth_ = width;
    }
}

void DrawingSurface::SetScaleHeight(double height) {
    if (height != 0.0 && std::isfinite(height)) {
        scaleHeight_ = height;
    }
}

QPointF DrawingSurface::ToPixels(QPointF point) const {
    return QPointF((point.x() - scaleLeft_) * image_.width() / scaleWidth_,
                   (point.y() - scaleTop_) * image_.height() / scaleHeight_);
}

QRect DrawingSurface::BoxPixels(QPointF corner1, QPointF corner2) const {
    const QPointF a = ToPixels(corner1);
    const QPointF b = ToPixels(corner2);
    const auto [left, right] = CoveredPixels(a.x(), b.x(), image_.width());
    const auto [top, bottom] = CoveredPixels(a.y(), b.y(), image_.height());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

void DrawingSurface::PrintNumber(double number) {
    PrintText(PrintedNumberText(number));
}

void DrawingSurface::PrintText(const QString& text) {
    // The painter and the metrics work in layout pixels; the image's ratio makes the glyphs
    // sharp at the screen's density.
    const QPointF at = ToPixels(QPointF(currentX_, currentY_)) / pixelRatio_;
    const QFontMetricsF metrics(font_, &image_);
    {
        QPainter painter(&image_);
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setRenderHint(QPainter::TextAntialiasing, false);
        painter.setFont(font_);
        painter.setPen(foreground_);
        // drawText places y on the baseline; the writing position is the top of the cell.
        painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    }
    MarkChanged(image_.rect()); // text is rare: no need to know its exact pixels
    currentX_ += metrics.horizontalAdvance(text) * scaleWidth_ / logicalSize_.width();
    emit Changed();
}

QRect DrawingSurface::TakeChangedRect() {
    const QRect device = changed_;
    changed_ = QRect();
    if (device.isEmpty() || pixelRatio_ == 1.0)
        return device;
    const QRectF layout(device.x() / pixelRatio_, device.y() / pixelRatio_,
                        device.width() / pixelRatio_, device.height() / pixelRatio_);
    return layout.toAlignedRect().intersected(QRect(QPoint(0, 0), logicalSize_));
}

void DrawingSurface::Line(QPointF from, QPointF to, QColor colour) {
    Line(from, to, colour, image_.rect());
}

void DrawingSurface::Line(QPointF from, QPointF to, QColor colour, const QRect& onlyPixels) {
    const QPointF a = ToPixels(from);
    const QPointF b = ToPixels(to);
    const QRect clip = onlyPixels.intersected(image_.rect());
    if (IsFinite(a) && IsFinite(b) && !clip.isEmpty()) {
        // Drawn from the upper (then left) end whichever way it was given, so that both
        // directions paint the same pixels, both end points included.
        QPoint p = PixelOf(a);
        QPoint q = PixelOf(b);
        if (q.y() < p.y() || (q.y() == p.y() && q.x() < p.x()))
            std::swap(p, q);
        if (p.x() == q.x() || p.y() == q.y()) {
            // The chart's grid is redrawn after every bar: its straight lines are set pixel by
            // pixel, which costs a fraction of a painter's set-up. (QRect::normalized would
            // drop the end pixels of a line given bottom-to-top or right-to-left.)
            const QRect pixels =
                QRect(QPoint(std::min(p.x(), q.x()), p.y()), QPoint(std::max(p.x(), q.x()), q.y()))
                    .intersected(clip);
            if (!pixels.isEmpty())
                MarkChanged(FillPixels(image_, pixels, colour));
        } else {
            QPainter painter(&image_);
            painter.setRenderHint(QPainter::Antialiasing, false);
            if (clip != image_.rect())
                painter.setClipRect(clip);
            QPen pen(colour);
            pen.setWidth(0); // cosmetic: one pixel whatever the scale
            painter.setPen(pen);
            painter.drawLine(p, q);
            MarkChanged(QRect(QPoint(std::min(p.x(), q.x()), std::min(p.y(), q.y())),
                              QPoint(std::max(p.x(), q.x()), std::max(p.y(), q.y())))
                            .intersected(clip));
        }
    }
    currentX_ = to.x();
    currentY_ = to.y();
    emit Changed();
}

void DrawingSurface::Box(QPointF corner1, QPointF corner2, QColor colour) {
    if (IsFinite(ToPixels(corner1)) && IsFinite(ToPixels(corner2))) {
        const QRect pixels = BoxPixels(corner1, corner2).intersected(image_.rect());
        if (!pixels.isEmpty())
            MarkChanged(FillPixels(image_, pixels, colour));
    }
    currentX_ = corner2.x();
    currentY_ = corner2.y();
    emit Changed();
}
