// The path as a panel: the verdict in plain German on top, the table of hops (number, address,
// name, loss, sent, last / mean / best / worst round trip, jitter), the timeline of the hops
// below it, the route changes with their times and the earlier routes. The "Strecke" window
// shows today's path in it, the history window a recorded day's. Window's thread only.
#pragma once

#include "path/PathSnapshot.h"

#include <QWidget>

class PathTimelineView;
class QLabel;
class QListWidget;
class QTableWidget;
class QVBoxLayout;

class PathView final : public QWidget {
    Q_OBJECT
public:
    explicit PathView(QWidget* parent = nullptr);

    void ShowSnapshot(const PathSnapshot& snapshot);
    // Puts widget right below the verdict (the window's host line and problem text).
    void AddBelowVerdict(QWidget* widget);

    QLabel* Verdict() const { return verdict_; }
    QTableWidget* Table() const { return table_; }
    PathTimelineView* Timeline() const { return timeline_; }
    QListWidget* Changes() const { return changes_; }
    QListWidget* Routes() const { return routes_; }

private:
    void FillTable(const PathSnapshot& snapshot);
    void FillLists(const PathSnapshot& snapshot);

    QVBoxLayout* layout_ = nullptr;
    QLabel* verdict_ = nullptr;
    QTableWidget* table_ = nullptr;
    PathTimelineView* timeline_ = nullptr;
    QListWidget* changes_ = nullptr;
    QListWidget* routes_ = nullptr;
};
