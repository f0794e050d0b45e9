// The style of the program's fixed-size windows. Their controls stand at designed pixel
// positions and sizes, so the look must not change with the desktop: Qt's Fusion style, with the
// drop-down list's arrow button as narrow as the classic one (16 px), which leaves the interval
// list's items ("30:00") their room in a list 53 px wide. Form1 and the info dialog apply it.
#pragma once

#include <QProxyStyle>

class QWidget;

class FixedLayoutStyle final : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int kComboArrowWidthPx = 16;

    FixedLayoutStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                         SubControl subControl, const QWidget* widget) const override;
};

// Gives the window and every control in it the one style instance (owned by the application).
void ApplyFixedLayoutStyle(QWidget& window);
