// The banner picture Image1: the maker's banner drawn to the control's size, its own mouse
// pointer and tool tip; a click with the left button raises Clicked. Used by Form1.
#pragma once

#include <QLabel>

class BannerPicture final : public QLabel {
    Q_OBJECT
public:
    // svgPath: the banner picture, shown stretched over the whole control.
    BannerPicture(const QString& svgPath, QWidget* parent);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Render();

    QString svgPath_;
    bool pressed_ = false;
};

// The mouse pointer of the banners (":/icons/pointer.svg"), hot spot at the finger's tip.
QCursor BannerPointer();
