#include "HistoryWindow.h"

#include "HistoryDayView.h"
#include "HistoryExport.h"
#include "HistoryQualityPanel.h"
#include "HourHeatmap.h"
#include "common/Clock.h"
#include "history/HistoryStore.h"
#include "history/HourFiguresCsv.h"
#include "quality/QualityCsv.h"
#include "results/PingLog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSlowLoadMs = 500;

} // namespace

HistoryWindow::HistoryWindow(HistoryStore& store, QString folder, QString host, const Clock& clock,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), folder_(std::move(folder)), clock_(clock) {
    dayView_ = new HistoryDayView(
        [this](QDate day) { return PingLog::DayFilePath(folder_, host_, day); }, this);
    auto* saveDay = new QPushButton(QStringLiteral("Bild speichern…"), this);
    saveDay->setAccessibleName(QStringLiteral("Tagesdiagramm als Bild speichern"));
    saveDay->setToolTip(QStringLiteral("Das Diagramm dieses Tages als PNG-Bild speichern"));
    auto* dayRow = new QHBoxLayout;
    dayRow->addWidget(dayView_, 1);
    dayRow->addWidget(saveDay, 0, Qt::AlignTop);

    range_ = new QComboBox(this);
    for (int days : kHistoryRanges)
        range_->addItem(QStringLiteral("%1 Tage").arg(days), days);
    range_->setCurrentIndex(range_->findData(kDefaultHistoryRange));
    range_->setAccessibleName(QStringLiteral("Zeitraum"));
    byLoss_ = new QRadioButton(QStringLiteral("Verlust"), this);
    byMedian_ = new QRadioButton(QStringLiteral("Antwortzeit (Median)"), this);
    byLoss_->setChecked(true);
    auto* colouring = new QButtonGroup(this);
    colouring->addButton(byLoss_);
    colouring->addButton(byMedian_);
    auto* saveHeatmap = new QPushButton(QStringLiteral("Bild speichern…"), this);
    saveHeatmap->setAccessibleName(QStringLiteral("Übersicht als Bild speichern"));
    saveHeatmap->setToolTip(QStringLiteral("Die Stundenübersicht als PNG-Bild speichern"));
    auto* saveFigures = new QPushButton(QStringLiteral("Zahlen speichern…"), this);
    saveFigures->setToolTip(
        QStringLiteral("Die Zahlen jeder Stunde des gezeigten Zeitraums als CSV speichern"));
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Zeitraum:"), this));
    controls->addWidget(range_);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(QStringLiteral("Färbung:"), this));
    controls->addWidget(byLoss_);
    controls->addWidget(byMedian_);
    controls->addStretch(1);
    controls->addWidget(saveHeatmap);
    controls->addWidget(saveFigures);

    heatmap_ = new HourHeatmap(this);
    progress_ = new QProgressBar(this);
    progress_->setFormat(QStringLiteral("Protokolldateien werden gelesen: %v von %m"));
    progress_->hide();
    state_ = new QLabel(this);
    state_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dayRow);
    // The day's availability, p95 and jitter under its figures; the day by its loss, the
    // range's figures, its outages and the report in a tab beside the heatmap.
    quality_ = new HistoryQualityPanel(folder_, this);
    layout->addWidget(&quality_->DayLineLabel());
    connect(dayView_, &HistoryDayView::DayDrawn, quality_,
            [this] { quality_->ShowDay(dayView_->Samples()); });
    connect(quality_, &HistoryQualityPanel::DayWanted, dayView_, &HistoryDayView::ShowDay);
    layout->addLayout(controls);
    // A year of days may need more height than the screen has: then the heatmap scrolls.
    auto* heatmapArea = new QScrollArea(this);
    heatmapArea->setWidget(heatmap_);
    heatmapArea->setWidgetResizable(true);
    heatmapArea->setFrameShape(QFrame::NoFrame);
    heatmapArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* lower = new QTabWidget(this);
    lower->addTab(heatmapArea, QStringLiteral("Stundenübersicht"));
    lower->addTab(quality_, QStringLiteral("Verlust und Ausfälle"));
    layout->addWidget(lower, 1);
    layout->addWidget(progress_);
    layout->addWidget(state_);

    slowLoad_.setSingleShot(true);
    slowLoad_.setInterval(kSlowLoadMs);
    connect(&slowLoad_, &QTimer::timeout, this, [this] {
        if (store_.IsLoading())
            progress_->show();
    });
    connect(&store_, &HistoryStore::Progress, this, [this](int done, int total) {
        progress_->setRange(0, std::max(total, 1));
        progress_->setValue(done);
    });
    connect(&store_, &HistoryStore::Loaded, this, &HistoryWindow::Loaded);
    connect(range_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SetRangeDays(range_->itemData(index).toInt()); });
    connect(byLoss_, &QRadioButton::toggled, this, [this](bool on) {
        SetColouring(on ? HeatmapColouring::Loss : HeatmapColouring::Median);
    });
    connect(heatmap_, &HourHeatmap::DayClicked, dayView_, &HistoryDayView::ShowDay);
    connect(saveDay, &QPushButton::clicked, this, [this] {
        AskAndSave(
            QStringLiteral("Tagesdiagramm speichern"),
            ExportFileName(host_, QStringLiteral("Tag"), dayView_->Day(), QStringLiteral("png")),
            QStringLiteral("PNG-Bild (*.png)"),
            [this](const QString& path) { return SaveDayPicture(path); });
    });
    connect(saveHeatmap, &QPushButton::clicked, this, [this] {
        AskAndSave(
            QStringLiteral("Stundenübersicht speichern"),
            ExportFileName(host_, QStringLiteral("Uebersicht"), last_, QStringLiteral("png")),
            QStringLiteral("PNG-Bild (*.png)"),
            [this](const QString& path) { return SaveHeatmapPicture(path); });
    });
    connect(saveFigures, &QPushButton::clicked, this, [this] {
        AskAndSave(QStringLiteral("Zahlen speichern"),
                   ExportFileName(host_, QStringLiteral("Stunden"), last_, QStringLiteral("csv")),
                   QStringLiteral("CSV-Datei (*.csv)"),
                   [this](const QString& path) { return SaveFigures(path); });
    });

    resize(760, 720);
    SetHost(host);
}

