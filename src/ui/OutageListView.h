// The history window's list of the shown range's outages, of its bad stretches ("schlechte
// Zeiten") and of the stretches that were not measured, in time order: start, end, duration,
// failures ("schlecht, 26,30 % Verlust" for a bad stretch, "nicht gemessen" for a gap in the
// log). A click on a row asks for its day with the stretch marked. Window's thread only.
#pragma once

#include "pictures/LossDayPicture.h"
#include "quality/RangeQuality.h"

#include <QDate>
#include <QTreeWidget>

class OutageListView final : public QTreeWidget {
    Q_OBJECT
public:
    explicit OutageListView(QWidget* parent = nullptr);

    void SetRange(const RangeQuality& range);

signals:
    // The row's day (where the stretch begins) and the stretch in that day's seconds.
    void StretchChosen(QDate day, LossDayMark mark);
};
