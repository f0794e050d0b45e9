#include "StatusTextPanel.h"

#include <QLabel>
#include <QResizeEvent>

StatusTextPanel::StatusTextPanel(QLabel* label, int minimumWidth, QWidget* parent)
    : QWidget(parent), label_(label) {
    label_->setParent(this);
    label_->move(0, 0);
    // The label fills its own background (the window's face colour, as behind it), so a new
    // text repaints the label alone and not the status bar and the window under it.
    label_->setAutoFillBackground(true);
    setMinimumWidth(minimumWidth);
    // A long status text must not widen the bar or the window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QSize StatusTextPanel::sizeHint() const {
    // A one-line text: the frame and one line of the font, as the label's own hint gives it.
    const QMargins margins = label_->contentsMargins();
    const int height = label_->fontMetrics().height() + margins.top() + margins.bottom() +
                       2 * label_->frameWidth();
    return {minimumWidth(), height};
}

QSize StatusTextPanel::minimumSizeHint() const {
    return sizeHint();
}

void StatusTextPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    label_->setFixedSize(event->size());
}
