/*
 * Renders an SVG file into a pixmap at the label's current size and the screen's pixel ratio,
 * after putting the build's maker name, HTML-escaped, in place of its placeholder text. Each
 * resize draws the banner anew, and the banner's pointer is drawn by the same path. A click needs
 * both the press and the release with the left button, with the release inside the label.
 */
#include "BannerPicture.h"

#include "BuildConfig.h"
#include "UiResources.h"

#include <QCursor>
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace {
constexpr int kPointerSize = 32;        // px
constexpr QPoint kPointerHotSpot{4, 2}; // the arrow's tip in pointer.svg's 32x32 grid

// The picture's text "{{MakerName}}" stands for the maker's name of the build.
QByteArray SvgWithMakerName(const QString& path) {
    QFile file(path);
    // A file that cannot be opened gives empty bytes, so the renderer draws nothing and the
    // picture stays transparent.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    return svg.replace("{{MakerName}}",
                       QString::fromUtf8(BuildConfig::kMakerName).toHtmlEscaped().toUtf8());
}

QPixmap RenderSvg(const QString& path, QSize size, qreal ratio) {
    // The image is in device pixels: a 200x50 label at ratio 2 gives 400x100, and setting the
    // ratio on the pixmap below lays it out at 200x50 again.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    EnsureUiResources();
    QSvgRenderer renderer(SvgWithMakerName(path));
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}
} // namespace

BannerPicture::BannerPicture(const QString& svgPath, QWidget* parent)
    : QLabel(parent), svgPath_(svgPath) {
    setCursor(BannerPointer());
}

void BannerPicture::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
}

void BannerPicture::mouseReleaseEvent(QMouseEvent* event) {
    // A press outside the label or with another button, or a release dragged off the label, raises
    // nothing; pressed_ is cleared either way.
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit Clicked();
}

void BannerPicture::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    Render();
}

void BannerPicture::Render() {
    // A label of no size yet, as before its first layout, gets no picture.
    if (size().isEmpty())
        return;
    setPixmap(RenderSvg(svgPath_, size(), devicePixelRatioF()));
}

QCursor BannerPointer() {
    EnsureUiResources();
    return QCursor(
        RenderSvg(QStringLiteral(":/icons/pointer.svg"), QSize(kPointerSize, kPointerSize), 1.0),
        kPointerHotSpot.x(), kPointerHotSpot.y());
}
