#include "HistoryWindow.h"

#include "HistoryDayView.h"
#include "HistoryExport.h"
#include "HistoryFiguresText.h"
#include "HistoryQualityPanel.h"
#include "HourHeatmap.h"
#include "PathDayPanel.h"
#include "SavedFileNotice.h"
#include "ScreenFit.h"
#include "common/Clock.h"
#include "history/HistoryStore.h"
#include "history/HourFiguresCsv.h"
#include "history/LoggedHosts.h"
#include "quality/QualityCsv.h"
#include "results/PingLog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStandardPaths>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int kSlowLoadMs = 500;
constexpr int kRefreshMs = 60'000; // while open, the figures are read again once a minute
constexpr QSize kPreferredSize{760, 720};

} // namespace

HistoryWindow::HistoryWindow(HistoryStore& store, QString folder, QString host, const Clock& clock,
                             QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), folder_(std::move(folder)), clock_(clock) {
    // Everything lives in a scroll area, so that a scaled screen smaller than the window's
    // contents still reaches all of them.
    auto* content = new QWidget;
    hosts_ = new QComboBox(content);
    hosts_->setAccessibleName(QStringLiteral("Host"));
    hosts_->setToolTip(QStringLiteral("Jeder Host mit Protokolldateien neben dem Programm; ein "
                                      "anderer wird nur gelesen, nicht gemessen"));
    hosts_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* hostLabel = new QLabel(QStringLiteral("Host:"), content);
    hostLabel->setBuddy(hosts_);
    auto* hostRow = new QHBoxLayout;
    hostRow->addWidget(hostLabel);
    hostRow->addWidget(hosts_);
    hostRow->addStretch(1);

    dayView_ = new HistoryDayView(
        [this](QDate day) { return PingLog::DayFilePath(folder_, host_, day); }, content);
    auto* saveDay = new QPushButton(QStringLiteral("Bild speichern…"), content);
    saveDay->setAccessibleName(QStringLiteral("Tagesdiagramm als Bild speichern"));
    saveDay->setToolTip(QStringLiteral("Das Diagramm dieses Tages als PNG-Bild speichern"));
    dayView_->AddToDayRow(saveDay); // above the chart, so the chart has the window's width

    range_ = new QComboBox(content);
    for (int days : kHistoryRanges)
        range_->addItem(QStringLiteral("%1 Tage").arg(days), days);
    range_->setCurrentIndex(range_->findData(kDefaultHistoryRange));
    range_->setAccessibleName(QStringLiteral("Zeitraum"));
    byLoss_ = new QRadioButton(QStringLiteral("Verlust"), content);
    byMedian_ = new QRadioButton(QStringLiteral("Antwortzeit (Median)"), content);
    byLoss_->setChecked(true);
    auto* colouring = new QButtonGroup(this);
    colouring->addButton(byLoss_);
    colouring->addButton(byMedian_);
    auto* saveHeatmap = new QPushButton(QStringLiteral("Bild speichern…"), content);
    saveHeatmap->setAccessibleName(QStringLiteral("Übersicht als Bild speichern"));
    saveHeatmap->setToolTip(QStringLiteral("Die Stundenübersicht als PNG-Bild speichern"));
    auto* saveFigures = new QPushButton(QStringLiteral("Zahlen speichern…"), content);
    saveFigures->setToolTip(
        QStringLiteral("Die Zahlen jeder Stunde des gezeigten Zeitraums als CSV speichern"));
    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Zeitraum:"), content));
    controls->addWidget(range_);
    controls->addSpacing(12);
    controls->addWidget(new QLabel(QStringLiteral("Färbung:"), content));
    controls->addWidget(byLoss_);
    controls->addWidget(byMedian_);
    controls->addStretch(1);
    // The exports in a row of their own, so that a narrow (scaled) window needs no sideways
    // scrolling.
    auto* exports = new QHBoxLayout;
    exports->addStretch(1);
    exports->addWidget(saveHeatmap);
    exports->addWidget(saveFigures);

    heatmap_ = new HourHeatmap(content);
    progress_ = new QProgressBar(content);
    progress_->setFormat(QStringLiteral("Protokolldateien werden gelesen: %v von %m"));
    progress_->hide();
    state_ = new QLabel(content);
    state_->setTextFormat(Qt::PlainText);

    auto* layout = new QVBoxLayout(content);
    layout->addLayout(hostRow);
    layout->addWidget(dayView_);
    // The day's availability, p95 and jitter under its figures; the day by its loss, the
    // range's figures, its outages and the report in a tab beside the heatmap.
    quality_ = new HistoryQualityPanel(folder_, content);
    layout->addWidget(&quality_->DayLineLabel());
    connect(dayView_, &HistoryDayView::DayDrawn, quality_,
            [this] { quality_->ShowDay(dayView_->Samples()); });
    connect(quality_, &HistoryQualityPanel::DayWanted, dayView_, &HistoryDayView::ShowDay);
    layout->addLayout(controls);
    layout->addLayout(exports);
    // A year of days may need more height than the screen has: then the heatmap scrolls.
    auto* heatmapArea = new QScrollArea(content);
    heatmapArea->setWidget(heatmap_);
    heatmapArea->setWidgetResizable(true);
    heatmapArea->setFrameShape(QFrame::NoFrame);
    heatmapArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    heatmapArea->setAccessibleName(QStringLiteral("Stundenübersicht")); // arrows scroll it
    // The loss tab scrolls on its own, so that its contents never make the window taller than
    // a small screen's free area.
    auto* qualityArea = new QScrollArea(content);
    qualityArea->setWidget(quality_);
    qualityArea->setWidgetResizable(true);
    qualityArea->setFrameShape(QFrame::NoFrame);
    qualityArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The shown day's path, as recorded, in a tab of its own that scrolls as the loss tab does.
    pathDay_ = new PathDayPanel(folder_, content);
    auto* pathArea = new QScrollArea(content);
    pathArea->setWidget(pathDay_);
    pathArea->setWidgetResizable(true);
    pathArea->setFrameShape(QFrame::NoFrame);
    pathArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(dayView_, &HistoryDayView::DayDrawn, pathDay_,
            [this](QDate day) { pathDay_->ShowDay(host_, day); });
    auto* lower = new QTabWidget(content);
    // The tabs are no Tab stop of their own (the heatmap follows the exports); Alt+S, Alt+V and
    // Alt+T switch them, as Ctrl+Tab does from within.
    lower->addTab(heatmapArea, QStringLiteral("&Stundenübersicht"));
    lower->addTab(qualityArea, QStringLiteral("&Verlust und Ausfälle"));
    lower->addTab(pathArea, QStringLiteral("S&trecke"));
    lower->setFocusPolicy(Qt::NoFocus);
    // The tabs take the height that is left: their own wish (a month's heatmap at ten pixels a
    // day) would push the window's contents past a small screen and hide the newest days.
    lower->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    // Never less than its tabs and a few rows: on a very small screen the window scrolls instead.
    lower->setMinimumHeight(lower->minimumSizeHint().height());
    layout->addWidget(lower, 1);
    layout->addWidget(progress_);
    layout->addWidget(state_);
    // The hour labels stay at the top of the part in view: they are painted there anew.
    connect(heatmapArea->verticalScrollBar(), &QScrollBar::valueChanged, heatmap_,
            qOverload<>(&QWidget::update));

    auto* outer = new QScrollArea(this);
    outer->setWidget(content);
    outer->setWidgetResizable(true);
    outer->setFrameShape(QFrame::NoFrame);
    outer->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own: its controls are the stops
    auto* windowLayout = new QVBoxLayout(this);
    windowLayout->setContentsMargins(0, 0, 0, 0);
    windowLayout->addWidget(outer);

    // Tab in the order the window shows its controls: top to bottom, left to right.
    QWidget* const order[] = {hosts_,
                              dayView_->PreviousButton(),
                              dayView_->DateField(),
                              dayView_->NextButton(),
                              saveDay,
                              range_,
                              byLoss_,
                              byMedian_,
                              saveHeatmap,
                              saveFigures,
                              heatmapArea};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &HistoryWindow::Refresh);
    connect(hosts_, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && hosts_->itemText(index) != host_)
            SetHost(hosts_->itemText(index));
    });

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
    connect(range_, &QComboBox::currentIndexChanged, this, [this](int index) {
        SetRangeDays(range_->itemData(index).toInt());
        emit ViewChosen(rangeDays_, Colouring());
    });
    connect(byLoss_, &QRadioButton::toggled, this, [this](bool on) {
        SetColouring(on ? HeatmapColouring::Loss : HeatmapColouring::Median);
        emit ViewChosen(rangeDays_, Colouring());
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

    resize(kPreferredSize);
    SetMeasuredHost(host);
}

void HistoryWindow::SetMeasuredHost(const QString& host) {
    measuredHost_ = host;
    {
        const QSignalBlocker quiet(hosts_);
        hosts_->clear();
        hosts_->addItems(HostChoices(host, HostsWithLogFiles(folder_)));
        hosts_->setCurrentIndex(0);
    }
    SetHost(host);
}

HeatmapColouring HistoryWindow::Colouring() const {
    return heatmap_->Colouring();
}

void HistoryWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh_.start();
    if (!fitted_) {
        fitted_ = true;
        FitToScreen();
        // Once the window manager has put its frame around the window, fit again with it.
        QTimer::singleShot(300, this, &HistoryWindow::FitToScreen);
    }
}

