// A widget that shows a DrawingSurface's kept picture and repaints whenever the surface has
// drawn. Form1 uses two of them for the day chart (BGP and CVP).
#pragma once

#include <QPointer>
#include <QWidget>

class DrawingSurface;

class SurfaceView final : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceView(DrawingSurface& surface, QWidget* parent);

    DrawingSurface& Surface() const { return surface_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawingSurface& surface_;
};
