#include "HourHeatmap.h"

#include "HistoryFiguresText.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kHourLabelHeight = 16; // px above the cells
constexpr int kLegendHeight = 40;    // px below the cells: bar and labels
constexpr int kMargin = 4;
const QColor kLoadingHatch(150, 160, 175);

QBrush LoadingBrush() {
    return QBrush(kLoadingHatch, Qt::BDiagPattern);
}

QString DayLabel(QDate day) {
    return DayText(day);
}

} // namespace

HourHeatmap::HourHeatmap(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAccessibleName(QStringLiteral("Stundenübersicht"));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void HourHeatmap::SetDays(QDate first, QDate last, const std::vector<DayHourFigures>& days) {
    if (last < first)
        std::swap(first, last);
    first_ = first;
    last_ = last;
    days_.clear();
    for (const DayHourFigures& day : days)
        if (day.day >= first && day.day <= last)
            days_[day.day] = day;
    updateGeometry();
    update();
}

void HourHeatmap::SetColouring(HeatmapColouring colouring) {
    colouring_ = colouring;
    update();
}

void HourHeatmap::SetLoading(bool loading) {
    if (loading == loading_)
        return;
    loading_ = loading;
    update();
}

QBrush HourHeatmap::CellBrush(QDate day, int hour) const {
    const RoundTripFigures* figures = HourFigures(day, hour);
    if (figures)
        return QBrush(CellColour(colouring_, *figures));
    return loading_ ? LoadingBrush() : QBrush(kNoMeasurementGrey);
}

int HourHeatmap::Rows() const {
    if (!first_.isValid() || !last_.isValid())
        return 0;
    return int(first_.daysTo(last_)) + 1;
}

QRect HourHeatmap::CellArea() const {
    const int left = fontMetrics().horizontalAdvance(DayLabel(QDate(2000, 12, 30))) + 2 * kMargin;
    const int top = kHourLabelHeight + kMargin;
    return QRect(left, top, std::max(width() - left - kMargin, 24),
                 std::max(height() - top - kLegendHeight - kMargin, 1));
}

QRect HourHeatmap::CellRect(int row, int hour) const {
    const int rows = Rows();
    if (row < 0 || row >= rows || hour < 0 || hour >= kHoursPerDay)
        return {};
    const QRect area = CellArea();
    // Edges at whole pixels of the even split, so cells tile the area without gaps.
    const int x0 = area.left() + area.width() * hour / kHoursPerDay;
    const int x1 = area.left() + area.width() * (hour + 1) / kHoursPerDay;
    const int y0 = area.top() + int(qint64(area.height()) * row / rows);
    const int y1 = area.top() + int(qint64(area.height()) * (row + 1) / rows);
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, std::max(y1 - 1, y0)));
}

QRect HourHeatmap::LegendBar() const {
    const QRect area = CellArea();
    const int width = std::min(area.width(), 320);
    return QRect(area.left(), area.bottom() + 1 + 8, width, 12);
}

int HourHeatmap::HourAt(QPoint point) const {
    const QRect area = CellArea();
    if (!area.contains(point))
        return -1;
    return std::clamp(int(qint64(point.x() - area.left()) * kHoursPerDay / area.width()), 0,
                      kHoursPerDay - 1);
}

int HourHeatmap::RowAt(QPoint point) const {
    const QRect area = CellArea();
    const int rows = Rows();
    if (rows == 0 || !area.contains(point))
        return -1;
    return std::clamp(int(qint64(point.y() - area.top()) * rows / area.height()), 0, rows - 1);
}

QDate HourHeatmap::DayAt(QPoint point) const {
    const int row = RowAt(point);
    return row < 0 ? QDate() : first_.addDays(row);
}

const RoundTripFigures* HourHeatmap::HourFigures(QDate day, int hour) const {
    const auto found = days_.find(day);
    return found == days_.end() ? nullptr : &found->second.hours[size_t(hour)];
}