void HistoryWindow::FitToScreen() {
    FitWindowToScreen(*this);
}

void HistoryWindow::Refresh() {
    if (!isVisible()) {
        refresh_.stop();
        return;
    }
    Request(true);
    if (dayView_->Day() == clock_.Now().date())
        dayView_->Refresh();
}

void HistoryWindow::SetHost(const QString& host) {
    host_ = host;
    setWindowTitle(QStringLiteral("Verlauf – %1").arg(host_));
    {
        const QSignalBlocker quiet(hosts_);
        const int index = hosts_->findText(host_);
        if (index >= 0)
            hosts_->setCurrentIndex(index);
    }
    dayView_->SetLastDay(clock_.Now().date());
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

void HistoryWindow::Request(bool quiet) {
    snapshot_ = clock_.Now();
    last_ = snapshot_.date();
    first_ = last_.addDays(1 - rangeDays_);
    dayView_->SetLastDay(last_); // a window open over midnight may walk into the new day
    // What the store holds already shows at once; Loaded brings the rest.
    heatmap_->SetDays(first_, last_, store_.FiguresOver(host_, first_, last_));
    if (!quiet) {
        heatmap_->SetLoading(true);
        state_->setText(QStringLiteral("Wird gelesen …"));
    }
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
    heatmap_->SetLoading(false);
    dayView_->MarkDaysWithFiles(store_.DaysWithFiles(host_));
    const QString stand = QStringLiteral(" Stand %1, wird jede Minute erneuert.")
                              .arg(snapshot_.time().toString(QStringLiteral("HH:mm:ss")));
    state_->setText((days.empty()
                         ? QStringLiteral("Keine Protokolldatei von %1 in diesen %2 Tagen.")
                               .arg(host_)
                               .arg(rangeDays_)
                         : QStringLiteral("%1 von %2 Tagen mit Protokolldatei.")
                               .arg(days.size())
                               .arg(rangeDays_)) +
                    stand);
    emit HeatmapLoaded();
}

QImage HistoryWindow::DayPicture() const {
    return TitledPicture(dayView_->ChartImage(),
                         QStringLiteral("%1 – %2").arg(host_, DayText(dayView_->Day())), palette());
}

QImage HistoryWindow::HeatmapPicture() const {
    const QString format = QStringLiteral("dd.MM.yyyy");
    return TitledPicture(heatmap_->WholeImage(),
                         QStringLiteral("%1 – %2 bis %3")
                             .arg(host_, first_.toString(format), last_.toString(format)),
                         palette());
}

QString HistoryWindow::SaveDayPicture(const QString& path) const {
    return SavePicture(path, DayPicture(), OwnFiles());
}

QString HistoryWindow::SaveHeatmapPicture(const QString& path) const {
    return SavePicture(path, HeatmapPicture(), OwnFiles());
}

QByteArray HistoryWindow::FiguresCsv() const {
    return AddQualityColumns(HourFiguresCsv(store_.FiguresOver(host_, first_, last_), clock_.Now()),
                             quality_->Quality());
}

QString HistoryWindow::SaveFigures(const QString& path) const {
    return SaveFileBytes(path, FiguresCsv(), OwnFiles());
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
    ShowSaveOutcome(this, path, save(path), *opener_);
}

ProgramOwnFiles HistoryWindow::OwnFiles() const {
    return ProgramOwnFiles::OfThisProgram({folder_});
}

void HistoryWindow::SetDocumentOpener(DocumentOpener& opener) {
    opener_ = &opener;
    quality_->SetDocumentOpener(opener);
}
