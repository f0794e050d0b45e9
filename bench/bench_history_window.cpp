// The history window's reading: a year of day logs at one second (365 files of 86,400 rows,
// about 1.78 MB each) generated in a temp folder, then the time from a request to the figures
// of the last 30 and of all 365 days being complete (a fresh store: nothing held yet), the
// peak memory while reading, and the time to reopen (the same request again, and after today's
// file grew). The floor beside it: the same files' bytes only read, on one thread. Then the
// same on screen: the history window itself (Qt's offscreen platform) from its creation to the
// heatmap's first paint with every day's figures.
#include "BenchSupport.h"

#include "common/Clock.h"
#include "history/DayLogReader.h"
#include "history/HistoryStore.h"
#include "history/HostLogFiles.h"
#include "ui/HistoryWindow.h"
#include "ui/HourHeatmap.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

constexpr char kHost[] = "bench.example";
constexpr int kYear = 365;

QString LoadText() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = file.readAll().split(' ');
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

// "HH:MM:SS,seconds,1," for every second of the day, the part of a row that no day changes.
std::vector<QByteArray> RowStarts() {
    std::vector<QByteArray> starts(kDaySeconds);
    for (int s = 0; s < kDaySeconds; ++s) {
        char text[40];
        const int n = std::snprintf(text, sizeof text, "%02d:%02d:%02d,%d,1,", s / 3600,
                                    s / 60 % 60, s % 60, s);
        starts[size_t(s)] = QByteArray(text, n);
    }
    return starts;
}

// A day at one second as the program writes it: mostly 3-60 ms, now and then a loss (more in
// the evening), written in one piece.
QByteArray DayLog(const std::vector<QByteArray>& starts, quint32 seed) {
    QByteArray content;
    content.reserve(1900000);
    content += "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    quint32 x = seed * 2654435761u + 1;
    for (int s = 0; s < kDaySeconds; ++s) {
        x = x * 1664525u + 1013904223u;
        const quint32 r = x >> 8;
        const bool evening = s >= 19 * 3600 && s < 22 * 3600;
        const int ms = r % (evening ? 50 : 400) == 0 ? 1000 : 3 + int(r % 58);
        content += starts[size_t(s)];
        char digits[8];
        const int n = std::snprintf(digits, sizeof digits, "%d\r\n", ms);
        content.append(digits, n);
    }
    return content;
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// Peak resident memory since the last reset, in kB; the reset needs Linux's clear_refs.
bool ResetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

bool DropPageCache() {
    sync();
    QFile file(QStringLiteral("/proc/sys/vm/drop_caches"));
    return file.open(QIODevice::WriteOnly) && file.write("1") == 1;
}

struct LoadRun {
    double ms = -1.0; // request to Loaded
    double firstProgressMs = -1.0;
    int progressSignals = 0;
    int filesTotal = 0;
    qint64 filesRead = 0;
};

LoadRun Load(HistoryStore& store, QDate first, QDate last) {
    LoadRun run;
    QEventLoop wait;
    double t0 = 0.0;
    const auto progress =
        QObject::connect(&store, &HistoryStore::Progress, &wait, [&](int, int total) {
            if (run.progressSignals++ == 0)
                run.firstProgressMs = (Bench::MonotonicUs() - t0) / 1000.0;
            run.filesTotal = total;
        });
    const auto loaded = QObject::connect(&store, &HistoryStore::Loaded, &wait, [&] {
        run.ms = (Bench::MonotonicUs() - t0) / 1000.0;
        wait.quit();
    });
    QTimer::singleShot(300000, &wait, &QEventLoop::quit);
    const qint64 readBefore = store.FilesRead();
    t0 = Bench::MonotonicUs();
    store.Request(QString::fromLatin1(kHost), first, last);
    wait.exec();
    QObject::disconnect(progress);
    QObject::disconnect(loaded);
    run.filesRead = store.FilesRead() - readBefore;
    return run;
}

void PrintRun(const char* what, const LoadRun& run) {
    std::printf("  %-44s %8.1f ms  (%lld files read, first progress after %.1f ms, %d progress "
                "signals)  load %s\n",
                what, run.ms, static_cast<long long>(run.filesRead), run.firstProgressMs,
                run.progressSignals, qPrintable(LoadText()));
}

// The history window over store for range days, from its creation until the heatmap has
// painted the figures of every day (the first paint after the store's Loaded).
double OnScreen(HistoryStore& store, const QString& folder, int range) {
    const SystemClock clock;
    QEventLoop wait;
    double t0 = Bench::MonotonicUs(), paintedMs = -1.0;
    bool loaded = false;
    struct PaintWatch : QObject {
        std::function<void()> painted;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                QTimer::singleShot(0, this, painted); // after the paint has ended
            return false;
        }
    } watch;
    watch.painted = [&] {
        if (loaded && paintedMs < 0) {
            paintedMs = (Bench::MonotonicUs() - t0) / 1000.0;
            wait.quit();
        }
    };
    QTimer::singleShot(300000, &wait, &QEventLoop::quit);
    t0 = Bench::MonotonicUs();
    HistoryWindow window(store, folder, QString::fromLatin1(kHost), clock);
    window.Heatmap().installEventFilter(&watch);
    QObject::connect(&window, &HistoryWindow::HeatmapLoaded, &wait, [&] { loaded = true; });
    window.resize(900, 1000);
    window.SetRangeDays(range);
    window.show();
    wait.exec();
    return paintedMs;
}

