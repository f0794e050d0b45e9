#include "HistoryDayView.h"

#include "ChartReadout.h"
#include "HistoryFiguresText.h"
#include "SurfaceView.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

HistoryDayView::HistoryDayView(std::function<QString(QDate)> dayFilePath, QWidget* parent)
    : QWidget(parent), dayFilePath_(std::move(dayFilePath)),
      chart_(palette().color(QPalette::Window), palette().color(QPalette::WindowText),
             palette().color(QPalette::Base), palette().color(QPalette::Text),
             devicePixelRatioF()) {
    previous_ = new QPushButton(QStringLiteral("◀ Vortag"), this);
    next_ = new QPushButton(QStringLiteral("Folgetag ▶"), this);
    dateField_ = new QDateEdit(this);
    dateField_->setCalendarPopup(true);
    dateField_->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    dateField_->setAccessibleName(QStringLiteral("Tag"));
    previous_->setAccessibleName(QStringLiteral("Vortag"));
    next_->setAccessibleName(QStringLiteral("Folgetag"));
    auto* pick = new QHBoxLayout;
    pick->addWidget(new QLabel(QStringLiteral("Tag:"), this));
    pick->addWidget(previous_);
    pick->addWidget(dateField_);
    pick->addWidget(next_);
    pick->addStretch(1);

    // The chart as the main window places it: the canvas inside the label frame.
    frameView_ = new SurfaceView(chart_.LabelFrame(), this);
    frameView_->setFixedSize(kLabelFrameSize);
    canvasView_ = new SurfaceView(chart_.Canvas(), frameView_);
    canvasView_->setGeometry(QRect(kCanvasPosition, kCanvasSize));
    canvasView_->setAccessibleName(QStringLiteral("Tagesdiagramm"));

    figures_ = new QLabel(this);
    figures_->setTextFormat(Qt::PlainText);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pick);
    layout->addWidget(frameView_);
    layout->addWidget(figures_);

    readout_ = std::make_unique<ChartReadout>(*canvasView_, kCanvasSize.width(),
                                              [this]() -> const DaySampleSet& { return samples_; });
    readout_->SetDayText(
        [this](const RoundTripFigures& figures) { return PastDayReadoutText(day_, figures); });

    connect(previous_, &QPushButton::clicked, this, [this] { ShowDay(day_.addDays(-1)); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowDay(day_.addDays(1)); });
    connect(dateField_, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (day != day_)
            ShowDay(day);
    });
    chart_.Draw(samples_);
}

HistoryDayView::~HistoryDayView() = default;

void HistoryDayView::ShowDay(QDate day) {
    if (!day.isValid())
        return;
    day_ = day;
    {
        const QSignalBlocker quiet(dateField_);
        dateField_->setDate(day);
    }
    figures_->setText(QStringLiteral("Wird gelesen …"));
    const QString path = dayFilePath_(day);
    // A day without a file name (the host cannot have one) shows an empty day at once.
    loader_.Start(path.isEmpty() ? QStringLiteral("/nonexistent") : path, day, -1,
                  [this](DayLogReading reading) { Drawn(std::move(reading)); });
}

void HistoryDayView::Drawn(DayLogReading reading) {
    // A reading of a day the user has left is dropped; the later one comes after it.
    if (reading.samples.Day() != day_)
        return;
    samples_ = std::move(reading.samples);
    chart_.Draw(samples_);
    QString text = reading.opened ? DayFiguresText(samples_.DayFigures())
                                  : QStringLiteral("Für diesen Tag gibt es keine Protokolldatei.");
    if (reading.passedOverBytes > 0)
        text += QLatin1Char('\n') + PassedOverText(kDayLogReadLimit, reading.passedOverBytes);
    figures_->setText(text);
    emit DayDrawn(day_, samples_.Size());
}

QString HistoryDayView::FiguresText() const {
    return figures_->text();
}

void HistoryDayView::MarkDaysWithFiles(const QList<QDate>& days) {
    QCalendarWidget* calendar = dateField_->calendarWidget();
    for (const QDate& day : std::as_const(marked_))
        calendar->setDateTextFormat(day, QTextCharFormat());
    QTextCharFormat mark;
    mark.setFontWeight(QFont::Bold);
    mark.setForeground(QColor(0, 90, 200));
    for (const QDate& day : days)
        calendar->setDateTextFormat(day, mark);
    marked_ = days;
}

QImage HistoryDayView::ChartImage() const {
    const DrawingSurface& frame = frameView_->Surface();
    QImage image = frame.Image().copy();
    QPainter painter(&image);
    painter.drawImage(kCanvasPosition, canvasView_->Surface().Image());
    return image;
}
