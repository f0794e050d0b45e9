/*
 * Lays out and paints a day-by-hour heatmap. Rows() gives the number of days in the inclusive
 * range. CellArea() leaves room for the day labels on the left, the hour labels above and the
 * legend below. CellRect() splits that area evenly into cells, and both painting and callers
 * locating a cell use it. Paint() fills each cell with the brush from CellBrush(), then paints the
 * hour-label band last at hourLabelTop_ and finishes with the legend.
 */
#include "HeatmapPicture.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

// "Mo. 05.03.2001", as the history window names a day.
QString DayLabel(QDate day) {
    static const QLocale german(QLocale::German, QLocale::Germany);
    return german.toString(day, QStringLiteral("ddd dd.MM.yyyy"));
}

const QColor kLoadingHatch(150, 160, 175);

QBrush LoadingBrush() {
    return QBrush(kLoadingHatch, Qt::BDiagPattern);
}

} // namespace

HeatmapPicture::HeatmapPicture(QSize size, const QFont& font, QDate first, QDate last,
                               const std::map<QDate, DayHourFigures>& days,
                               HeatmapColouring colouring)
    : size_(size), font_(font), first_(first), last_(last), days_(days), colouring_(colouring) {
    // Reversed bounds are swapped, so rows always run from the earlier day to the later one.
    if (last_ < first_)
        std::swap(first_, last_);
}

void HeatmapPicture::SetColours(QColor background, QColor text) {
    background_ = background;
    text_ = text;
}

int HeatmapPicture::Rows() const {
    if (!first_.isValid() || !last_.isValid())
        return 0;
    // The range is inclusive: first equal to last gives one row.
    return int(first_.daysTo(last_)) + 1;
}

QRect HeatmapPicture::CellArea() const {
    const QFontMetrics metrics(font_);
    // The day-label column is as wide as the label of one fixed date plus a margin on each side.
    const int left = metrics.horizontalAdvance(DayLabel(QDate(2000, 12, 30))) + 2 * kMargin;
    const int top = kHourLabelHeight + kMargin;
    // The minimums keep the cell area at least 24 px wide and 1 px tall, however small the size.
    return QRect(left, top, std::max(size_.width() - left - kMargin, 24),
                 std::max(size_.height() - top - kLegendHeight - kMargin, 1));
}

QRect HeatmapPicture::CellRect(int row, int hour) const {
    const int rows = Rows();
    if (row < 0 || row >= rows || hour < 0 || hour >= kHoursPerDay)
        return {};
    const QRect area = CellArea();
    // Edges at whole pixels of the even split, so cells tile the area without gaps.
    const int x0 = area.left() + area.width() * hour / kHoursPerDay;
    const int x1 = area.left() + area.width() * (hour + 1) / kHoursPerDay;
    // Computed in 64 bits, so height times row cannot overflow for many rows. For example, a width
    // of 240 puts hour 5 from left+50 to left+59.
    const int y0 = area.top() + int(qint64(area.height()) * row / rows);
    const int y1 = area.top() + int(qint64(area.height()) * (row + 1) / rows);
    // When there are more rows than pixels, y1 can equal y0, and the max keeps such a row one
    // pixel tall. For example, with height 100 and 300 rows, row 0 gets y0 = y1 = top.
    return QRect(QPoint(x0, y0), QPoint(x1 - 1, std::max(y1 - 1, y0)));
}

QRect HeatmapPicture::LegendBar() const {
    const QRect area = CellArea();
    const int width = std::min(area.width(), 320);
    // The bar sits 8 px below the cells, is 12 px tall and at most 320 px wide.
    return QRect(area.left(), area.bottom() + 1 + 8, width, 12);
}

const RoundTripFigures* HeatmapPicture::HourFigures(QDate day, int hour) const {
    const auto found = days_.find(day);
    // Days missing from the map give null, which CellBrush turns into grey or the loading hatch.
    return found == days_.end() ? nullptr : &found->second.hours[size_t(hour)];
}

