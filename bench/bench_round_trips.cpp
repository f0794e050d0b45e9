// Round trips on bare loopback as the user's running program logs them: the windowed program on
// an Xvfb desktop (openbox, trayer) in a private network namespace measuring 127.0.0.1 every
// second, with `ping -D -i 1 127.0.0.1` in the same namespace in the same minutes. From the
// program's log rows and ping's "time=" lines: how many rows are 1 ms or more, the largest, and
// ping's largest and how many of its echoes took 0.5 ms or more; each slow row with what ping
// saw within 2 s of it.
//
// BENCH_ROUND_TRIP_SECONDS (1800): length of the run.
#include "BenchDesktop.h"

#include <map>

namespace {

// One echo from ping's output: its local time of day in whole seconds, and its round trip in ms.
struct PingLine {
    int secondsOfDay;
    double ms;
};

// ping -D prints "[1765600000.123456] 72 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.041 ms".
std::vector<PingLine> ReadPing(const QString& path) {
    // A missing file yields an empty list. Lines without a leading '[' or without "time=" are
    // skipped, such as ping's header and summary.
    std::vector<PingLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype at = line.indexOf("time=");
        if (!line.startsWith('[') || at < 0)
            continue;
        // The text between '[' and ']' is read as seconds, and the cast drops the fraction.
        // localtime_r then gives the time of day, which is compared with the rows' TimeInSec.
        const time_t stamp = time_t(line.mid(1, line.indexOf(']') - 1).toDouble());
        tm parts{};
        localtime_r(&stamp, &parts);
        // From "time=0.041 ms" the text after "time=" is "0.041 ms"; splitting at the space leaves
        // 0.041.
        lines.push_back({parts.tm_hour * 3600 + parts.tm_min * 60 + parts.tm_sec,
                         line.mid(at + 5).split(' ').first().toDouble()});
    }
    return lines;
}

struct Row {
    int secondsOfDay;
    int ms;
};

std::vector<Row> ReadRows(const QString& folder) {
    std::vector<Row> rows;
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.CSV")}, QDir::Files, QDir::Name)) {
        QFile file(folder + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QList<QByteArray> fields = lines[i].trimmed().split(',');
            if (fields.size() >= 4)
                rows.push_back({fields[1].toInt(), fields.last().toInt()});
        }
    }
    return rows;
}

} // namespace

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_round_trips");
    // At least 10 s, so at least one load-average sample falls inside the loop.
    const int seconds = std::max(10, Bench::EnvInt("BENCH_ROUND_TRIP_SECONDS", 1800));
    std::printf("== Round trips on loopback at 1 s for %d s: the windowed program under Xvfb "
                "and ping -i 1 in the same namespace ==\n",
                seconds);
    Bench::Desktop desktop;
    std::printf("  program measured: %s\n",
                qPrintable(QFileInfo(Bench::Desktop::ProgramToMeasure()).absoluteFilePath()));
    std::string whyNot;
    if (!desktop.Start(&whyNot)) {
        std::printf("bench_round_trips: skipped, %s\n", whyNot.c_str());
        return 0;
    }
    const QString folder = desktop.MakeProgramFolder(
        QStringLiteral("program"),
        "[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\n");
    if (folder.isEmpty()) {
        std::printf("bench_round_trips: skipped, build the target echolotse first\n");
        return 0;
    }
    const std::string loadBefore = Bench::LoadAverage();
    const pid_t program = desktop.StartProgram(folder);
    const QString pingOutput = desktop.Temp() + QStringLiteral("/ping.txt");
    const pid_t ping =
        Bench::SpawnBackground({"ping", "-D", "-i", "1", "127.0.0.1"}, qPrintable(pingOutput));
    // Waits up to 20 s, but the run goes on even if no window appears.
    const bool shown = Bench::Desktop::WaitForWindow(program, 20);
    std::printf("  window %s; load average at the start %s\n", shown ? "shown" : "NOT shown",
                loadBefore.c_str());
    const double startUs = Bench::MonotonicUs();
    double loadMin = 1e9, loadMax = 0, loadSum = 0;
    int loadCount = 0;
    // Stops early once the program is gone. Load is read every 10 s and progress printed every 300
    // s, with wake times anchored to startUs.
    for (int s = 1; s <= seconds && kill(program, 0) == 0; ++s) {
        if (s % 10 == 0) {
            const double load = Bench::LoadAverage1();
            loadMin = std::min(loadMin, load);
            loadMax = std::max(loadMax, load);
            loadSum += load;
            ++loadCount;
        }
        if (s % 300 == 0) {
            std::printf("  %d s: %zu rows\n", s, Bench::LoggedMilliseconds(folder).size());
            std::fflush(stdout);
        }
        const double wakeUs = startUs + s * 1e6;
        const double now = Bench::MonotonicUs();
        if (wakeUs > now)
            usleep(useconds_t(wakeUs - now));
    }
    const bool alive = kill(program, 0) == 0;
    // ping is stopped before its output file is read. The program itself is left running here.
    Bench::StopChild(ping);

    const std::vector<Row> rows = ReadRows(folder);
    const std::vector<PingLine> echoes = ReadPing(pingOutput);
    std::map<int, int> histogram;
    int slowRows = 0, maxMs = 0, failedRows = 0;
    for (const Row& row : rows) {
        // Negative values count as failed and stay out of the histogram and the largest value.
        if (row.ms < 0) {
            ++failedRows;
            continue;
        }
        ++histogram[row.ms];
        slowRows += row.ms >= 1;
        maxMs = std::max(maxMs, row.ms);
    }
    int slowEchoes = 0;
    double pingMax = 0;
    std::vector<double> pingMs;
    for (const PingLine& e : echoes) {
        pingMs.push_back(e.ms);
        slowEchoes += e.ms >= 0.5;
        pingMax = std::max(pingMax, e.ms);
    }
    std::printf("  program: %zu rows, %d at 1 ms or more, largest %d ms, %d failed; rows by ms:",
                rows.size(), slowRows, maxMs, failedRows);
    for (const auto& [ms, count] : histogram)
        std::printf(" %d ms x%d", ms, count);
    std::printf("\n  ping -i 1: %zu echoes, largest %.3f ms, %d at 0.5 ms or more, %s\n",
                echoes.size(), pingMax, slowEchoes,
                Bench::Describe(Bench::SpreadOf(pingMs), "ms", 3).c_str());
    int listed = 0;
    for (const Row& row : rows) {
        // Short-circuiting means listed only grows for slow rows. Rows under 1 ms skip without
        // using up the ten slots.
        if (row.ms < 1 || listed++ >= 10)
            continue;
        double near = 0;
        for (const PingLine& e : echoes) {
            // Matching is by time of day, so a row at 23:59:59 does not match an echo at 00:00:00
            // (a gap of 86,399 s).
            if (std::abs(e.secondsOfDay - row.secondsOfDay) <= 2)
                near = std::max(near, e.ms);
        }
        std::printf("    slow row at %02d:%02d:%02d: %d ms; ping's largest within 2 s: %.3f ms\n",
                    row.secondsOfDay / 3600, row.secondsOfDay / 60 % 60, row.secondsOfDay % 60,
                    row.ms, near);
    }
    // With no load sample, min and mean print as 0 and max stays 0.
    std::printf("  load average (1 min) during the run: min %.2f, mean %.2f, max %.2f; at the "
                "end %s\n",
                loadCount ? loadMin : 0, loadCount ? loadSum / loadCount : 0, loadMax,
                Bench::LoadAverage().c_str());
    std::printf("  the program %s to the end\n", alive ? "ran" : "did NOT run");
    return 0;
}
