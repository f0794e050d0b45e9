#include "DialogPlacement.h"

namespace {

constexpr int kSmallScreenWidthPx = 640;
constexpr int kSmallScreenHeightPx = 480;

} // namespace

QPoint DialogPlacement(const QRect& screen, const QSize& outerSize) {
    if (screen.height() <= kSmallScreenHeightPx || screen.width() <= kSmallScreenWidthPx)
        return screen.topLeft();
    // C++ integer division truncates towards zero, as the placement rule wants.
    return screen.topLeft() + QPoint((screen.width() - outerSize.width()) / 2,
                                     (screen.height() - outerSize.height()) / 2);
}
