// A whole day at a one-second interval with a fake clock: 86,400 samples through the day
// chart's RecordSample, which draws each bar and appends each row to the day's log in a temp
// program folder. Total time, the log's size and resident memory before, during and after.
#include "BenchSupport.h"

#include "common/Clock.h"
#include "monitor/MonitorState.h"
#include "results/DayChart.h"
#include "results/PingLog.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

namespace {

class FakeClock final : public Clock {
public:
    QDateTime Now() const override { return now_; }
    void Set(const QDateTime& now) { now_ = now; }

private:
    QDateTime now_;
};

// A plausible day on a fast network: mostly a few ms, now and then a slow reply or a failure.
qint32 SampleMs(quint32 second) {
    const quint32 mixed = second * 2654435761u;
    if (mixed % 199 == 0)
        return -1;
    if (mixed % 53 == 0)
        return qint32(mixed % 1400); // above the chart's top now and then
    return qint32(mixed % 40);
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int days = std::max(1, Bench::EnvInt("BENCH_DAYS", 3));

    FakeClock clock;
    const QDate firstDay(2026, 3, 2);
    clock.Set(QDateTime(firstDay.addDays(-1), QTime(23, 59, 0)));
    Bench::ChartInTempFolder host(QStringLiteral("127.0.0.1"), clock);
    const MonitorState& state = host.state;
    DayChart& chart = host.chart;
    // Warm-up on the day before: first-time allocations are not the day's growth.
    for (int s = 0; s < 60; ++s) {
        clock.Set(QDateTime(firstDay.addDays(-1), QTime(23, 59, s)));
        chart.RecordSample(clock.Now(), state.IntervalSeconds, SampleMs(quint32(s)));
    }

    // The day's times are made beforehand: converting a local time costs a time-zone lookup that
    // the real clock pays once per measurement, not once per sample of a simulated day.
    std::vector<QDateTime> times(kChartDaySeconds);
    std::vector<double> totalS, cpuS, perSampleUs, growthKb;
    long rssFirst = 0, rssLast = 0, logBytes = 0, rowsLast = 0;
    std::vector<long> hourlyRss;
    for (int d = 0; d < days; ++d) {
        const QDate day = firstDay.addDays(d);
        for (int s = 0; s < kChartDaySeconds; ++s)
            times[size_t(s)] = QDateTime(day, QTime::fromMSecsSinceStartOfDay(s * 1000));
        const long rssBefore = Bench::SelfRssKb();
        hourlyRss.clear();
        const double start = Bench::MonotonicUs();
        const double cpuStart = Bench::ProcessCpuUs();
        for (int s = 0; s < kChartDaySeconds; ++s) {
            clock.Set(times[size_t(s)]);
            chart.RecordSample(clock.Now(), state.IntervalSeconds, SampleMs(quint32(s)));
            if (s % 3600 == 3599)
                hourlyRss.push_back(Bench::SelfRssKb());
        }
        const double elapsedUs = Bench::MonotonicUs() - start;
        cpuS.push_back((Bench::ProcessCpuUs() - cpuStart) / 1e6);
        const long rssAfter = Bench::SelfRssKb();
        totalS.push_back(elapsedUs / 1e6);
        perSampleUs.push_back(elapsedUs / kChartDaySeconds);
        growthKb.push_back(double(rssAfter - rssBefore));
        if (d == 0)
            rssFirst = rssBefore;
        rssLast = rssAfter;
        QFile file(host.LogPath(day));
        logBytes = long(file.size());
        rowsLast = 0;
        if (file.open(QIODevice::ReadOnly)) { // in pieces: the bench must not grow itself
            while (!file.atEnd())
                rowsLast += long(file.read(65536).count('\n'));
        }
    }

    // Where a sample's time goes: each step of RecordSample alone, an hour of samples each.
    auto hourOf = [&](auto&& step) {
        const double start = Bench::ProcessCpuUs();
        for (int s = 0; s < 3600; ++s) {
            clock.Set(times[size_t(s)]);
            step(s);
        }
        return (Bench::ProcessCpuUs() - start) / 3600.0;
    };
    const double boxUs = hourOf([&](int s) {
        host.surfaces.canvas.Box(QPointF(s, 0), QPointF(s + 1, SampleMs(quint32(s)) & 1023),
                                 QColor(0, 255, 50));
    });
    const double logUs = hourOf([&](int s) { host.log.AppendPingLog(s, 1, SampleMs(quint32(s))); });
    const double gridUs = hourOf([&](int) { chart.DrawChartGrid(); });
    // The same log row in a program folder that holds a year of daily logs already.
    QTemporaryDir yearFolder;
    const QString yearPath = yearFolder.path() + QLatin1Char('/');
    for (int d = 1; d <= 365; ++d) {
        QFile old(yearPath + PingLog::FileName(state.HostName, firstDay.addDays(-d)));
        if (old.open(QIODevice::WriteOnly))
            old.write(kPingLogHeader);
    }
    PingLog yearLog(state, clock, [yearPath] { return yearPath; });
    const double yearLogUs =
        hourOf([&](int s) { yearLog.AppendPingLog(s, 1, SampleMs(quint32(s))); });

    const Bench::Spread t = Bench::SpreadOf(totalS), u = Bench::SpreadOf(perSampleUs);
    const Bench::Spread g = Bench::SpreadOf(growthKb);
    std::printf("== 6. A whole day at 1 s with a fake clock (86,400 samples), %d days ==\n", days);
    std::printf("  total per day     %s  (target: under 10 s)\n",
                Bench::Describe(t, "s", 2).c_str());
    std::printf("  CPU per day       %s\n", Bench::Describe(Bench::SpreadOf(cpuS), "s", 2).c_str());
    std::printf("  per sample        %s\n", Bench::Describe(u, "us", 1).c_str());
    std::printf("  CPU per sample by step: bar %.1f us, log row %.1f us, grid redrawn %.1f us\n",
                boxUs, logUs, gridUs);
    std::printf("  log row with a year of daily logs in the folder: %.1f us\n", yearLogUs);
    std::printf("  log file of a day %ld bytes, %ld lines (header + 86,400 rows)\n", logBytes,
                rowsLast);
    std::printf("  RSS before the first day %ld kB, after the last %ld kB; growth per day %s\n",
                rssFirst, rssLast, Bench::Describe(g, "kB", 0).c_str());
    std::printf("  RSS at each hour of the last day (kB):");
    for (long kb : hourlyRss)
        std::printf(" %ld", kb);
    std::printf("\n");
    return 0;
}
