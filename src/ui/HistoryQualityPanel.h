// The history window's quality part: the shown range's figures, the shown day drawn by its
// loss (LossDayView), the range's outages and unmeasured stretches (OutageListView) and
// "Bericht…", which writes the range's PDF report; and a line of the day's availability, p95
// and jitter that the window places under the day's figures. The range's
// quality is read off the window's thread (RangeQualityLoader), the report too. Window's
// thread only.
#pragma once

#include "pictures/LossDayPicture.h"
#include "quality/RangeQualityLoader.h"
#include "system/DesktopDocumentOpener.h"
#include "system/ProgramOwnFiles.h"

#include <QDate>
#include <QWidget>
#include <optional>
#include <thread>

class LossDayView;
class OutageListView;
class QLabel;
class QPushButton;

class HistoryQualityPanel final : public QWidget {
    Q_OBJECT
public:
    // folder holds the logs and the settings file (ending in "/").
    explicit HistoryQualityPanel(QString folder, QWidget* parent = nullptr);
    ~HistoryQualityPanel() override;

    // The day chart shows these samples now; a stretch chosen in the list for their day is
    // marked.
    void ShowDay(const DaySampleSet& samples);
    // Reads the quality of host's days first to last (the heatmap's range).
    void LoadRange(const QString& host, QDate first, QDate last);
    const RangeQuality& Quality() const { return quality_; }
    bool IsLoading() const { return loader_.IsReading(); }

    // Writes the report of the shown range to path (reading the files again); the empty text
    // on success, else the message shown. Never through a link, never over one of the
    // program's files (OwnFiles). Blocks: the button runs it on a thread, then says where the
    // file went (ShowSaveOutcome).
    QString WriteReport(const QString& path) const;
    ProgramOwnFiles OwnFiles() const;
    void SetDocumentOpener(DocumentOpener& opener) { opener_ = &opener; }

    LossDayView& LossView() const { return *lossView_; }
    OutageListView& Outages() const { return *outages_; }
    QPushButton* ReportButton() const { return report_; }
    QString DayLine() const;
    QLabel& DayLineLabel() const { return *dayLine_; }
    QString RangeLine() const;

signals:
    // A row of the list was clicked: show this day.
    void DayWanted(QDate day);
    void RangeLoaded();
    // The report the button asked for is written (error empty) or failed.
    void ReportDone(QString error);

private:
    void AskForReport();

    QString folder_;
    DesktopDocumentOpener desktopOpener_;
    DocumentOpener* opener_ = &desktopOpener_;
    QString host_;
    QDate first_;
    QDate last_;
    RangeQuality quality_;
    RangeQualityLoader loader_;
    std::optional<std::pair<QDate, LossDayMark>> mark_;
    LossDayView* lossView_ = nullptr;
    QLabel* dayLine_ = nullptr;
    QLabel* rangeLine_ = nullptr;
    OutageListView* outages_ = nullptr;
    QPushButton* report_ = nullptr;
    std::thread reportThread_;
};
