/*
 * Paints a push button whose caption wraps onto several lines and shrinks until it fits.
 * paintEvent draws the frame and focus without text, then the caption in the font that CaptionFont
 * finds for the style's contents rectangle.
 */
#include "WrappingButton.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

constexpr int kCaptionFlags = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;
constexpr qreal kSmallestPointSize = 6.0;
constexpr qreal kPointSizeStep = 0.5;

} // namespace

WrappingButton::WrappingButton(const QString& caption, QWidget* parent)
    : QPushButton(caption, parent) {}

QRect WrappingButton::CaptionArea() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QFont WrappingButton::CaptionFont() const {
    const QRect area = CaptionArea();
    QFont font = this->font();
    // Steps down half a point at a time, e.g. 9 pt tries 8.5, then 8, and stops at 6 pt even when
    // the text still does not fit.
    while (font.pointSizeF() > kSmallestPointSize) {
        // Measured with the same flags as the drawing, so wrapping and the mnemonic marker are
        // counted alike.
        const QRect needed = QFontMetrics(font).boundingRect(area, kCaptionFlags, text());
        if (needed.width() <= area.width() && needed.height() <= area.height())
            break;
        font.setPointSizeF(font.pointSizeF() - kPointSizeStep);
    }
    return font;
}

void WrappingButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear(); // the frame and focus only; the caption follows, wrapped
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(CaptionFont());
    style()->drawItemText(&painter, CaptionArea(), kCaptionFlags, palette(), isEnabled(), text(),
                          QPalette::ButtonText);
}