void HistoryWindow::SetHost(const QString& host) {
    host_ = host;
    setWindowTitle(QStringLiteral("Verlauf – %1").arg(host_));
    dayView_->ShowDay(dayView_->Day().isValid() ? dayView_->Day() : clock_.Now().date());
    Request();
}

void HistoryWindow::SetRangeDays(int days) {
    rangeDays_ = std::max(days, 1);
    {
        const QSignalBlocker quiet(range_);
        const int index = range_->findData(rangeDays_);
        if (index >= 0)
            range_->setCurrentIndex(index);
    }
    Request();
}

void HistoryWindow::SetColouring(HeatmapColouring colouring) {
    {
        const QSignalBlocker quiet(byLoss_);
        byLoss_->setChecked(colouring == HeatmapColouring::Loss);
        byMedian_->setChecked(colouring == HeatmapColouring::Median);
    }
    // The figures are held: switching only paints anew.
    heatmap_->SetColouring(colouring);
}

void HistoryWindow::Request() {
    last_ = clock_.Now().date();
    first_ = last_.addDays(1 - rangeDays_);
    // What the store holds already shows at once; Loaded brings the rest.
    heatmap_->SetDays(first_, last_, store_.FiguresOver(host_, first_, last_));
    state_->setText(QStringLiteral("Wird gelesen …"));
    store_.Request(host_, first_, last_);
    quality_->LoadRange(host_, first_, last_);
    slowLoad_.start();
}

void HistoryWindow::Loaded(const QString& host, QDate first, QDate last) {
    if (host != host_ || first != first_ || last != last_)
        return; // an answer to an earlier request
    slowLoad_.stop();
    progress_->hide();
    const std::vector<DayHourFigures> days = store_.FiguresOver(host_, first_, last_);
    heatmap_->SetDays(first_, last_, days);
    dayView_->MarkDaysWithFiles(store_.DaysWithFiles(host_));
    state_->setText(days.empty() ? QStringLiteral("Keine Protokolldatei von %1 in diesen %2 Tagen.")
                                       .arg(host_)
                                       .arg(rangeDays_)
                                 : QStringLiteral("%1 von %2 Tagen mit Protokolldatei.")
                                       .arg(days.size())
                                       .arg(rangeDays_));
    emit HeatmapLoaded();
}

QString HistoryWindow::SaveDayPicture(const QString& path) const {
    return SavePicture(path, dayView_->ChartImage());
}

QString HistoryWindow::SaveHeatmapPicture(const QString& path) const {
    return SavePicture(path, heatmap_->grab().toImage());
}

QByteArray HistoryWindow::FiguresCsv() const {
    return AddQualityColumns(HourFiguresCsv(store_.FiguresOver(host_, first_, last_)),
                             quality_->Quality());
}

QString HistoryWindow::SaveFigures(const QString& path) const {
    return SaveFileBytes(path, FiguresCsv());
}

void HistoryWindow::AskAndSave(const QString& title, const QString& defaultName,
                               const QString& filter,
                               const std::function<QString(const QString&)>& save) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    const QString path =
        QFileDialog::getSaveFileName(this, title, QDir(folder).filePath(defaultName), filter);
    if (path.isEmpty())
        return;
    const QString error = save(path);
    if (!error.isEmpty())
        QMessageBox::warning(this, QStringLiteral("Echolotse"), error);
}