QBrush HeatmapPicture::CellBrush(QDate day, int hour) const {
    if (const RoundTripFigures* figures = HourFigures(day, hour))
        return QBrush(CellColour(colouring_, *figures));
    return loading_ ? LoadingBrush() : QBrush(kNoMeasurementGrey);
}

void HeatmapPicture::Paint(QPainter& painter) const {
    painter.save();
    painter.setFont(font_);
    painter.fillRect(QRect(QPoint(0, 0), size_), background_);
    painter.setPen(text_);
    const QRect area = CellArea();
    const QFontMetrics metrics(font_);

    const int rows = Rows();
    // Day labels where they fit: every n-th row, so that no two labels overlap.
    const int lineHeight = metrics.height();
    // For example, a line height of 15 with 30 rows in 300 px gives ceil(1.5) = 2, so every second
    // day is labelled.
    const int rowsPerLabel =
        rows == 0 ? 1 : std::max(1, int(std::ceil(double(lineHeight) * rows / area.height())));
    for (int row = 0; row < rows; ++row) {
        const QDate day = first_.addDays(row);
        for (int hour = 0; hour < kHoursPerDay; ++hour) {
            QRect cell = CellRect(row, hour);
            // Rows tall enough keep a line of background between them, so days stay apart.
            if (cell.height() >= 6)
                cell.setBottom(cell.bottom() - 1);
            const QBrush brush = CellBrush(day, hour);
            // A hatch only draws its lines, so the cell is cleared to the background first.
            if (brush.style() != Qt::SolidPattern)
                painter.fillRect(cell, background_); // the hatch's gaps
            painter.fillRect(cell, brush);
        }
        if (row % rowsPerLabel == 0) {
            const QRect cell = CellRect(row, 0);
            const QRect label(0, cell.center().y() - lineHeight / 2, area.left() - kMargin,
                              lineHeight);
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, DayLabel(day));
        }
    }

    // Hour labels above every second column (every column when there is room), painted last
    // over a band of their own, so that rows scrolled under them stay hidden.
    const int top = hourLabelTop_;
    painter.fillRect(QRect(0, top, size_.width(), kHourLabelHeight + kMargin), background_);
    // Every hour gets a label when a column is at least 6 px wider than "00"; otherwise every
    // second hour does.
    const int step =
        area.width() / kHoursPerDay >= metrics.horizontalAdvance(QStringLiteral("00")) + 6 ? 1 : 2;
    for (int hour = 0; hour < kHoursPerDay; hour += step) {
        const int x0 = area.left() + area.width() * hour / kHoursPerDay;
        const int x1 = area.left() + area.width() * (hour + 1) / kHoursPerDay;
        painter.drawText(QRect(x0, top + kMargin, x1 - x0, kHourLabelHeight),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(hour));
    }
    PaintLegend(painter);
    painter.restore();
}

void HeatmapPicture::PaintLegend(QPainter& painter) const {
    const QRect bar = LegendBar();
    for (int x = 0; x < bar.width(); ++x) {
        // Each pixel column maps to a position from 0 at the left edge to 1 at the right.
        const double position = bar.width() > 1 ? double(x) / (bar.width() - 1) : 0.0;
        painter.fillRect(QRect(bar.left() + x, bar.top(), 1, bar.height()),
                         LegendColour(colouring_, position));
    }
    const std::vector<ScaleStop>& stops = ScaleStops(colouring_);
    const QFontMetrics metrics(font_);
    const int labelTop = bar.bottom() + 2;
    for (size_t i = 0; i < stops.size(); ++i) {
        // Stop labels are spread evenly along the bar. For example, with 320 px and three stops
        // they sit at x offsets 0, 159 and 319.
        const int x = bar.left() + int((bar.width() - 1) * i / (stops.size() - 1));
        const int textWidth = metrics.horizontalAdvance(stops[i].label);
        // The clamp keeps edge labels from running past the ends of the bar.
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
    // Only the median colouring has a separate colour for hours without any answer.
    if (colouring_ == HeatmapColouring::Median)
        swatch(QBrush(kNoReplyBlue), QStringLiteral("keine Antwort"));
    if (loading_)
        swatch(LoadingBrush(), QStringLiteral("wird gelesen"));
}
