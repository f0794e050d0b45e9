// A drawing surface with a kept picture: a user coordinate system (twips by default), a
// writing position, text, lines and filled boxes. The day chart draws on two of them; a thin
// widget in ui/ shows Image() and, when Changed() is emitted, repaints the pixels that
// TakeChangedRect() names.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QString>

inline constexpr double kTwipsPerPixel = 15.0; // 1440 twips per inch at 96 pixels per inch

class DrawingSurface : public QObject {
    Q_OBJECT
public:
    // A surface of pixelSize pixels filled with background; its scale is twips, origin at the
    // top-left corner, y growing downward.
    explicit DrawingSurface(QSize pixelSize, QColor background = Qt::white,
                            QObject* parent = nullptr);

    // The kept picture; what is drawn stays until drawn over. Its pixels are device pixels:
    // PixelSize() times the pixel ratio, and the image carries that ratio.
    const QImage& Image() const { return image_; }
    QSize PixelSize() const { return image_.size(); }

    // The screen's device pixels per pixel (1 on a 96-dpi screen, 1.5 or 2 on denser ones).
    // Starts the picture anew at that density, filled with the background; set it before
    // drawing. Coordinates, scale, fonts and the pixels the window lays out stay as they are.
    void SetPixelRatio(double ratio);
    double PixelRatio() const { return pixelRatio_; }

    QColor BackColor() const { return background_; }
    // Fills the whole picture with the background and puts the writing position at the origin.
    void SetBackColor(QColor colour);
    void Clear();

    QColor ForeColor() const { return foreground_; }
    void SetForeColor(QColor colour) { foreground_ = colour; }

    // A font by family name and size in points (at 96 pixels per inch); a family the system
    // lacks falls back to its substitute (e.g. "arial" to Liberation Sans) or another sans.
    void SetFont(const QString& name, double points);
    QFont Font() const { return font_; }

    // The writing position, in the surface's coordinates.
    double CurrentX() const { return currentX_; }
    double CurrentY() const { return currentY_; }
    void SetCurrentX(double x) { currentX_ = x; }
    void SetCurrentY(double y) { currentY_ = y; }

    // The user scale: the inner area runs from ScaleLeft to ScaleLeft + ScaleWidth across and
    // from ScaleTop to ScaleTop + ScaleHeight down; a negative height makes y grow upward.
    // ScaleWidth and ScaleHeight are also the inner width and height in these coordinates.
    // Setting a width or height of 0 is ignored (it would map every point to infinity).
    double ScaleWidth() const { return scaleWidth_; }
    double ScaleHeight() const { return scaleHeight_; }
    double ScaleLeft() const { return scaleLeft_; }
    double ScaleTop() const { return scaleTop_; }
    void SetScaleWidth(double width);
    void SetScaleHeight(double height);
    void SetScaleLeft(double left) { scaleLeft_ = left; }
    void SetScaleTop(double top) { scaleTop_ = top; }

    // Writes a number with a blank before it when it is not negative and a blank after it,
    // or a text unchanged, at the writing position (the top of the character cell); the writing
    // position then stands right after it on the same line.
    void PrintNumber(double number);
    void PrintText(const QString& text);

    // A line between two points, one pixel wide.
    void Line(QPointF from, QPointF to, QColor colour);
    // The same line, but only its pixels inside onlyPixels (device pixels) are set; the writing
    // position moves as for the whole line.
    void Line(QPointF from, QPointF to, QColor colour, const QRect& onlyPixels);
    // A box between two opposite corners, filled with colour. It covers at least one pixel in
    // each direction, so a box thinner than a pixel (or of zero height) still shows.
    void Box(QPointF corner1, QPointF corner2, QColor colour);

    // Where a point of the surface's coordinates falls, in pixels (fractional).
    QPointF ToPixels(QPointF point) const;
    // The pixels a box between two corners covers (before clipping at the edges).
    QRect BoxPixels(QPointF corner1, QPointF corner2) const;

    // What changed since the last call, in the pixels of the window's layout (device pixels
    // divided by the pixel ratio, rounded outward), and forgets it; empty when nothing changed.
    // The one view of the surface asks for it when Changed() arrives and repaints only that.
    QRect TakeChangedRect();
    // What is named as changed and not yet taken, in device pixels, and a way to put it back: a
    // caller whose drawings left every pixel as it was (a bar drawn under a grid line and the
    // line drawn over it again) restores what was pending before them, so nothing is repainted.
    QRect PendingChange() const { return changed_; }
    void RestorePendingChange(const QRect& devicePixels) { changed_ = devicePixels; }

signals:
    // Emitted after every drawing (a caller that draws many pieces may block it and emit it
    // once); the widget showing Image() updates then.
    void Changed();

private:
    void MarkChanged(const QRect& devicePixels) { changed_ |= devicePixels; }

    QImage image_;
    QSize logicalSize_; // in pixels of the window's layout
    double pixelRatio_ = 1.0;
    QColor background_;
    QColor foreground_ = Qt::black;
    QFont font_;
    double currentX_ = 0.0;
    double currentY_ = 0.0;
    double scaleWidth_;
    double scaleHeight_;
    double scaleLeft_ = 0.0;
    double scaleTop_ = 0.0;
    QRect changed_; // device pixels changed since the last TakeChangedRect
};

// The text a number is printed as: " 1000 " for 1000, "-5 " for -5.
QString PrintedNumberText(double number);
