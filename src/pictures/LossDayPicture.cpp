/*
 * Renders one day into a QImage. Each plot pixel column covers a slice of the day and is coloured
 * from that slice's aggregated figures: grey when nothing was measured, a loss bar when requests
 * failed, and a point of the median line when replies came back. The optional mark is painted
 * first so that bars and line lie over it; grid and labels come last, on top. PlotRect and
 * ScaleTopMs are public, so a caller can reproduce the layout and scale that Draw uses.
 */
#include "LossDayPicture.h"

#include "HeatmapScale.h"
#include "history/ReadoutText.h"

#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kLeft = 48;   // px for the ms labels
constexpr int kBottom = 18; // px for the hour labels
constexpr int kTop = 8;     // px above the plot: room for a mark
constexpr int kRight = 8;
const QColor kGrid(160, 160, 160);

} // namespace

// The minimums keep a plot of at least 24 by 10 px even when the picture is smaller than its
// margins; the plot then runs past the image's edge.
QRect LossDayPicture::PlotRect(QSize size) {
    return QRect(kLeft, kTop, std::max(size.width() - kLeft - kRight, 24),
                 std::max(size.height() - kTop - kBottom, 10));
}

qint32 LossDayPicture::ScaleTopMs(const DaySampleSet& day) {
    RoundTripTally tally;
    for (const DaySample& sample : day.Samples())
        tally.Add(sample);
    const qint32 p95 = tally.PercentileMs(95);
    // Picks the smallest round top that leaves a quarter of headroom over p95, computed in integer
    // arithmetic. For example, p95 = 38 ms gives 47, so the top is 50. A p95 above 400 ms falls
    // through to kLoggedFailureMs.
    for (const qint32 top : {10, 20, 50, 100, 200, 500})
        if (p95 * 5 / 4 <= top)
            return top;
    return kLoggedFailureMs;
}

QImage LossDayPicture::Draw(const DaySampleSet& day, QSize size, const LossDayLook& look,
                            const std::optional<LossDayMark>& mark) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(look.background);
    QPainter painter(&image);
    painter.setFont(look.font);
    const QRect plot = PlotRect(size);
    const int columns = plot.width();
    const qint32 top = ScaleTopMs(day);
    const auto yOfMs = [&](double ms) {
        // Values above top are clamped to the plot's top row, and 0 ms lands on plot.bottom().
        // With top 200 and a 101 px plot, 100 ms sits 50 px above the bottom.
        return plot.bottom() - std::min(ms, double(top)) / top * (plot.height() - 1);
    };

    if (mark) {
        const auto xOf = [&](qint64 second) {
            // Clamping to 0..kDaySeconds pins a mark that starts before midnight or ends after it
            // to the plot's edges.
            return plot.left() +
                   int(std::clamp<qint64>(second, 0, kDaySeconds) * columns / kDaySeconds);
        };
        const int from = xOf(mark->fromSecond);
        // At least one pixel wide, so a very short or reversed mark still shows.
        const int to = std::max(xOf(mark->toSecond), from + 1);
        // Alpha 40 only tints the plot, so the bars and line painted afterwards stay readable. A
        // solid strip in the top margin follows.
        painter.fillRect(QRect(from, plot.top(), to - from, plot.height()),
                         QColor(kMarkColour.red(), kMarkColour.green(), kMarkColour.blue(), 40));
        painter.fillRect(QRect(from, 0, to - from, kTop - 2), kMarkColour);
    }

    QPolygonF line;
    // Flushes the median line collected so far; a lone point becomes a dot. It runs at each column
    // without measurements or replies, so gaps break the line instead of bridging it. Antialiasing
    // is turned off again so the one-pixel fills stay sharp.
    const auto endLine = [&] {
        painter.setPen(QPen(kRoundTripLine, 1.5));
        painter.setRenderHint(QPainter::Antialiasing, true);
        if (line.size() == 1)
            painter.drawPoint(line.front());
        else if (line.size() > 1)
            painter.drawPolyline(line);
        painter.setRenderHint(QPainter::Antialiasing, false);
        line.clear();
    };
    for (int column = 0; column < columns; ++column) {
        const ColumnSeconds span = SecondsOfColumn(column, columns);
        const RoundTripFigures figures = day.FiguresOver(span.first, span.last);
        const int x = plot.left() + column;
        if (figures.measurements == 0) {
            painter.fillRect(QRect(x, plot.top(), 1, plot.height()), kNoMeasurementGrey);
            endLine();
            continue;
        }
        if (figures.failures > 0) {
            // At least two pixels, so that a single failure in a column stays visible.
            const int height =
                std::max(2, int(std::lround(figures.lossPercent / 100.0 * plot.height())));
            // The bar rises from the bottom in proportion to the loss: 50 % of a 100 px plot is 50
            // px.
            painter.fillRect(QRect(x, plot.bottom() + 1 - height, 1, height),
                             ScaleColour(HeatmapColouring::Loss, figures.lossPercent));
        }
        if (figures.Replies() > 0)
            line << QPointF(x + 0.5, yOfMs(figures.medianMs));
        else
            endLine();
    }
    endLine();

    // Hour lines every three hours, the ms scale at its top, middle and zero.
    painter.setPen(kGrid);
    for (int hour = 0; hour <= 24; hour += 3) {
        // The product is computed in qint64 because hour * 3600 * columns can exceed int for wide
        // plots. Hour 24 lands on plot.left() + columns, one pixel past plot.right().
        const int x = plot.left() + int(qint64(hour) * 3600 * columns / kDaySeconds);
        painter.drawLine(x, plot.top(), x, plot.bottom());
    }
    // The baseline runs just below the plot, under the loss bars.
    painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    painter.setPen(look.text);
    const QFontMetrics metrics(look.font);
    for (int hour = 0; hour <= 24; hour += 3) {
        const int x = plot.left() + int(qint64(hour) * 3600 * columns / kDaySeconds);
        const QString label = QString::number(hour);
        const int width = metrics.horizontalAdvance(label);
        // Clamped so that the first and last hour labels stay inside the image.
        painter.drawText(QPoint(std::clamp(x - width / 2, 0, size.width() - width),
                                plot.bottom() + 2 + metrics.ascent()),
                         label);
    }
    // Labels at zero, half and full scale, right-aligned in the left margin and vertically centred
    // on their line. top / 2 uses integer division.
    for (const qint32 ms : {0, top / 2, top}) {
        const QString label = QStringLiteral("%1 ms").arg(ms);
        const int y = int(yOfMs(ms));
        painter.drawText(QRect(0, y - metrics.height() / 2, kLeft - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    return image;
}
