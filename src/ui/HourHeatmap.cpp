/*
 * A widget that keeps the days of its range in a map keyed by date and hands all drawing, geometry
 * and colour lookups to a HeatmapPicture. That picture is built again on every call from the
 * widget's current size, font, palette, range, figures, colouring and loading state, so nothing is
 * cached between calls. Pointer positions are turned into a row and an hour in proportion to the
 * cell area. From those, the widget shows a tool tip and sends DayClicked for a left click.
 */
#include "HourHeatmap.h"

#include "HistoryFiguresText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kHourLabelHeight = HeatmapPicture::kHourLabelHeight;
constexpr int kLegendHeight = HeatmapPicture::kLegendHeight;
constexpr int kMargin = HeatmapPicture::kMargin;

} // namespace

HourHeatmap::HourHeatmap(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Stundenübersicht"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HourHeatmap::SetDays(QDate first, QDate last, const std::vector<DayHourFigures>& days) {
    // A reversed range is swapped rather than refused: 3 March to 1 March becomes 1 March to 3
    // March. Days outside the range are dropped, and a later entry for the same date replaces an
    // earlier one.
    if (last < first)
        std::swap(first, last);
    first_ = first;
    last_ = last;
    days_.clear();
    for (const DayHourFigures& day : days)
        if (day.day >= first && day.day <= last)
            days_[day.day] = day;
    // The row count feeds sizeHint, so the layout must be told the size may have changed.
    updateGeometry();
    update();
}

void HourHeatmap::SetColouring(HeatmapColouring colouring) {
    colouring_ = colouring;
    update();
}

void HourHeatmap::SetLoading(bool loading) {
    // Repainting only on a real change keeps repeated calls with the same value cheap.
    if (loading == loading_)
        return;
    loading_ = loading;
    update();
}

QBrush HourHeatmap::CellBrush(QDate day, int hour) const {
    return Picture().CellBrush(day, hour);
}

int HourHeatmap::Rows() const {
    if (!first_.isValid() || !last_.isValid())
        return 0;
    // Both ends are included: 1 to 7 March gives 6 + 1 = 7 rows. An unset range gives 0 rows.
    return int(first_.daysTo(last_)) + 1;
}

QRect HourHeatmap::CellArea() const {
    return Picture().CellArea();
}

QRect HourHeatmap::CellRect(int row, int hour) const {
    return Picture().CellRect(row, hour);
}

QRect HourHeatmap::LegendBar() const {
    return Picture().LegendBar();
}

HeatmapPicture HourHeatmap::Picture() const {
    HeatmapPicture picture(size(), font(), first_, last_, days_, colouring_);
    picture.SetColours(palette().color(QPalette::Window), palette().color(QPalette::WindowText));
    picture.SetLoading(loading_);
    // Inside a scroll area the hour labels stay at the top of the part in view.
    picture.SetHourLabelTop(labelsAtTop_ ? 0 : std::max(0, -y()));
    return picture;
}

int HourHeatmap::HourAt(QPoint point) const {
    const QRect area = CellArea();
    if (!area.contains(point))
        return -1;
    // The 64-bit product cannot overflow for large widgets. With an area 528 px wide, x = 100 px
    // in gives 2400 / 528 = 4, the fifth hour. The clamp keeps the last pixel column in hour 23.
    return std::clamp(int(qint64(point.x() - area.left()) * kHoursPerDay / area.width()), 0,
                      kHoursPerDay - 1);
}

int HourHeatmap::RowAt(QPoint point) const {
    const QRect area = CellArea();
    const int rows = Rows();
    if (rows == 0 || !area.contains(point))
        return -1;
    // This works like HourAt, with the row count as the divisor. An empty range has no rows, so it
    // returns -1 before dividing.
    return std::clamp(int(qint64(point.y() - area.top()) * rows / area.height()), 0, rows - 1);
}

QDate HourHeatmap::DayAt(QPoint point) const {
    const int row = RowAt(point);
    return row < 0 ? QDate() : first_.addDays(row);
}

const RoundTripFigures* HourHeatmap::HourFigures(QDate day, int hour) const {
    return Picture().HourFigures(day, hour);
}

QString HourHeatmap::TextAt(QPoint point) const {
    const QDate day = DayAt(point);
    const int hour = HourAt(point);
    if (!day.isValid() || hour < 0)
        return {};
    const RoundTripFigures* figures = HourFigures(day, hour);
    // While reading, a day without figures may still arrive, so it is not yet called missing.
    if (!figures && loading_)
        return QStringLiteral("%1, %2–%3 Uhr\nWird gelesen …")
            .arg(DayText(day))
            .arg(hour)
            .arg(hour + 1);
    if (!figures)
        return HourCellText(day, hour, RoundTripFigures{}) +
               QStringLiteral("\n(keine Protokolldatei für diesen Tag)");
    return HourCellText(day, hour, *figures) + QStringLiteral("\nKlick: diesen Tag oben zeigen");
}

QImage HourHeatmap::WholeImage() {
    // During the grab the picture puts the hour labels at the image's top, whatever part of the
    // widget is scrolled into view.
    labelsAtTop_ = true;
    const QImage picture = grab().toImage();
    labelsAtTop_ = false;
    return picture;
}

QSize HourHeatmap::sizeHint() const {
    // Each hour gets 22 px and each day 10 px, with the rows clamped to 7..60. So 30 days ask for
    // 300 px, and 365 days stop at 600 px.
    return QSize(CellArea().left() + 24 * 22 + kMargin,
                 kHourLabelHeight + kMargin + std::clamp(Rows(), 7, 60) * 10 + kLegendHeight);
}

QSize HourHeatmap::minimumSizeHint() const {
    // At least two pixels a day, so that no day of a long range is painted over by the next.
    return QSize(CellArea().left() + 24 * 8 + kMargin, kHourLabelHeight + kMargin +
                                                           std::max(Rows() * 2, 7 * 6) +
                                                           kLegendHeight + kMargin);
}

void HourHeatmap::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Picture().Paint(painter);
}

bool HourHeatmap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty()) {
            // The event counts as handled either way; outside the cells any shown tip is hidden.
            QToolTip::hideText();
            event->ignore();
        } else {
            const QDate day = DayAt(help->pos());
            const QRect cell = CellRect(int(first_.daysTo(day)), HourAt(help->pos()));
            // Passing the cell's rectangle makes Qt hide the tip once the pointer leaves that
            // cell.
            QToolTip::showText(help->globalPos(), text, this, cell);
        }
        return true;
    }
    return QWidget::event(event);
}

void HourHeatmap::mousePressEvent(QMouseEvent* event) {
    const QDate day = DayAt(event->position().toPoint());
    // Only a left click on a row sends the day; every press still goes to the base class.
    if (event->button() == Qt::LeftButton && day.isValid())
        emit DayClicked(day);
    QWidget::mousePressEvent(event);
}
