/*
 * Shows one past day from the host's log. ShowDay sets the day, blanks samples_ and the chart, and
 * starts the loader through Read. Drawn takes the loader's result, drops it if the day has changed
 * since, redraws the chart and fills in the figures. SetLastDay caps the date field and the next
 * button, and ShowDay pulls any later day back to that cap. ChartBox scales the label frame and
 * the canvas together, and ChartReadout reads samples_ through a callback, so it always sees the
 * current set.
 */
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

#include <algorithm>
#include <cmath>

namespace {

// Holds the chart: the label frame as large as the box allows at the design's proportions, the
// canvas in it at its place scaled alike.
class ChartBox final : public QWidget {
public:
    explicit ChartBox(QWidget* parent) : QWidget(parent) {
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    void Place(QWidget* frame, QWidget* canvas) {
        frame_ = frame;
        canvas_ = canvas;
        Layout();
    }
    QSize sizeHint() const override { return kLabelFrameSize; }
    QSize minimumSizeHint() const override { return kLabelFrameSize; }
    bool hasHeightForWidth() const override { return true; }
    // Height follows the design proportions but never drops below the design height. At twice the
    // design width it is twice the design height. qint64 keeps the product from overflowing int.
    int heightForWidth(int width) const override {
        return std::max(kLabelFrameSize.height(),
                        int(qint64(width) * kLabelFrameSize.height() / kLabelFrameSize.width()));
    }

protected:
    void resizeEvent(QResizeEvent*) override { Layout(); }

private:
    void Layout() {
        if (!frame_ || !canvas_)
            return;
        // The smaller ratio keeps the frame inside both dimensions, and the floor of 1 keeps it
        // from shrinking below the design size. For example, a box 1.5 times wider but 1.2 times
        // taller scales everything by 1.2, leaving free space at the right.
        const double scale = std::max(1.0, std::min(double(width()) / kLabelFrameSize.width(),
                                                    double(height()) / kLabelFrameSize.height()));
        auto scaled = [scale](int v) { return int(std::lround(v * scale)); };
        frame_->setGeometry(0, 0, scaled(kLabelFrameSize.width()),
                            scaled(kLabelFrameSize.height()));
        // The canvas's position and size use the same scale as the frame, so it keeps its design
        // place inside it.
        canvas_->setGeometry(scaled(kCanvasPosition.x()), scaled(kCanvasPosition.y()),
                             scaled(kCanvasSize.width()), scaled(kCanvasSize.height()));
    }

    QWidget* frame_ = nullptr;
    QWidget* canvas_ = nullptr;
};

} // namespace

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
    // German month and day names and weeks from Monday, whatever the user's locale says.
    const QLocale german(QLocale::German, QLocale::Germany);
    dateField_->setLocale(german);
    dateField_->calendarWidget()->setLocale(german);
    dateField_->calendarWidget()->setFirstDayOfWeek(Qt::Monday);
    dateField_->setAccessibleName(QStringLiteral("Tag"));
    previous_->setAccessibleName(QStringLiteral("Vortag"));
    next_->setAccessibleName(QStringLiteral("Folgetag"));
    // Kept so that AddToDayRow can append later; widgets added then come after the stretch, at the
    // row's right end.
    auto* pick = pick_ = new QHBoxLayout;
    pick->addWidget(new QLabel(QStringLiteral("Tag:"), this));
    pick->addWidget(previous_);
    pick->addWidget(dateField_);
    pick->addWidget(next_);
    pick->addStretch(1);

    // The chart as the main window places it: the canvas inside the label frame, never smaller
    // than the main window's, larger when the window gives it room (same proportions).
    auto* chartBox = new ChartBox(this);
    frameView_ = new SurfaceView(chart_.LabelFrame(), chartBox);
    canvasView_ = new SurfaceView(chart_.Canvas(), frameView_);
    frameView_->SetStretched(true);
    canvasView_->SetStretched(true);
    chartBox->Place(frameView_, canvasView_);
    canvasView_->setAccessibleName(QStringLiteral("Tagesdiagramm"));

