#include "PathDayWriter.h"

#include "PathDayFile.h"
#include "PathDayRows.h"
#include "common/AppendLine.h"
#include "results/PingLog.h"

#include <QDateTime>
#include <algorithm>

namespace {
constexpr int kMinuteMs = 60'000;
}

PathDayWriter::PathDayWriter(QString folder) : folder_(std::move(folder)) {}

PathDayWriter::~PathDayWriter() {
    Flush();
}

void PathDayWriter::Add(const QString& host, const PathRound& round, int intervalMs, int hostHop) {
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(round.startedAtMs);
    const bool perRound = intervalMs > kMinuteMs;
    const int second = started.time().msecsSinceStartOfDay() / 1000;
    // The rows' time: the minute's start, or the round's own second when each round is a row.
    const int rowSecond = perRound ? second : second - second % 60;
    if (host != host_ || started.date() != day_ || rowSecond != secondOfDay_)
        Flush();
    host_ = host;
    day_ = started.date();
    secondOfDay_ = rowSecond;
    if (hostHop > 0)
        hostHop_ = hostHop_ > 0 ? std::min(hostHop_, hostHop) : hostHop;
    for (const HopProbe& probe : round.hops) {
        if (probe.hop < 1 || probe.hop > kMaxHops)
            continue;
        HopTally& tally = hops_[probe.hop];
        if (HopAnswered(probe)) {
            tally.address = PathAddressText(*probe.from);
            tally.roundTripsMs[tally.address].push_back(probe.roundTripUs / 1000.0);
        } else {
            ++tally.lost;
        }
    }
    if (perRound)
        Flush();
}

void PathDayWriter::Flush() {
    if (secondOfDay_ < 0 || hops_.empty()) {
        hops_.clear();
        return;
    }
    const QString path = PingLog::IsSafeFileName(PathDayFileName(host_, day_))
                             ? folder_ + PathDayFileName(host_, day_)
                             : QString();
    const QString timeText = PingLog::LocaleTimeText(QTime(0, 0).addSecs(secondOfDay_));
    QStringList rows;
    for (const auto& [hop, tally] : hops_) {
        if (hostHop_ > 0 && hop > hostHop_)
            break;
        if (tally.roundTripsMs.empty()) {
            RecordedHop row;
            row.hop = hop;
            row.address = QString::fromLatin1(kNoAddressText);
            row.sent = row.lost = tally.lost;
            rows << PathDayRow(timeText, secondOfDay_, row);
            continue;
        }
        for (const auto& [address, roundTripsMs] : tally.roundTripsMs) {
            RecordedHop row;
            row.hop = hop;
            row.address = address;
            row.sent = int(roundTripsMs.size());
            if (address == tally.address) {
                row.sent += tally.lost;
                row.lost = tally.lost;
            }
            const auto [least, largest] =
                std::minmax_element(roundTripsMs.begin(), roundTripsMs.end());
            row.minMs = *least;
            row.maxMs = *largest;
            row.medianMs = MedianOf(roundTripsMs);
            rows << PathDayRow(timeText, secondOfDay_, row);
        }
    }
    hops_.clear();
    hostHop_ = 0;
    secondOfDay_ = -1;
    if (path.isEmpty())
        return; // the host cannot make a file name of the folder: nothing is written
    // All hops of the minute in one write: a file never holds half a minute.
    AppendLineAfterHeader(QString::fromLatin1(kPathDayHeader), rows.join(QStringLiteral("\r\n")),
                          path);
}
