// Opens the history window: from the tray menu's "Verlauf…" and by a double click on the main
// window's day chart. It owns the program's one HistoryStore (kept for the program's life, so
// reopening the window does not read the files again) and at most one window at a time; a
// second open raises that window for the current host. A window opened again shows the range
// and colouring the last one had. Window's thread only.
#pragma once

#include "HistoryWindow.h"
#include "history/HistoryStore.h"
#include "pictures/HeatmapScale.h"

#include <QObject>
#include <QPointer>
#include <functional>

class Clock;
class HistoryWindow;
class QWidget;

class HistoryLauncher final : public QObject {
    Q_OBJECT
public:
    // folder holds the logs (ending in "/"); currentHost gives the host the window shows.
    HistoryLauncher(QString folder, std::function<QString()> currentHost, const Clock& clock,
                    QObject* parent = nullptr);
    ~HistoryLauncher() override;

    // Opens the window for the current host, or brings the open one to the front for it.
    void Open();
    // A double click on chart opens the window.
    void OpenOnDoubleClick(QWidget& chart);

    HistoryWindow* Window() const;
    HistoryStore& Store() { return store_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HistoryStore store_;
    QString folder_;
    std::function<QString()> currentHost_;
    const Clock& clock_;
    QPointer<HistoryWindow> window_;
    QPointer<QWidget> chart_;
    int rangeDays_ = kDefaultHistoryRange;
    HeatmapColouring colouring_ = HeatmapColouring::Loss;
};
