// The history window's day drawn by its loss (LossDayPicture) at the widget's width: the same
// samples as the day chart above it, with an outage's stretch marked when one was chosen from
// the list. It draws what it is given and reads nothing. Window's thread only.
#pragma once

#include "pictures/LossDayPicture.h"

#include <QWidget>
#include <optional>

class LossDayView final : public QWidget {
    Q_OBJECT
public:
    explicit LossDayView(QWidget* parent = nullptr);

    // The day's samples (copied) and the stretch to mark, if any.
    void SetDay(const DaySampleSet& samples, const std::optional<LossDayMark>& mark);
    const DaySampleSet& Samples() const { return samples_; }
    // The picture as shown at the widget's size.
    QImage Picture() const;

    QSize sizeHint() const override { return {720, 130}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DaySampleSet samples_;
    std::optional<LossDayMark> mark_;
};
