/*
 * Builds the quality tab: the range line, a loss view of the shown day, an outage list and a
 * report button, plus a day line the window places elsewhere. LoadRange starts the loader with the
 * outage rule read from the settings file, and fills the range line and the list when its callback
 * runs. ShowDay redraws the loss view and the day line. A stretch chosen in the list is kept in
 * mark_, so the day it belongs to is marked whenever it is drawn. The report is written on
 * reportThread_, which a queued call joins on the window's thread.
 */
#include "HistoryQualityPanel.h"

#include "HistoryExport.h"
#include "LossDayView.h"
#include "OutageListView.h"
#include "SavedFileNotice.h"
#include "alerts/NotifyAfterSetting.h"
#include "common/FilePlaces.h"
#include "common/ProfileSettings.h"
#include "quality/OutageRule.h"
#include "quality/QualityTexts.h"
#include "report/ReportPdf.h"
#include "system/LoadSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

// The program's own logs have their settings file where the program keeps it (beside them in a
// portable folder, in the user's configuration folder when installed).
QString SettingsFolderOf(const QString& folder) {
    const FilePlaces& places = ThisProgramsPlaces();
    // The settings folder differs from folder only when the program can run and folder is its own
    // data folder. Any other folder is read for its own settings file.
    return places.CanRun() && folder == places.DataFolder() ? places.SettingsFolder() : folder;
}

// What makes an outage and a bad stretch: the live states' settings (NotifyAfter and the line's
// keys). Read, never written.
OutageRule RuleOf(const QString& folder) {
    const QString settingsFolder = SettingsFolderOf(folder);
    ProfileSettings profile;
    // Reads NotifyAfter, with an empty default, from the settings file into profile;
    // ReadOutageRule then builds the rule from that profile.
    profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("NotifyAfter"), {},
                              settingsFolder + SettingsFileName());
    return ReadOutageRule(profile);
}

} // namespace

HistoryQualityPanel::HistoryQualityPanel(QString folder, QWidget* parent)
    : QWidget(parent), folder_(std::move(folder)) {
    lossView_ = new LossDayView(this);
    dayLine_ = new QLabel(this);
    dayLine_->setTextFormat(Qt::PlainText);
    rangeLine_ = new QLabel(this);
    rangeLine_->setTextFormat(Qt::PlainText);
    rangeLine_->setWordWrap(true);
    outages_ = new OutageListView(this);
    report_ = new QPushButton(QStringLiteral("Bericht…"), this);
    report_->setAccessibleName(QStringLiteral("Bericht als PDF schreiben"));
    report_->setToolTip(QStringLiteral(
        "Den Bericht des gezeigten Zeitraums als PDF schreiben: Verfügbarkeit und Verlust je "
        "Tag, Ausfälle, Übersicht und die schlechtesten Tage"));

    auto* list = new QHBoxLayout;
    list->addWidget(outages_, 1);
    list->addWidget(report_, 0, Qt::AlignTop);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(rangeLine_);
    layout->addWidget(lossView_);
    layout->addLayout(list, 1);

    connect(outages_, &OutageListView::StretchChosen, this, [this](QDate day, LossDayMark mark) {
        // If the loss view already shows that day it is redrawn with the mark at once. Otherwise
        // the mark waits in mark_ until ShowDay draws that day after DayWanted.
        mark_ = std::pair{day, mark};
        if (lossView_->Samples().Day() == day)
            lossView_->SetDay(lossView_->Samples(), mark);
        emit DayWanted(day);
    });
    connect(report_, &QPushButton::clicked, this, &HistoryQualityPanel::AskForReport);
}

HistoryQualityPanel::~HistoryQualityPanel() {
    // Waits for a running report. Destroying a joinable std::thread would terminate the program.
    if (reportThread_.joinable())
        reportThread_.join();
}

