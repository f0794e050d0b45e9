// The outages on record over a generated month of one-second rows: lossy evenings (25-35 % of
// the replies lost at random from 18 to 23 o'clock), a two-hour outage, a few short ones (one
// over midnight, one inside a lossy evening) and a rare lost echo elsewhere. The replayed list
// read from the log files holds exactly the planted outages, the evenings are bad stretches
// ("schlechte Zeiten"), and the live states fed the same rows one by one report the same.
#include "TempFolder.h"
#include "quality/LineAlerts.h"
#include "quality/LogTime.h"
#include "quality/QualityTexts.h"
#include "quality/RangeQualityReader.h"
#include "results/PingLog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <random>

namespace {

const QString kHost = QStringLiteral("replay.example");
const QDate kFirst(2026, 6, 1); // no change of summer time in the month
constexpr int kDays = 30;
constexpr qint32 kEveningFrom = 18 * 3600;
constexpr qint32 kEveningTo = 23 * 3600;

struct Planted {
    qint64 start; // log seconds
    qint64 seconds;
    bool inLossyEvening;
};

struct Month {
    std::vector<DaySampleSet> days;
    std::vector<Planted> planted;
    qint64 runsOfThree = 0; // what the old rule listed: every run of three failures or more
};

qint64 At(int day, qint32 hour, qint32 minute, qint32 second = 0) {
    return LogSecond(kFirst.addDays(day), hour * 3600 + minute * 60 + second);
}

Month Generate() {
    Month month;
    month.planted = {
        {At(2, 10, 0), 8, false},   {At(6, 14, 30), 30, false}, {At(11, 3, 0), 7200, false},
        {At(14, 20, 0), 180, true}, {At(19, 9, 15), 4, false},  {At(24, 23, 59, 50), 20, false},
    };
    std::mt19937 random(20260601);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    qint32 run = 0;
    for (int d = 0; d < kDays; ++d) {
        const double eveningLoss = 0.25 + 0.10 * uniform(random);
        DaySampleSet day(kFirst.addDays(d));
        day.Reserve(kDaySeconds);
        for (qint32 s = 0; s < kDaySeconds; ++s) {
            const qint64 at = LogSecond(day.Day(), s);
            bool lost = uniform(random) < 0.0002;
            if (s >= kEveningFrom && s < kEveningTo)
                lost = uniform(random) < eveningLoss;
            for (const Planted& p : month.planted)
                lost = lost || (at >= p.start && at < p.start + p.seconds);
            day.Add(DaySample::FromMeasurement(s, 1, lost ? -1 : 10 + int(random() % 20)));
            if (lost) {
                ++run;
            } else {
                month.runsOfThree += run >= 3;
                run = 0;
            }
        }
        month.days.push_back(std::move(day));
    }
    month.runsOfThree += run >= 3;
    return month;
}

const Month& TheMonth() {
    static const Month month = Generate();
    return month;
}

bool WriteDay(const QString& folder, const DaySampleSet& day) {
    QByteArray bytes = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    bytes.reserve(kDaySeconds * 24);
    for (const DaySample& row : day.Samples()) {
        bytes += "12:00:00,";
        bytes += QByteArray::number(row.secondsOfDay);
        bytes += ',';
        bytes += QByteArray::number(row.intervalSeconds);
        bytes += ',';
        bytes += QByteArray::number(row.loggedMs);
        bytes += "\r\n";
    }
    QFile file(PingLog::DayFilePath(folder, kHost, day.Day()));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString Text(const Outage& o) {
    return QStringLiteral("%1 (%2 s, %3)")
        .arg(MomentText(o.start))
        .arg(o.DurationSeconds())
        .arg(o.failures);
}

QString Text(const BadStretch& b) {
    return QStringLiteral("%1-%2 %3 %")
        .arg(MomentText(b.start), MomentText(b.end))
        .arg(b.LossPercent(), 0, 'f', 1);
}

template <typename T> QStringList Texts(const std::vector<T>& list) {
    QStringList texts;
    for (const T& item : list)
        texts << Text(item);
    return texts;
}

} // namespace

class TestLineReplay : public QObject {
    Q_OBJECT
private slots:
    void ReplayedListHoldsThePlantedOutages();
    void LiveStatesReportTheSame();
};

void TestLineReplay::ReplayedListHoldsThePlantedOutages() {
    const Month& month = TheMonth();
    TempFolder folder;
    for (const DaySampleSet& day : month.days)
        QVERIFY(WriteDay(folder.Path(), day));
    DayQualityCache cache;
    QElapsedTimer clock;
    clock.start();
    const RangeQuality range =
        ReadRangeQuality(folder.Path(), kHost, kFirst, kFirst.addDays(kDays - 1), {}, &cache)
            .quality;
    qInfo("read and replayed %d days of one-second rows in %lld ms", kDays, clock.elapsed());
    qInfo("generated month: %lld runs of three failures or more (the old list), %zu outages "
          "replayed, %zu bad stretches",
          month.runsOfThree, range.outages.size(), range.badStretches.size());
    qInfo("outages: %s", qPrintable(Texts(range.outages).join(QStringLiteral("; "))));

    QCOMPARE(range.outages.size(), month.planted.size());
    for (size_t i = 0; i < month.planted.size(); ++i) {
        const Planted& p = month.planted[i];
        const Outage& o = range.outages[i];
        if (!p.inLossyEvening) {
            // On a clean line exactly the planted stretch.
            QCOMPARE(Text(o), Text(Outage{p.start, p.start + p.seconds, p.seconds}));
            continue;
        }
        // In a lossy evening the run may begin or end with failures the loss brought.
        QVERIFY2(o.start <= p.start && o.start > p.start - 15, qPrintable(Text(o)));
        QVERIFY2(o.end >= p.start + p.seconds && o.end < p.start + p.seconds + 15,
                 qPrintable(Text(o)));
        QCOMPARE(o.failures, o.DurationSeconds());
    }
    // Each evening is one bad stretch: from its first minutes to a little after 23 o'clock.
    QCOMPARE(int(range.badStretches.size()), kDays);
    for (int d = 0; d < kDays; ++d) {
        const BadStretch& b = range.badStretches[size_t(d)];
        const QString text = Text(b);
        QVERIFY2(b.start >= At(d, 18, 0) && b.start < At(d, 18, 10), qPrintable(text));
        QVERIFY2(b.end > At(d, 23, 0) && b.end < At(d, 23, 15), qPrintable(text));
        QVERIFY2(b.LossPercent() > 20 && b.LossPercent() < 36, qPrintable(text));
    }
    // The old rule listed every run of three: a hundredfold of the real outages.
    QVERIFY(month.runsOfThree > 100 * qint64(month.planted.size()));

    // Read again through the cache: the same lists, no file read.
    const RangeQuality again =
        ReadRangeQuality(folder.Path(), kHost, kFirst, kFirst.addDays(kDays - 1), {}, &cache)
            .quality;
    QCOMPARE(Texts(again.outages), Texts(range.outages));
    QCOMPARE(Texts(again.badStretches), Texts(range.badStretches));
}

void TestLineReplay::LiveStatesReportTheSame() {
    const Month& month = TheMonth();
    struct Silent : Notifier {
        void Notify(const HostAlert&) override {}
    } silent;
    LineAlerts live(silent);
    std::vector<Outage> outages;
    std::vector<BadStretch> bad;
    const auto logSecond = [](const QDateTime& t) {
        return LogSecond(t.date(), t.time().msecsSinceStartOfDay() / 1000);
    };
    for (const DaySampleSet& day : month.days) {
        for (const DaySample& row : day.Samples()) {
            MeasurementOutcome o;
            o.host = kHost;
            o.intervalSeconds = 1;
            o.time = QDateTime(day.Day(), QTime(0, 0).addSecs(qint32(row.secondsOfDay)));
            o.status = row.Failed() ? 11010 : 0;
            o.roundTripMs = row.Failed() ? -1 : row.loggedMs;
            const LineChange c = live.Measured(o);
            // What the messages say: down since the first failure, back after downSeconds;
            // "schlecht" since badSince, good again now.
            if (c.reach.kind == Reachability::CameBack) {
                const qint64 start = logSecond(c.reach.firstFailure);
                outages.push_back({start, start + c.reach.downSeconds, 0});
            }
            if (c.quality == QualityChange::WentGood)
                bad.push_back({logSecond(c.badSince), logSecond(o.time), 0, 0});
        }
    }
    const LineRecord replayed = ReplayLine(month.days, {});
    QCOMPARE(outages.size(), replayed.outages.size());
    for (size_t i = 0; i < outages.size(); ++i) {
        QCOMPARE(outages[i].start, replayed.outages[i].start);
        QCOMPARE(outages[i].end, replayed.outages[i].end);
    }
    QCOMPARE(bad.size(), replayed.badStretches.size());
    for (size_t i = 0; i < bad.size(); ++i) {
        QCOMPARE(bad[i].start, replayed.badStretches[i].start);
        QCOMPARE(bad[i].end, replayed.badStretches[i].end);
    }
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLineReplay)
#include "test_line_replay.moc"
