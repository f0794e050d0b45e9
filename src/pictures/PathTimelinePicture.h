// The path's timeline: one row per hop, all aligned on one time axis (the last hour, or the
// whole span a snapshot covers when that is longer, such as a recorded day), in the manner of
// the day chart: a bar per request whose height is its round trip, a lost request as a red bar
// over the row's whole height, a hop that never answered as a grey row (not loss), the route
// changes as violet lines with their time, time labels below and a legend. The "Strecke"
// window, the history window's past path and the web page all show this one picture. Draws into
// a QImage (QtGui, no widgets); any thread (fonts need a QGuiApplication).
#pragma once

#include "path/PathSnapshot.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>

inline const QColor kHopReplyGreen(40, 170, 70); // the heatmap's colour of no loss
inline const QColor kHopLossRed(200, 20, 20);    // the heatmap's colour of a dead hour
inline const QColor kHopSilentGrey(200, 200, 200);
inline const QColor kRouteChangeViolet(130, 40, 170);

inline constexpr qint64 kTimelineSpanMs = 3'600'000; // the last hour

struct PathTimelineLook {
    QColor background = Qt::white;
    QColor text = Qt::black;
    QFont font;
};

class PathTimelinePicture {
public:
    PathTimelinePicture(const PathSnapshot& snapshot, QSize size,
                        const PathTimelineLook& look = {});

    // The picture of the snapshot at this size, in device-independent pixels times ratio.
    static QImage Draw(const PathSnapshot& snapshot, QSize size, const PathTimelineLook& look = {},
                       qreal pixelRatio = 1);
    // The height that gives every hop a row of a readable height (at least 12 px, at most 28).
    static int PreferredHeight(int hops, const QFont& font = {});

    // The time across: fromMs at the plot's left edge, untilMs at its right edge.
    qint64 FromMs() const { return fromMs_; }
    qint64 UntilMs() const { return untilMs_; }
    QRect PlotRect() const { return plot_; }
    // The row of the snapshot's row index (hop 1 is row 0, at the top).
    QRect RowRect(int row) const;
    // The top of the round-trip scale, ms: one scale for every row.
    double ScaleTopMs() const { return topMs_; }

    void Paint(QPainter& painter) const;

private:
    int XOfMs(qint64 ms) const;
    void PaintRow(QPainter& painter, int row) const;
    void PaintTimeAxis(QPainter& painter) const;
    void PaintChanges(QPainter& painter) const;
    void PaintLegend(QPainter& painter) const;

    const PathSnapshot& snapshot_;
    QSize size_;
    PathTimelineLook look_;
    qint64 fromMs_ = 0;
    qint64 untilMs_ = 0;
    QRect plot_;
    int rowHeight_ = 0;
    double topMs_ = 1;
};
