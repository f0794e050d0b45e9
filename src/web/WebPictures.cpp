/*
 * Draws the page's pictures into QImages with the windows' renderers and encodes them as PNG
 * bytes. DayChartImage colours the chart with the application's palette. HeatmapImage gathers each
 * day's hour figures by date and sizes the image so that every day's row fits.
 */
#include "WebPictures.h"

#include "pictures/HeatmapPicture.h"
#include "pictures/PastDayChart.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <map>

namespace {
constexpr int kHeatmapWidth = 760;
constexpr int kHeatmapCellsHeight = 420; // px for the rows of 7 to 90 days
constexpr int kHeatmapYearRowPx = 2;     // a year gets two pixels a day
} // namespace

QImage DayChartImage(const DaySampleSet& day) {
    // The colours the main window gives its chart (the application's palette).
    const QPalette palette = QGuiApplication::palette();
    PastDayChart chart(palette.color(QPalette::Window), palette.color(QPalette::WindowText),
                       palette.color(QPalette::Base), palette.color(QPalette::Text));
    chart.Draw(day);
    return chart.Composed();
}

QImage HeatmapImage(const RangeQuality& range, HeatmapColouring colouring) {
    std::map<QDate, DayHourFigures> days;
    for (const DayQuality& day : range.days)
        days[day.day] = day.hours;
    // Inclusive count: first equal to last gives one row.
    const int rows = int(range.first.daysTo(range.last)) + 1;
    // 90 days need 180 px, which is below 420, so the grid stays 420 px tall; 365 days need 730 px
    // and get two pixels each.
    const int cells = std::max(kHeatmapCellsHeight, rows * kHeatmapYearRowPx);
    QFont font(QStringLiteral("Liberation Sans"));
    // The size is set in pixels, so the text size does not depend on a screen's resolution.
    font.setPixelSize(12);
    const QSize size(kHeatmapWidth, HeatmapPicture::kHourLabelHeight + HeatmapPicture::kMargin * 2 +
                                        HeatmapPicture::kLegendHeight + cells);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    HeatmapPicture(size, font, range.first, range.last, days, colouring).Paint(painter);
    return image;
}

// Encodes into memory through a QBuffer writing into bytes.
QByteArray PngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