void HistoryQualityPanel::ShowDay(const DaySampleSet& samples) {
    std::optional<LossDayMark> mark;
    // The stored mark applies only to its own day; any other day is drawn without a mark.
    if (mark_ && mark_->first == samples.Day())
        mark = mark_->second;
    lossView_->SetDay(samples, mark);
    const DayQuality day = SummariseDay(samples);
    dayLine_->setText(QStringLiteral("Tag: ") + QualityLineText(day.Figures(),
                                                                day.AvailabilityPercent(),
                                                                day.P95Ms(), day.jitter));
}

void HistoryQualityPanel::LoadRange(const QString& host, QDate first, QDate last) {
    host_ = host;
    first_ = first;
    last_ = last;
    rangeLine_->setText(QStringLiteral("Zeitraum: wird gelesen …"));
    loader_.Start(folder_, host, first, last, RuleOf(folder_), [this](const RangeQuality& quality) {
        quality_ = quality;
        // TotalSeconds adds up the durations of the listed stretches for the "zusammen" figures.
        const qint64 seconds = TotalSeconds(quality_.outages);
        const qint64 badSeconds = TotalSeconds(quality_.badStretches);
        rangeLine_->setText(
            QStringLiteral("Zeitraum: %1 · Ausfälle: %2, zusammen %3 · Schlechte Zeiten: %4, "
                           "zusammen %5")
                .arg(QualityLineText(quality_.Figures(), quality_.AvailabilityPercent(),
                                     quality_.P95Ms(), quality_.jitter))
                .arg(quality_.outages.size())
                .arg(DurationText(seconds))
                .arg(quality_.badStretches.size())
                .arg(DurationText(badSeconds)));
        outages_->SetRange(quality_);
        emit RangeLoaded();
    });
}

QString HistoryQualityPanel::DayLine() const {
    return dayLine_->text();
}

QString HistoryQualityPanel::RangeLine() const {
    return rangeLine_->text();
}

QString HistoryQualityPanel::WriteReport(const QString& path) const {
    // Runs on the calling thread. WriteReportFile calls the lambda to read the range's content
    // again from the files.
    return WriteReportFile(QFile::encodeName(path), OwnFiles(), [&] {
        return ReadReportContent(folder_, host_, first_, last_, RuleOf(folder_));
    });
}

ProgramOwnFiles HistoryQualityPanel::OwnFiles() const {
    // Both the log folder and the settings folder count as the program's own, so a report can
    // never be written over a file in either.
    return ProgramOwnFiles::OfThisProgram({folder_, SettingsFolderOf(folder_)});
}

void HistoryQualityPanel::AskForReport() {
    // reportThread_ stays joinable until the queued callback joins it, so a second request during
    // a report is ignored. The button is disabled during that time as well.
    if (reportThread_.joinable())
        return; // one report at a time
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Bericht speichern"),
        QDir(folder).filePath(
            ExportFileName(host_, QStringLiteral("Bericht"), last_, QStringLiteral("pdf"))),
        QStringLiteral("PDF-Dokument (*.pdf)"));
    if (path.isEmpty())
        return;
    report_->setEnabled(false);
    report_->setText(QStringLiteral("Bericht wird geschrieben …"));
    // The rule is read here on the window's thread. The worker gets copies of the path, own files,
    // folder, host, range and rule, so a later LoadRange that changes host_, first_ or last_ does
    // not alter a running report.
    const OutageRule rule = RuleOf(folder_);
    reportThread_ = std::thread([this, path, own = OwnFiles(), folder = folder_, host = host_,
                                 first = first_, last = last_, rule] {
        const QString error = WriteReportFile(QFile::encodeName(path), own, [&] {
            return ReadReportContent(folder, host, first, last, rule);
        });
        // The result goes back through a queued call on this object's thread. There the thread is
        // joined, the button is restored, the outcome is shown and ReportDone is emitted.
        QMetaObject::invokeMethod(
            this,
            [this, path, error] {
                // The worker may still be returning from its lambda. Joining it here waits for
                // that and leaves reportThread_ unjoinable, which lets the next report start.
                reportThread_.join();
                report_->setEnabled(true);
                report_->setText(QStringLiteral("Bericht…"));
                ShowSaveOutcome(this, path, error, *opener_);
                emit ReportDone(error);
            },
            Qt::QueuedConnection);
    });
}