QString HourHeatmap::TextAt(QPoint point) const {
    const QDate day = DayAt(point);
    const int hour = HourAt(point);
    if (!day.isValid() || hour < 0)
        return {};
    const RoundTripFigures* figures = HourFigures(day, hour);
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

QImage HourHeatmap::Picture() {
    labelsAtTop_ = true;
    const QImage picture = grab().toImage();
    labelsAtTop_ = false;
    return picture;
}

QSize HourHeatmap::sizeHint() const {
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
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect area = CellArea();
    const QFontMetrics metrics = fontMetrics();

    const int rows = Rows();
    // Day labels where they fit: every n-th row, so that no two labels overlap.
    const int lineHeight = metrics.height();
    const int rowsPerLabel =
        rows == 0 ? 1 : std::max(1, int(std::ceil(double(lineHeight) * rows / area.height())));
    const QColor background = palette().color(QPalette::Window);
    for (int row = 0; row < rows; ++row) {
        const QDate day = first_.addDays(row);
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            QRect cell = CellRect(row, hour);
            // Rows tall enough keep a line of background between them, so days stay apart.
            if (cell.height() >= 6)
                cell.setBottom(cell.bottom() - 1);
            const QBrush brush = CellBrush(day, hour);
            if (brush.style() != Qt::SolidPattern)
                painter.fillRect(cell, background); // the hatch's gaps
            painter.fillRect(cell, brush);
        }
        if (row % rowsPerLabel == 0) {
            const QRect cell = CellRect(row, 0);
            const QRect label(0, cell.center().y() - lineHeight / 2, area.left() - kMargin,
                              lineHeight);
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, DayLabel(day));
        }
    }

    // Hour labels above every second column (every column when there is room), at the top of
    // the part in view: inside a scroll area the rows pass under them.
    const int top = labelsAtTop_ ? 0 : std::max(0, -y());
    painter.fillRect(QRect(0, top, width(), kHourLabelHeight + kMargin), background);
    const int step =
        area.width() / kHoursPerDay >= metrics.horizontalAdvance(QStringLiteral("00")) + 6 ? 1 : 2;
    for (int hour = 0; hour < kHoursPerDay; hour += step) {
        const int x0 = area.left() + area.width() * hour / kHoursPerDay;
        const int x1 = area.left() + area.width() * (hour + 1) / kHoursPerDay;
        painter.drawText(QRect(x0, top + kMargin, x1 - x0, kHourLabelHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(hour));
    }
    PaintLegend(painter);
}

void HourHeatmap::PaintLegend(QPainter& painter) const {
    const QRect bar = LegendBar();
    for (int x = 0; x < bar.width(); ++x) {
        const double position = bar.width() > 1 ? double(x) / (bar.width() - 1) : 0.0;
        painter.fillRect(QRect(bar.left() + x, bar.top(), 1, bar.height()),
                         LegendColour(colouring_, position));
    }
    const std::vector<ScaleStop>& stops = ScaleStops(colouring_);
    const QFontMetrics metrics = fontMetrics();
    const int labelTop = bar.bottom() + 2;
    for (size_t i = 0; i < stops.size(); ++i) {
        const int x = bar.left() + int((bar.width() - 1) * i / (stops.size() - 1));
        const int textWidth = metrics.horizontalAdvance(stops[i].label);
        const int left = std::clamp(x - textWidth / 2, bar.left(), bar.right() - textWidth);
        painter.drawText(QPoint(left, labelTop + metrics.ascent()), stops[i].label);
    }
    // The two colours outside the scale, as swatches with their meaning.
    int x = bar.right() + 16;
    auto swatch = [&](const QBrush& brush, const QString& text) {
        painter.fillRect(QRect(x, bar.top(), 12, bar.height()), brush);
        painter.drawText(QPoint(x + 16, bar.top() + metrics.ascent() - 1), text);
        x += 16 + metrics.horizontalAdvance(text) + 16;
    };
    swatch(QBrush(kNoMeasurementGrey), QStringLiteral("keine Messung"));
    if (colouring_ == HeatmapColouring::Median)
        swatch(QBrush(kNoReplyBlue), QStringLiteral("keine Antwort"));
    if (loading_)
        swatch(LoadingBrush(), QStringLiteral("wird gelesen"));
}

bool HourHeatmap::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = TextAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            const QDate day = DayAt(help->pos());
            const QRect cell = CellRect(int(first_.daysTo(day)), HourAt(help->pos()));
            QToolTip::showText(help->globalPos(), text, this, cell);
        }
        return true;
    }
    return QWidget::event(event);
}

void HourHeatmap::mousePressEvent(QMouseEvent* event) {
    const QDate day = DayAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && day.isValid())
        emit DayClicked(day);
    QWidget::mousePressEvent(event);
}
