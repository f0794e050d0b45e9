// The path's timeline on screen: paints the one timeline picture at the widget's size and the
// screen's density, in the window's colours. Window's thread only.
#pragma once

#include "path/PathSnapshot.h"

#include <QWidget>

class PathTimelineView final : public QWidget {
    Q_OBJECT
public:
    explicit PathTimelineView(QWidget* parent = nullptr);

    void SetSnapshot(const PathSnapshot& snapshot);
    const PathSnapshot& Snapshot() const { return snapshot_; }
    // The picture as shown, at the widget's size (device-independent pixels).
    QImage Picture() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PathSnapshot snapshot_;
};
