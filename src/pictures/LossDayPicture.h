// A day drawn so that the eye reads its loss: per pixel column a bar from the bottom whose
// height is the column's share of failed measurements and whose colour is the heatmap's loss
// colour (2 % a thin yellow line, 50 % an orange half, a dead line a red column), the median
// round trip of the column's replies as a dark line over it, grey where nothing was measured,
// hour lines and labels. A stretch of the day can be marked (an outage shown from the list).
// The history window and the report both draw it; it draws into a QImage (QtGui, no widgets).
// Any thread may draw (fonts need a QGuiApplication).
#pragma once

#include "history/DaySampleSet.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <optional>

inline const QColor kRoundTripLine(20, 40, 140);
inline const QColor kMarkColour(200, 0, 60);

struct LossDayMark {
    qint64 fromSecond = 0; // seconds of the day; to may lie past midnight, from before it
    qint64 toSecond = 0;
};

struct LossDayLook {
    QColor background = Qt::white;
    QColor text = Qt::black;
    QFont font;
};

class LossDayPicture {
public:
    // Where the columns lie in a picture of this size: one column per pixel of its width.
    static QRect PlotRect(QSize size);
    // The top of the round-trip scale in ms for the day: a round value above its p95.
    static qint32 ScaleTopMs(const DaySampleSet& day);

    static QImage Draw(const DaySampleSet& day, QSize size, const LossDayLook& look = {},
                       const std::optional<LossDayMark>& mark = std::nullopt);
};
