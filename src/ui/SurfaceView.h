// A widget that shows a DrawingSurface's kept picture and repaints what the surface has drawn
// (only those pixels) whenever it says so. Form1 uses two of them for the day chart (BGP and
// CVP). One view per surface: the view takes the surface's changed pixels.
#pragma once

#include <QPointer>
#include <QWidget>

class DrawingSurface;

class SurfaceView final : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceView(DrawingSurface& surface, QWidget* parent);

    DrawingSurface& Surface() const { return surface_; }
    // Draws the whole picture stretched to the view's size (a chart that grows with its
    // window) instead of one picture pixel per view pixel.
    void SetStretched(bool stretched);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SurfaceChanged();

    DrawingSurface& surface_;
    bool stretched_ = false;
};
