/*
 * Shows the path timeline picture, drawn for the current snapshot at the widget's size and device
 * pixel ratio. The requested height follows the number of hop rows and the font, while the width
 * stretches.
 */
#include "PathTimelineView.h"

#include "pictures/PathTimelinePicture.h"

#include <QPainter>

namespace {
constexpr int kPreferredWidth = 640; // px: a minute of the hour about ten pixels wide
constexpr int kLeastWidth = 300;
} // namespace

PathTimelineView::PathTimelineView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Zeitleiste der Hops"));
    setToolTip(QStringLiteral("Die letzte Stunde je Hop: Balken sind Antwortzeiten, rot ist "
                              "Verlust, grau ein Hop, der nie antwortet, violett ein "
                              "Streckenwechsel"));
}

void PathTimelineView::SetSnapshot(const PathSnapshot& snapshot) {
    // Only a change in row count alters sizeHint's height, so the layout is asked to recompute
    // only then.
    const bool rowsChanged = snapshot.rows.size() != snapshot_.rows.size();
    snapshot_ = snapshot;
    if (rowsChanged)
        updateGeometry();
    update();
}

QImage PathTimelineView::Picture() const {
    PathTimelineLook look;
    look.background = palette().color(QPalette::Base);
    look.text = palette().color(QPalette::Text);
    look.font = font();
    return PathTimelinePicture::Draw(snapshot_, size(), look, devicePixelRatioF());
}

QSize PathTimelineView::sizeHint() const {
    return QSize(kPreferredWidth,
                 PathTimelinePicture::PreferredHeight(int(snapshot_.rows.size()), font()));
}

QSize PathTimelineView::minimumSizeHint() const {
    // The widget may shrink to 300 px wide, but never below the height its rows need.
    return QSize(kLeastWidth, sizeHint().height());
}

void PathTimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), Picture());
}
