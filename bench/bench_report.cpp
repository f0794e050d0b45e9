// The report for a year: 365 day logs at one second (86,400 rows each, a few random losses, an
// outage planted every tenth day and one over midnight) generated in a temp folder, then the
// time and peak memory of: the history window's load of the same files (the HistoryStore, a
// fresh one), the window's outage list and figures (ReadRangeQuality), the report written in
// this process, and `echolotse --report` as its own process (its peak resident memory from
// wait4). Prints figures, never fails because of one.
#include "BenchSupport.h"

#include "history/HistoryStore.h"
#include "quality/RangeQualityReader.h"
#include "report/ReportPdf.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace {

constexpr char kHost[] = "bench.example";
constexpr int kYear = 365;

QByteArray DayLog(int dayIndex) {
    QByteArray content;
    content.reserve(1900000);
    content += "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    quint32 x = quint32(dayIndex) * 2654435761u + 7;
    char row[48];
    for (int s = 0; s < kDaySeconds; ++s) {
        x = x * 1664525u + 1013904223u;
        const quint32 r = x >> 8;
        const bool planted = dayIndex % 10 == 0 && s >= 20 * 3600 && s < 20 * 3600 + 120;
        const bool overMidnight = dayIndex == 100 && s >= kDaySeconds - 30;
        const bool afterMidnight = dayIndex == 101 && s < 30;
        const bool failed = planted || overMidnight || afterMidnight || r % 400 == 0;
        const int ms = failed ? 1000 : 3 + int(r % 58);
        const int n = std::snprintf(row, sizeof row, "%02d:%02d:%02d,%d,1,%d\r\n", s / 3600,
                                    s / 60 % 60, s % 60, s, ms);
        content.append(row, n);
    }
    return content;
}

bool ResetPeak() {
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    return file.open(QIODevice::WriteOnly) && file.write("5") == 1;
}

long PeakKb() {
    return Bench::StatusKb(QStringLiteral("self"), "VmHWM");
}

// Wall time, this process's CPU time and peak resident memory since the start of a step.
struct Step {
    double wall0 = Bench::MonotonicUs();
    double cpu0 = Bench::ProcessCpuUs();
    long before = 0;
    Step() {
        ResetPeak();
        before = Bench::SelfRssKb();
        wall0 = Bench::MonotonicUs();
        cpu0 = Bench::ProcessCpuUs();
    }
    void Print(const char* what) const {
        const long peak = PeakKb();
        std::printf("  %-48s %8.1f ms wall, %6.2f s CPU, peak resident %5.1f MB (%+.1f MB)\n", what,
                    (Bench::MonotonicUs() - wall0) / 1000.0, (Bench::ProcessCpuUs() - cpu0) / 1e6,
                    peak / 1024.0, (peak - before) / 1024.0);
    }
};

} // namespace

int main(int argc, char* argv[]) {
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString base = qEnvironmentVariableIsSet("BENCH_REPORT_DIR")
                             ? qEnvironmentVariable("BENCH_REPORT_DIR")
                             : QStringLiteral("/var/tmp");
    QTemporaryDir temp(base + QStringLiteral("/echolotse-report-XXXXXX"));
    if (!temp.isValid()) {
        std::printf("bench_report: no temp folder under %s\n", qPrintable(base));
        return 1;
    }
    const QString folder = temp.path() + QLatin1Char('/');
    const QString host = QString::fromLatin1(kHost);
    const QDate last = QDate::currentDate();
    const QDate first = last.addDays(1 - kYear);
    std::printf("== The report for a year of one-second logs (bench_report) ==\n");
    QFile loadAverage(QStringLiteral("/proc/loadavg"));
    loadAverage.open(QIODevice::ReadOnly);
    std::printf("  %d cores, load average %s", int(sysconf(_SC_NPROCESSORS_ONLN)),
                loadAverage.readAll().left(15).append('\n').constData());

    const double g0 = Bench::MonotonicUs();
    qint64 bytes = 0;
    for (int i = 0; i < kYear; ++i) {
        const QByteArray log = DayLog(i);
        QFile file(folder + PingLog::FileName(host, first.addDays(i)));
        if (!file.open(QIODevice::WriteOnly) || file.write(log) != log.size()) {
            std::printf("  cannot write the day files in %s\n", qPrintable(folder));
            return 1;
        }
        bytes += log.size();
    }
    std::printf("  generated %d files of %d rows, %.1f MB in all, in %.1f s (page cache warm)\n",
                kYear, kDaySeconds, double(bytes) / 1e6, (Bench::MonotonicUs() - g0) / 1e6);

    // The history window's load: a fresh store reads every file to hour figures.
    {
        HistoryStore store(folder);
        QEventLoop wait;
        QObject::connect(&store, &HistoryStore::Loaded, &wait, &QEventLoop::quit);
        QTimer::singleShot(600000, &wait, &QEventLoop::quit);
        const Step step;
        store.Request(host, first, last);
        wait.exec();
        step.Print("history window's load (HistoryStore, 2 threads)");
    }
    // The history window's outage list and figures of the range.
    {
        const Step step;
        const RangeQualityReading reading = ReadRangeQuality(folder, host, first, last, {});
        step.Print("outages and figures (ReadRangeQuality: replay, one file read ahead)");
        std::printf("    %zu outages, %zu bad stretches, %zu stretches not measured, "
                    "availability %.3f %%\n",
                    reading.quality.outages.size(), reading.quality.badStretches.size(),
                    reading.quality.unmeasured.size(), reading.quality.AvailabilityPercent());
    }
    // The report in this process.
    const QString pdf = folder + QStringLiteral("bericht.pdf");
    {
        const Step step;
        const ReportContent content = ReadReportContent(folder, host, first, last, {});
        const double read = (Bench::MonotonicUs() - step.wall0) / 1000.0;
        const QString error =
            WriteReportFile(QFile::encodeName(pdf), ProgramOwnFiles{}, [&] { return content; });
        const double all = (Bench::MonotonicUs() - step.wall0) / 1000.0;
        step.Print("report in the process (read + PDF)");
        std::printf("    reading %.1f ms, the PDF %.1f ms, %.0f kB%s\n", read, all - read,
                    QFileInfo(pdf).size() / 1024.0,
                    error.isEmpty() ? "" : qPrintable(QStringLiteral(" (") + error + ')'));
    }
    // `echolotse --report` beside the logs, as a server's cron job would run it.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/echolotse");
    const QString copy = folder + QStringLiteral("echolotse");
    if (!QFile::copy(program, copy)) {
        std::printf("  no program at %s: the command line is not measured\n", qPrintable(program));
        return 0;
    }
    for (int run = 0; run < 2; ++run) {
        const std::string target = (folder + QStringLiteral("cli.pdf")).toStdString();
        const std::string from = first.toString(Qt::ISODate).toStdString();
        const std::string to = last.toString(Qt::ISODate).toStdString();
        const std::string path = copy.toStdString();
        const double t0 = Bench::MonotonicUs();
        const pid_t pid = fork();
        if (pid == 0) {
            execl(path.c_str(), path.c_str(), "--report", from.c_str(), to.c_str(), target.c_str(),
                  "--host", kHost, static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        std::printf(
            "  echolotse --report, run %d: exit %d, %9.1f ms wall, %.1f s CPU, peak resident "
            "%.1f MB\n",
            run + 1, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
            (Bench::MonotonicUs() - t0) / 1000.0, Bench::RusageCpuUs(usage) / 1e6,
            usage.ru_maxrss / 1024.0);
    }
    return 0;
}
