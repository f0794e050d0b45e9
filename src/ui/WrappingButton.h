// A push button whose caption wraps onto several lines and shrinks its font until it fits,
// for the info dialog's narrow buttons with long captions. The caption keeps its access key.
#pragma once

#include <QFont>
#include <QPushButton>

class WrappingButton final : public QPushButton {
    Q_OBJECT
public:
    WrappingButton(const QString& caption, QWidget* parent);

    // The font the caption is drawn in: the button's own, made smaller where the caption
    // would not fit.
    QFont CaptionFont() const;
    // The room the style leaves for the caption inside the button's frame.
    QRect CaptionArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
