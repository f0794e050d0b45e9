#include "PathTimelinePicture.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kMargin = 4;
constexpr int kLeastRow = 12; // px
constexpr int kMostRow = 28;
const QColor kGrid(160, 160, 160);

QString ClockText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm"));
}

// The row's label: its number and address, "3 10.99.2.2".
QString RowLabel(const HopRow& row) {
    return QStringLiteral("%1  %2").arg(row.hop).arg(row.addressText);
}

// One scale for every row, so that the step from one hop to the next (where the time is added)
// shows as a step in the bars; a scale per row would fill every row and hide it. Its top is a
// round value above nearly all replies, so that one spike does not flatten the rest (a bar
// above the top reaches the row's whole height).
double CommonTopMs(const PathSnapshot& snapshot, qint64 fromMs) {
    std::vector<double> replies;
    for (const HopTimeline& timeline : snapshot.timelines)
        for (const HopSample& sample : timeline.samples)
            if (sample.roundTripMs && sample.atMs >= fromMs)
                replies.push_back(*sample.roundTripMs);
    if (replies.empty())
        return 1;
    const auto p95 = replies.begin() + std::ptrdiff_t(replies.size() * 95 / 100);
    std::nth_element(replies.begin(), p95, replies.end());
    const double wanted = std::max(*p95, 0.0) * 1.25;
    for (const double top : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0})
        if (wanted <= top)
            return top;
    return 5000;
}

// The usual distance between a row's requests (the interval), for the width of a bar.
qint64 UsualGapMs(const std::vector<HopSample>& samples) {
    std::vector<qint64> gaps;
    for (std::size_t i = 1; i < samples.size(); ++i)
        if (samples[i].atMs > samples[i - 1].atMs)
            gaps.push_back(samples[i].atMs - samples[i - 1].atMs);
    if (gaps.empty())
        return 1000;
    std::nth_element(gaps.begin(), gaps.begin() + std::ptrdiff_t(gaps.size() / 2), gaps.end());
    return gaps[gaps.size() / 2];
}

} // namespace

PathTimelinePicture::PathTimelinePicture(const PathSnapshot& snapshot, QSize size,
                                         const PathTimelineLook& look)
    : snapshot_(snapshot), size_(size), look_(look) {
    untilMs_ = snapshot.untilMs;
    // At least the last hour, so that a trace just begun does not stretch across the picture.
    fromMs_ =
        std::min(snapshot.fromMs > 0 ? snapshot.fromMs : untilMs_, untilMs_ - kTimelineSpanMs);
    const QFontMetrics metrics(look.font);
    int labels = 0;
    for (const HopRow& row : snapshot.rows)
        labels = std::max(labels, metrics.horizontalAdvance(RowLabel(row)));
    // Some room to spare: the image's resolution may differ from the screen's the metrics use.
    const int left = std::min(labels + labels / 8 + 3 * kMargin, size.width() / 3);
    const int top = metrics.height() + kMargin;          // the route changes' times
    const int bottom = 2 * (metrics.height() + kMargin); // time labels, legend
    plot_ = QRect(left, top, std::max(size.width() - left - kMargin, 24),
                  std::max(size.height() - top - bottom, 10));
    const int rows = std::max<int>(int(snapshot.rows.size()), 1);
    rowHeight_ = std::max(plot_.height() / rows, 2);
    topMs_ = CommonTopMs(snapshot, fromMs_);
}

int PathTimelinePicture::PreferredHeight(int hops, const QFont& font) {
    const QFontMetrics metrics(font);
    const int row = std::clamp(metrics.height() + 8, kLeastRow, kMostRow);
    return std::max(hops, 3) * row + 3 * (metrics.height() + kMargin);
}

QRect PathTimelinePicture::RowRect(int row) const {
    // One pixel between rows, so that they read as rows.
    return QRect(plot_.left(), plot_.top() + row * rowHeight_, plot_.width(), rowHeight_ - 1);
}

int PathTimelinePicture::XOfMs(qint64 ms) const {
    const qint64 span = std::max<qint64>(untilMs_ - fromMs_, 1);
    const qint64 at = std::clamp(ms, fromMs_, untilMs_) - fromMs_;
    return plot_.left() + int(at * plot_.width() / span);
}

QImage PathTimelinePicture::Draw(const PathSnapshot& snapshot, QSize size,
                                 const PathTimelineLook& look, qreal pixelRatio) {
    QImage image(size * pixelRatio, QImage::Format_RGB32);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(look.background);
    QPainter painter(&image);
    PathTimelinePicture(snapshot, size, look).Paint(painter);
    return image;
}

void PathTimelinePicture::Paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setFont(look_.font);
    painter.fillRect(QRect(QPoint(0, 0), size_), look_.background);
    if (snapshot_.rows.empty() || untilMs_ <= 0) {
        painter.setPen(look_.text);
        painter.drawText(QRect(QPoint(0, 0), size_), Qt::AlignCenter,
                         QStringLiteral("Noch keine Runde gemessen."));
        painter.restore();
        return;
    }
    PaintTimeAxis(painter);
    for (int row = 0; row < int(snapshot_.rows.size()); ++row)
        PaintRow(painter, row);
    PaintChanges(painter);
    PaintLegend(painter);
    painter.restore();
}

