// The history window "Verlauf – <host>": one past day above (HistoryDayView), the heatmap of the
// last days below it (HourHeatmap) with its range and colouring, a progress bar while the store
// reads for longer than half a second, and the exports. The figures come from the program's
// HistoryStore, which reads off the window's thread; the window stays usable meanwhile.
// Window's thread only.
#pragma once

#include "pictures/HeatmapScale.h"

#include <QDate>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class Clock;
class HistoryDayView;
class HistoryQualityPanel;
class HistoryStore;
class HourHeatmap;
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
    QString Host() const { return host_; }

    // The heatmap's days end today; days how many (one of kHistoryRanges).
    void SetRangeDays(int days);
    QDate RangeFirst() const { return first_; }
    QDate RangeLast() const { return last_; }
    void SetColouring(HeatmapColouring colouring);
    // Asks the store again for the shown days (it reads only files that changed, such as
    // today's, which grows while the program measures).
    void Reload() { Request(); }

    // The exports to a path (the buttons ask for it first); the empty text on success, else
    // the message shown.
    QString SaveDayPicture(const QString& path) const;
    QString SaveHeatmapPicture(const QString& path) const;
    QString SaveFigures(const QString& path) const;
    QByteArray FiguresCsv() const;

    HistoryDayView& DayView() const { return *dayView_; }
    HourHeatmap& Heatmap() const { return *heatmap_; }
    HistoryQualityPanel& Quality() const { return *quality_; }
    QProgressBar* ProgressBar() const { return progress_; }
    QComboBox* RangeChoice() const { return range_; }
    QRadioButton* LossChoice() const { return byLoss_; }
    QRadioButton* MedianChoice() const { return byMedian_; }

signals:
    // The heatmap shows the store's figures of the range.
    void HeatmapLoaded();

private:
    void Request();
    void Loaded(const QString& host, QDate first, QDate last);
    void AskAndSave(const QString& title, const QString& defaultName, const QString& filter,
                    const std::function<QString(const QString&)>& save);

    HistoryStore& store_;
    QString folder_;
    QString host_;
    const Clock& clock_;
    int rangeDays_ = kDefaultHistoryRange;
    QDate first_;
    QDate last_;
    HistoryDayView* dayView_ = nullptr;
    HourHeatmap* heatmap_ = nullptr;
    HistoryQualityPanel* quality_ = nullptr;
    QComboBox* range_ = nullptr;
    QRadioButton* byLoss_ = nullptr;
    QRadioButton* byMedian_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* state_ = nullptr;
    QTimer slowLoad_; // shows the progress bar when a load takes longer than half a second
};
