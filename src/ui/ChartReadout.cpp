/*
 * Maps a point on the chart's canvas to its column, asks the day's samples for that column's
 * seconds, and shows the text as a tool tip bound to the column's pixel strip. The filter handles
 * only ToolTip events of its own canvas.
 */
#include "ChartReadout.h"

#include "ChartSamples.h"
#include "history/ReadoutText.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>
#include <algorithm>

ChartReadout::ChartReadout(QWidget& canvas, int columns, ChartSamples& samples, QObject* parent)
    : ChartReadout(
          canvas, columns, [&samples]() -> const DaySampleSet& { return samples.Today(); },
          parent) {}

ChartReadout::ChartReadout(QWidget& canvas, int columns, std::function<const DaySampleSet&()> day,
                           QObject* parent)
    : QObject(parent), canvas_(canvas), columns_(std::max(columns, 1)), day_(std::move(day)) {
    canvas_.installEventFilter(this);
}

int ChartReadout::ColumnAt(int x) const {
    const int width = std::max(canvas_.width(), 1);
    // The 64-bit product avoids overflow; with 240 columns over 480 px, x=250 gives 250*240/480 =
    // column 125, and points past either edge clamp to the first or last column.
    return std::clamp(int(qint64(x) * columns_ / width), 0, columns_ - 1);
}

QString ChartReadout::TextAt(int x) {
    const ColumnSeconds span = SecondsOfColumn(ColumnAt(x), columns_);
    const DaySampleSet& today = day_();
    const RoundTripFigures column = today.FiguresOver(span.first, span.last);
    // A custom day text replaces the default day lines and follows the column's lines after a
    // blank line.
    if (dayText_)
        return ColumnReadoutText(span, column) + QStringLiteral("\n\n") +
               dayText_(today.DayFigures());
    return ReadoutText(span, column, today.DayFigures());
}

bool ChartReadout::eventFilter(QObject* watched, QEvent* event) {
    if (watched != &canvas_ || event->type() != QEvent::ToolTip)
        return QObject::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    // The tip stays while the pointer rests in its column; the next column asks anew.
    const int column = ColumnAt(help->pos().x());
    const int width = std::max(canvas_.width(), 1);
    // Column 125 of 240 over 480 px spans 250 to 252; a strip narrower than one pixel still gets
    // width 1.
    const int left = int(qint64(column) * width / columns_);
    const int right = int(qint64(column + 1) * width / columns_);
    const QRect area(left, 0, std::max(right - left, 1), canvas_.height());
    QToolTip::showText(help->globalPos(), TextAt(help->pos().x()), &canvas_, area);
    // Returning true keeps the canvas from showing a tool tip of its own.
    return true;
}
