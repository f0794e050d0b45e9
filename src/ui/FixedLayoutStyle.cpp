/*
 * Narrows the combo box's arrow button in the Fusion style to kComboArrowWidthPx and gives the
 * width it loses to the edit field, on the side that matches the text direction.
 * ApplyFixedLayoutStyle hands one shared instance to a window and its children.
 */
#include "FixedLayoutStyle.h"

#include <QApplication>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

FixedLayoutStyle::FixedLayoutStyle()
    : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

QRect FixedLayoutStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                       SubControl subControl, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, subControl, widget);
    if (control != CC_ComboBox ||
        (subControl != SC_ComboBoxArrow && subControl != SC_ComboBoxEditField))
        return rect;
    // What the narrower arrow button gives to the edit field.
    const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
    // If the base arrow is 20 px wide, gain is 4: left to right, the arrow's left edge moves right
    // by 4 and the edit field's right edge follows it. An arrow of 16 px or less gives 0 and
    // changes nothing.
    const int gain = std::max(0, arrow.width() - kComboArrowWidthPx);
    const bool leftToRight = option->direction != Qt::RightToLeft;
    if (subControl == SC_ComboBoxArrow) {
        if (leftToRight)
            rect.setLeft(rect.left() + gain);
        else
            rect.setRight(rect.right() - gain);
    } else {
        if (leftToRight)
            rect.setRight(rect.right() + gain);
        else
            rect.setLeft(rect.left() - gain);
    }
    return rect;
}

void ApplyFixedLayoutStyle(QWidget& window) {
    // One instance for all windows, living as long as the application.
    static QPointer<FixedLayoutStyle> style;
    if (!style) {
        style = new FixedLayoutStyle;
        style->setParent(QCoreApplication::instance());
    }
    window.setStyle(style);
    // Only children that exist at this call get the style; controls created later keep their own.
    for (QWidget* child : window.findChildren<QWidget*>())
        child->setStyle(style);
}