void PathTimelinePicture::PaintRow(QPainter& painter, int row) const {
    const QRect rect = RowRect(row);
    const HopRow& hop = snapshot_.rows[std::size_t(row)];
    const QFontMetrics metrics(look_.font);
    painter.setPen(look_.text);
    painter.drawText(QRect(kMargin, rect.top(), plot_.left() - 2 * kMargin, rect.height() + 1),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(RowLabel(hop), Qt::ElideRight, plot_.left() - 2 * kMargin));
    if (hop.silent) {
        // Never answered: shown, but its missing answers are no loss.
        painter.fillRect(rect, kHopSilentGrey);
        return;
    }
    if (std::size_t(row) >= snapshot_.timelines.size())
        return;
    const std::vector<HopSample>& samples = snapshot_.timelines[std::size_t(row)].samples;
    const qint64 usual = UsualGapMs(samples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const HopSample& sample = samples[i];
        if (sample.atMs < fromMs_ || sample.atMs > untilMs_)
            continue;
        // A bar reaches to the next request, but never further than the usual interval (a pause
        // in the trace stays empty).
        qint64 untilMs = sample.atMs + usual;
        if (i + 1 < samples.size())
            untilMs = std::min(untilMs, std::max(samples[i + 1].atMs, sample.atMs + 1));
        const int x = XOfMs(sample.atMs);
        const int width = std::max(XOfMs(untilMs) - x, 1);
        if (!sample.roundTripMs) {
            painter.fillRect(QRect(x, rect.top(), width, rect.height()), kHopLossRed);
            continue;
        }
        // Every reply at least one pixel high, so that a fast hop still shows its answers.
        const double share = std::min(*sample.roundTripMs / topMs_, 1.0);
        const int height = std::max(1, int(std::lround(share * rect.height())));
        painter.fillRect(QRect(x, rect.bottom() + 1 - height, width, height), kHopReplyGreen);
        // A recorded minute that lost part of its requests: that share red from the top, as
        // the single lost requests of the live picture would fill it.
        if (sample.lostShare > 0) {
            const int red = std::max(1, int(std::lround(sample.lostShare * rect.height())));
            painter.fillRect(QRect(x, rect.top(), width, std::min(red, rect.height())),
                             kHopLossRed);
        }
    }
}

void PathTimelinePicture::PaintTimeAxis(QPainter& painter) const {
    const QFontMetrics metrics(look_.font);
    const qint64 span = untilMs_ - fromMs_;
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("00:00")) + 8;
    const int most = std::max(plot_.width() / labelWidth, 1);
    qint64 stepMinutes = 5;
    for (const qint64 step : {5, 10, 15, 30, 60, 120, 180, 360, 720}) {
        stepMinutes = step;
        if (span / (step * 60'000) <= std::min(most, 8))
            break;
    }
    // The first label on the local clock's full step, e.g. 14:10, 14:20 … for ten minutes.
    const QDateTime from = QDateTime::fromMSecsSinceEpoch(fromMs_);
    const qint64 minuteOfDay = from.time().hour() * 60 + from.time().minute();
    const qint64 intoStep = minuteOfDay % stepMinutes;
    qint64 at = fromMs_ - from.time().second() * 1000 - from.time().msec() - intoStep * 60'000 +
                (intoStep || from.time().second() || from.time().msec() ? stepMinutes * 60'000 : 0);
    painter.setPen(kGrid);
    painter.drawLine(plot_.left(), plot_.bottom() + 1, plot_.right(), plot_.bottom() + 1);
    for (; at <= untilMs_; at += stepMinutes * 60'000) {
        const int x = XOfMs(at);
        painter.setPen(kGrid);
        painter.drawLine(x, plot_.top(), x, plot_.bottom() + 3);
        const QString label = ClockText(at);
        const int width = metrics.horizontalAdvance(label);
        painter.setPen(look_.text);
        painter.drawText(QPoint(std::clamp(x - width / 2, 0, size_.width() - width),
                                plot_.bottom() + 4 + metrics.ascent()),
                         label);
    }
}

void PathTimelinePicture::PaintChanges(QPainter& painter) const {
    const QFontMetrics metrics(look_.font);
    int lastLabelEnd = -1;
    for (const RouteChange& change : snapshot_.changes) {
        if (change.atMs < fromMs_ || change.atMs > untilMs_)
            continue;
        const int x = XOfMs(change.atMs);
        painter.fillRect(QRect(x, plot_.top() - 2, 2, plot_.height() + 2), kRouteChangeViolet);
        // The time above the line; changes close together share the first one's label.
        const QString label = ClockText(change.atMs);
        const int width = metrics.horizontalAdvance(label);
        const int left = std::clamp(x - width / 2, 0, size_.width() - width);
        if (left <= lastLabelEnd)
            continue;
        painter.setPen(kRouteChangeViolet);
        painter.drawText(QPoint(left, kMargin / 2 + metrics.ascent()), label);
        lastLabelEnd = left + width + 4;
    }
}

void PathTimelinePicture::PaintLegend(QPainter& painter) const {
    const QFontMetrics metrics(look_.font);
    const QLocale german(QLocale::German, QLocale::Germany);
    const struct {
        QColor colour;
        QString text;
    } items[] = {
        {kHopReplyGreen, QStringLiteral("Antwortzeit (Balkenhöhe, 0 bis %1 ms, alle Hops gleich)")
                             .arg(german.toString(topMs_, 'f', 0))},
        {kHopLossRed, QStringLiteral("Verlust")},
        {kHopSilentGrey, QStringLiteral("Hop antwortet nie")},
        {kRouteChangeViolet, QStringLiteral("Streckenwechsel")},
    };
    const int y = size_.height() - metrics.height() - kMargin / 2;
    int x = kMargin;
    const int box = metrics.ascent() - 2;
    for (const auto& item : items) {
        const int width = box + 4 + metrics.horizontalAdvance(item.text) + 12;
        if (x + width - 12 > size_.width())
            break; // a narrow picture shows the legend's first items only
        painter.fillRect(QRect(x, y + (metrics.height() - box) / 2, box, box), item.colour);
        painter.setPen(look_.text);
        painter.drawText(QPoint(x + box + 4, y + metrics.ascent()), item.text);
        x += width;
    }
}