    figures_ = new QLabel(this);
    figures_->setTextFormat(Qt::PlainText);
    figures_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pick);
    layout->addWidget(chartBox, 1);
    layout->addWidget(figures_);

    // The callback returns samples_ itself, so the readout follows every replacement, including
    // the blank set shown while a file is read.
    readout_ = std::make_unique<ChartReadout>(*canvasView_, kCanvasSize.width(),
                                              [this]() -> const DaySampleSet& { return samples_; });
    readout_->SetDayText(
        [this](const RoundTripFigures& figures) { return PastDayReadoutText(day_, figures); });

    // Tab in the order the row shows them.
    setTabOrder(previous_, dateField_);
    setTabOrder(dateField_, next_);

    connect(previous_, &QPushButton::clicked, this, [this] { ShowDay(day_.addDays(-1)); });
    connect(next_, &QPushButton::clicked, this, [this] { ShowDay(day_.addDays(1)); });
    // ShowDay sets the field with signals blocked, so this runs only for the user's own edits.
    connect(dateField_, &QDateEdit::dateChanged, this, [this](QDate day) {
        if (day != day_)
            ShowDay(day);
    });
    // Draws the default-constructed sample set so that the surfaces hold a chart before the first
    // ShowDay.
    chart_.Draw(samples_);
}

HistoryDayView::~HistoryDayView() = default;

void HistoryDayView::ShowDay(QDate day) {
    // An invalid date leaves everything as it is.
    if (!day.isValid())
        return;
    // With the last day set to 10 June, a request for 12 June shows 10 June, and the next button
    // is disabled below.
    if (lastDay_.isValid() && day > lastDay_)
        day = lastDay_;
    day_ = day;
    {
        // Without the blocker, the dateChanged handler would call ShowDay again for the same day.
        const QSignalBlocker quiet(dateField_);
        dateField_->setDate(day);
    }
    // "Folgetag" stays enabled while no last day is known or the shown day lies before it.
    next_->setEnabled(!lastDay_.isValid() || day_ < lastDay_);
    // Nothing of the day shown before stays under the new date while this one is read.
    samples_ = DaySampleSet(day_);
    chart_.Draw(samples_);
    figures_->setText(QStringLiteral("Wird gelesen …"));
    Read();
}

void HistoryDayView::Refresh() {
    // Nothing is blanked here, and a refresh asked for while a read is running is skipped rather
    // than queued.
    if (day_.isValid() && !loader_.IsReading())
        Read();
}

void HistoryDayView::SetLastDay(QDate day) {
    lastDay_ = day;
    {
        const QSignalBlocker quiet(dateField_);
        // Lowering the maximum can move the field's date. The blocker keeps that from starting a
        // read; the shown day is handled explicitly below.
        dateField_->setMaximumDate(day);
    }
    // A shown day past the new cap is pulled back through ShowDay, which also sets the button.
    if (day_.isValid() && day_ > day)
        ShowDay(day);
    else
        next_->setEnabled(!day_.isValid() || day_ < day);
}

void HistoryDayView::Read() {
    const QString path = dayFilePath_(day_);
    // A day without a file name (the host cannot have one) shows an empty day at once.
    loader_.Start(path.isEmpty() ? QStringLiteral("/nonexistent") : path, day_, -1,
                  [this](DayLogReading reading) { Drawn(std::move(reading)); });
}

void HistoryDayView::Drawn(DayLogReading reading) {
    // A reading of a day the user has left is dropped; the later one comes after it.
    if (reading.samples.Day() != day_)
        return;
    // The day check above ensures that only the current day's samples replace the blank set.
    samples_ = std::move(reading.samples);
    chart_.Draw(samples_);
    QString text = reading.opened ? DayFiguresText(samples_.DayFigures())
                                  : QStringLiteral("Für diesen Tag gibt es keine Protokolldatei.");
    // A reading that passed over bytes adds a line with the read limit and the count skipped.
    if (reading.passedOverBytes > 0)
        text += QLatin1Char('\n') + PassedOverText(kDayLogReadLimit, reading.passedOverBytes);
    figures_->setText(text);
    // Emitted only after chart and figures are updated, with the count of samples drawn.
    emit DayDrawn(day_, samples_.Size());
}

QString HistoryDayView::FiguresText() const {
    return figures_->text();
}

void HistoryDayView::AddToDayRow(QWidget* widget) {
    pick_->addWidget(widget);
}

void HistoryDayView::MarkDaysWithFiles(const QList<QDate>& days) {
    QCalendarWidget* calendar = dateField_->calendarWidget();
    // Earlier marks are reset to the plain format first; marked_ remembers the days so the next
    // call can undo them.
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
    // A deep copy, so painting the canvas onto it leaves the frame surface untouched.
    QImage image = frame.Image().copy();
    QPainter painter(&image);
    // Built from the surfaces rather than the stretched views, so the image has the design size
    // whatever the window's scale.
    painter.drawImage(kCanvasPosition, canvasView_->Surface().Image());
    return image;
}