// The floor: only the bytes of the files, read on one thread, nothing parsed.
double ReadBytesOnly(const QString& folder, QDate first, QDate last) {
    const double t0 = Bench::MonotonicUs();
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 total = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        QFile file(folder + PingLog::FileName(QString::fromLatin1(kHost), day));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;)
            total += got;
    }
    Q_UNUSED(total);
    return (Bench::MonotonicUs() - t0) / 1000.0;
}

// The reading alone on one thread: ReadDayLog and the hours of each file, one after another.
double ReadAndCountOnOneThread(const QString& folder, QDate first, QDate last) {
    const double t0 = Bench::MonotonicUs();
    qint64 sink = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const DayLogReading reading =
            ReadDayLog(folder + PingLog::FileName(QString::fromLatin1(kHost), day), day);
        sink += HourFiguresOf(reading.samples).wholeDay.measurements;
    }
    Q_UNUSED(sink);
    return (Bench::MonotonicUs() - t0) / 1000.0;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = Bench::EnvInt("BENCH_HISTORY_RUNS", 3);
    const QString base = qEnvironmentVariableIsSet("BENCH_HISTORY_DIR")
                             ? qEnvironmentVariable("BENCH_HISTORY_DIR")
                             : QStringLiteral("/var/tmp");
    QTemporaryDir temp(base + QStringLiteral("/echolotse-history-XXXXXX"));
    if (!temp.isValid()) {
        std::printf("bench_history_window: no temp folder under %s\n", qPrintable(base));
        return 1;
    }
    const QString folder = temp.path() + QLatin1Char('/');
    const QDate today = QDate::currentDate();
    const QDate yearAgo = today.addDays(1 - kYear);
    const QDate monthAgo = today.addDays(-29);

    std::printf("== History window: reading weeks of logs (bench_history_window) ==\n");
    std::printf("  %s, %d cores, load average %s\n",
                qPrintable(QDateTime::currentDateTimeUtc().toString(
                    QStringLiteral("yyyy-MM-dd HH:mm 'UTC'"))),
                int(sysconf(_SC_NPROCESSORS_ONLN)), qPrintable(LoadText()));

    // A year of files for one host.
    const double g0 = Bench::MonotonicUs();
    const std::vector<QByteArray> starts = RowStarts();
    qint64 bytes = 0;
    for (int i = 0; i < kYear; ++i) {
        const QDate day = yearAgo.addDays(i);
        const QByteArray log = DayLog(starts, quint32(day.toJulianDay()));
        if (!WriteFile(folder + PingLog::FileName(QString::fromLatin1(kHost), day), log)) {
            std::printf("  cannot write the day files in %s\n", qPrintable(folder));
            return 1;
        }
        bytes += log.size();
    }
    std::printf("  generated %d files of %d rows, %.1f MB in all (%.2f MB each) in %s, %.1f s\n",
                kYear, kDaySeconds, double(bytes) / 1e6, double(bytes) / kYear / 1e6,
                qPrintable(temp.path()), (Bench::MonotonicUs() - g0) / 1e6);
    std::printf("  page cache warm (the files were just written) unless marked cold\n");

    // The floor and the reading alone.
    ReadBytesOnly(folder, yearAgo, today); // warm-up
    std::printf("  floor: the 30 files' bytes only, 1 thread  %8.1f ms\n",
                ReadBytesOnly(folder, monthAgo, today));
    std::printf("  floor: the 365 files' bytes only, 1 thread %8.1f ms\n",
                ReadBytesOnly(folder, yearAgo, today));
    std::printf("  ReadDayLog + hours, 30 files, 1 thread     %8.1f ms\n",
                ReadAndCountOnOneThread(folder, monthAgo, today));

    std::vector<double> listing;
    size_t listed = 0;
    for (int i = 0; i < 5; ++i) {
        const double t0 = Bench::MonotonicUs();
        listed = ListHostLogFiles(folder, QString::fromLatin1(kHost)).size();
        listing.push_back((Bench::MonotonicUs() - t0) / 1000.0);
    }
    std::printf("  listing the folder (%zu files found): %s\n", listed,
                Bench::Describe(Bench::SpreadOf(listing), "ms", 2).c_str());

    // A fresh store each time: nothing held yet.
    std::vector<double> month, year;
    for (int i = 0; i < runs; ++i) {
        HistoryStore store(folder);
        const LoadRun run = Load(store, monthAgo, today);
        month.push_back(run.ms);
        if (i == 0)
            PrintRun("30 days, fresh store (first run)", run);
    }
    std::printf("  30 days, fresh store: %s  (target: on screen within 1 s)\n",
                Bench::Describe(Bench::SpreadOf(month), "ms").c_str());

    const long rssBefore = Bench::SelfRssKb();
    const bool peakReset = ResetPeak();
    long peakKb = -1, rssAfter = -1;
    {
        HistoryStore store(folder);
        const LoadRun first = Load(store, yearAgo, today);
        peakKb = Bench::StatusKb(QStringLiteral("self"), "VmHWM");
        rssAfter = Bench::SelfRssKb();
        year.push_back(first.ms);
        PrintRun("365 days, fresh store (first run)", first);
        std::printf("  memory: RSS %ld kB before, %ld kB after with 365 days held; peak while "
                    "reading (VmHWM%s) %ld kB; one day's figures %zu bytes\n",
                    rssBefore, rssAfter, peakReset ? " since reset" : ", whole process", peakKb,
                    sizeof(DayHourFigures));

        // Reopening: the same range again, then after today's file grew by a minute of rows.
        std::vector<double> again;
        for (int i = 0; i < runs; ++i)
            again.push_back(Load(store, yearAgo, today).ms);
        std::printf("  reopen 365 days, nothing changed: %s  (files read: 0 expected)\n",
                    Bench::Describe(Bench::SpreadOf(again), "ms", 2).c_str());
        std::vector<double> again30;
        for (int i = 0; i < runs; ++i)
            again30.push_back(Load(store, monthAgo, today).ms);
        std::printf("  reopen 30 days, nothing changed:  %s\n",
                    Bench::Describe(Bench::SpreadOf(again30), "ms", 2).c_str());
        QFile todayFile(folder + PingLog::FileName(QString::fromLatin1(kHost), today));
        if (todayFile.open(QIODevice::Append)) {
            QByteArray minute;
            for (int s = 0; s < 60; ++s)
                minute += "23:59:00,86340,1,7\r\n";
            todayFile.write(minute);
            todayFile.close();
        }
        PrintRun("reopen 30 days after today's file grew", Load(store, monthAgo, today));
    }
    for (int i = 1; i < runs; ++i) {
        HistoryStore store(folder);
        year.push_back(Load(store, yearAgo, today).ms);
    }
    std::printf("  365 days, fresh store: %s  (target: within 10 s)\n",
                Bench::Describe(Bench::SpreadOf(year), "ms").c_str());

    // From the disk: the page cache dropped first (root only).
    if (DropPageCache()) {
        HistoryStore store(folder);
        PrintRun("30 days, fresh store, COLD page cache", Load(store, monthAgo, today));
        DropPageCache();
        HistoryStore yearStore(folder);
        PrintRun("365 days, fresh store, COLD page cache", Load(yearStore, yearAgo, today));
    } else {
        std::printf("  cold page cache: skipped (dropping it needs root)\n");
    }
    // On screen: the window over a fresh store, then a second window over the same store.
    for (const int range : {30, 365}) {
        std::vector<double> fresh, reopened;
        for (int i = 0; i < runs; ++i) {
            HistoryStore store(folder);
            fresh.push_back(OnScreen(store, folder, range));
            reopened.push_back(OnScreen(store, folder, range));
        }
        std::printf("  window of %d days on screen, fresh store: %s  (target: %s)\n", range,
                    Bench::Describe(Bench::SpreadOf(fresh), "ms").c_str(),
                    range == 30 ? "1 s" : "10 s");
        std::printf("  window of %d days opened again (store kept): %s  load %s\n", range,
                    Bench::Describe(Bench::SpreadOf(reopened), "ms").c_str(),
                    qPrintable(LoadText()));
    }
    std::printf("  load average at the end %s\n", qPrintable(LoadText()));
    return 0;
}
