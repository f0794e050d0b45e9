// The history window "Verlauf – <host>": a host list (every host with log files beside the
// program, the measured one first; picking another only reads), one past day (HistoryDayView),
// the heatmap of the last days below it (HourHeatmap) with its range and colouring, beside it in
// tabs the loss and outages and the shown day's recorded path (PathDayPanel), a progress
// bar while the store reads for longer than half a second, and the exports, whose pictures name
// host and date. The figures come from the program's HistoryStore, which reads off the window's
// thread; the window stays usable meanwhile and reads again once a minute while open. It opens
// within the screen's free area at any scale (its contents scroll where they must); Escape
// closes it. Window's thread only.
#pragma once

#include "pictures/HeatmapScale.h"
#include "system/DesktopDocumentOpener.h"
#include "system/ProgramOwnFiles.h"

#include <QDate>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class Clock;
class HistoryDayView;
class HistoryQualityPanel;
class HistoryStore;
class HourHeatmap;
class PathDayPanel;
class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

inline constexpr int kHistoryRanges[] = {7, 30, 90, 365}; // days the heatmap can show
inline constexpr int kDefaultHistoryRange = 30;

class HistoryWindow final : public QWidget {
    Q_OBJECT
public:
    // folder holds the logs (ending in "/"); the store must outlive the window.
    HistoryWindow(HistoryStore& store, QString folder, QString host, const Clock& clock,
                  QWidget* parent = nullptr);

    // Shows host's history (the title, the day view, the heatmap); the day shown stays.
    void SetHost(const QString& host);
    // The host being measured: the host list is made again with it first, and it is shown.
    void SetMeasuredHost(const QString& host);
    QComboBox* HostChoice() const { return hosts_; }
    QString Host() const { return host_; }

    // The heatmap's days end today; days how many (one of kHistoryRanges).
    void SetRangeDays(int days);
    QDate RangeFirst() const { return first_; }
    QDate RangeLast() const { return last_; }
    void SetColouring(HeatmapColouring colouring);
    // Asks the store again for the shown days (it reads only files that changed, such as
    // today's, which grows while the program measures).
    void Reload() { Request(); }
    // What the window does once a minute while open: reads again what changed, today's shown
    // day included, without showing the days as being read meanwhile.
    void Refresh();

    // The exports to a path (the buttons ask for it first, then say where the file went or why
    // not, ShowSaveOutcome); the empty text on success, else the message shown. Never through
    // a link, never over one of the program's files (OwnFiles).
    QString SaveDayPicture(const QString& path) const;
    QString SaveHeatmapPicture(const QString& path) const;
    QString SaveFigures(const QString& path) const;
    QByteArray FiguresCsv() const;
    // The files no export may replace: the program's and those of this window's log folder.
    ProgramOwnFiles OwnFiles() const;
    // Who opens a saved file from the box after a save (the desktop unless a test says).
    void SetDocumentOpener(DocumentOpener& opener);

    HistoryDayView& DayView() const { return *dayView_; }
    HourHeatmap& Heatmap() const { return *heatmap_; }
    HistoryQualityPanel& Quality() const { return *quality_; }
    PathDayPanel& PathDay() const { return *pathDay_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QComboBox* RangeChoice() const { return range_; }
    QRadioButton* LossChoice() const { return byLoss_; }
    QRadioButton* MedianChoice() const { return byMedian_; }
    int RangeDays() const { return rangeDays_; }
    HeatmapColouring Colouring() const;
    // When the shown figures were asked for (the line under the heatmap says it).
    QDateTime Snapshot() const { return snapshot_; }
    // The pictures as saved: the chart or heatmap with host and date (range) above it.
    QImage DayPicture() const;
    QImage HeatmapPicture() const;

signals:
    // The heatmap shows the store's figures of the range.
    void HeatmapLoaded();
    // The user chose another range or colouring (the launcher keeps them for the next window).
    void ViewChosen(int rangeDays, HeatmapColouring colouring);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FitToScreen();
    // quiet: the days not read yet keep their look (the minute's refresh, which reads at most
    // the files that changed) instead of showing as being read.
    void Request(bool quiet = false);
    void Loaded(const QString& host, QDate first, QDate last);
    void AskAndSave(const QString& title, const QString& defaultName, const QString& filter,
                    const std::function<QString(const QString&)>& save);

    HistoryStore& store_;
    QString folder_;
    DesktopDocumentOpener desktopOpener_;
    DocumentOpener* opener_ = &desktopOpener_;
    QString host_;
    const Clock& clock_;
    int rangeDays_ = kDefaultHistoryRange;
    QDate first_;
    QDate last_;
    HistoryDayView* dayView_ = nullptr;
    HourHeatmap* heatmap_ = nullptr;
    HistoryQualityPanel* quality_ = nullptr;
    PathDayPanel* pathDay_ = nullptr;
    QComboBox* range_ = nullptr;
    QRadioButton* byLoss_ = nullptr;
    QRadioButton* byMedian_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QComboBox* hosts_ = nullptr;
    QString measuredHost_;
    QDateTime snapshot_;
    bool fitted_ = false;
    QTimer slowLoad_; // shows the progress bar when a load takes longer than half a second
    QTimer refresh_;  // reads again what was added while the window is open
};
