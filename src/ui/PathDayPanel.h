// The history window's past path: the path of the day shown above, as the day's path file
// recorded it (with PathTrace=1), or the sentence that none was recorded. The file is read off
// the window's thread; the answer to an earlier day is dropped. Window's thread only.
#pragma once

#include "path/PathSnapshot.h"

#include <QDate>
#include <QWidget>
#include <optional>

class PathView;
class QLabel;

class PathDayPanel final : public QWidget {
    Q_OBJECT
public:
    // folder holds the path files (ending in "/").
    explicit PathDayPanel(QString folder, QWidget* parent = nullptr);

    // Reads host's path of the day and shows it once read.
    void ShowDay(const QString& host, QDate day);
    // What a read found (nothing: no file), shown at once.
    void Show(const std::optional<PathSnapshot>& day);

    PathView& View() const { return *view_; }
    QLabel* NoneLine() const { return none_; }

signals:
    // The day's path is shown (found: a file was read).
    void DayShown(bool found);

private:
    QString folder_;
    PathView* view_ = nullptr;
    QLabel* none_ = nullptr;
    quint64 request_ = 0; // the latest read asked for; older answers are dropped
};
