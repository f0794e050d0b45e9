// Where the outlying round trips on loopback come from: real echoes to 127.0.0.1 from a thread
// of their own (as the measurement worker sends them), each giving the round trip from the
// kernel's send and receipt stamps and the one our own monotonic clock saw from before sendto
// to after reading the reply. The difference is time our thread spent not running (woken late
// after the reply, or preempted around sendto); its spread is printed with the machine's load,
// next to `ping -c N -i 0.2` (iputils) doing the same in the same minutes.
#include "BenchSupport.h"

#include "probe/LinuxIcmpEcho.h"

#include <QFile>

#include <array>
#include <thread>

namespace {

// Nanoseconds this thread has waited on a run queue (runnable, but another task had the CPU).
qint64 RunQueueWaitNs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].trimmed().toLongLong() : -1;
}

QByteArray LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray("?");
}

// Counts per bucket of µs: < 50, < 100, < 250, < 500, < 1000, < 2000, < 5000, the rest.
struct Histogram {
    static constexpr std::array<qint64, 7> kEdges{50, 100, 250, 500, 1000, 2000, 5000};
    std::array<int, 8> counts{};
    void Add(qint64 us) {
        std::size_t i = 0;
        while (i < kEdges.size() && us >= kEdges[i])
            ++i;
        ++counts[i];
    }
    std::string Text() const {
        std::string text;
        const char* names[] = {"<50us",   "50-100", "100-250", "250-500",
                               "0.5-1ms", "1-2ms",  "2-5ms",   ">=5ms"};
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += std::string(names[i]) + " " + std::to_string(counts[i]) + "  ";
        return text;
    }
};

} // namespace

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_stamp_gap");
    const int echoes = std::max(10, Bench::EnvInt("BENCH_ECHOES", 600));
    const int gapMs = std::max(1, Bench::EnvInt("BENCH_GAP_MS", 200));
    std::printf("== Round trips on loopback: kernel stamps against our own clock, %d echoes, "
                "one every %d ms ==\n",
                echoes, gapMs);
    std::printf("  load before: %s\n", LoadAverage().constData());
    const pid_t peer = Bench::SpawnBackground({"ping", "-q", "-c", std::to_string(echoes), "-i",
                                               std::to_string(gapMs / 1000.0), "127.0.0.1"},
                                              "/tmp/bench_stamp_gap_ping.log");

    Histogram gap, stamps, clock;
    int fromStamps = 0, failed = 0, clockSlow = 0, stampsSlow = 0;
    qint64 worstGap = 0, worstClock = 0, worstStamps = 0;
    std::string outliers; // each echo whose thread was 1 ms or more late
    std::thread worker([&] {
        LinuxIcmpEcho echo;
        const QByteArray payload(64, 'q');
        for (int i = 0; i < echoes; ++i) {
            const qint64 waited0 = RunQueueWaitNs();
            const EchoResult result = echo.Echo(IpAddress(0x7F000001), payload, 500);
            const qint64 waitedUs = (RunQueueWaitNs() - waited0) / 1000;
            if (result.status != 0) {
                ++failed;
            } else {
                fromStamps += result.fromKernelStamps ? 1 : 0;
                const qint64 difference = result.clockRoundTripUs - result.roundTripUs;
                gap.Add(difference);
                stamps.Add(result.roundTripUs);
                clock.Add(result.clockRoundTripUs);
                clockSlow += result.clockRoundTripUs >= 1000 ? 1 : 0;
                stampsSlow += result.roundTripUs >= 1000 ? 1 : 0;
                worstGap = std::max(worstGap, difference);
                if (difference >= 1000)
                    outliers += "    gap " + std::to_string(difference) + " us, of which " +
                                std::to_string(waitedUs) + " us on a run queue\n";
                worstClock = std::max(worstClock, result.clockRoundTripUs);
                worstStamps = std::max(worstStamps, result.roundTripUs);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
        }
    });
    worker.join();
    int status = 0;
    waitpid(peer, &status, 0);
    std::printf("  load after: %s\n", LoadAverage().constData());
    std::printf("  replies %d, failed %d, round trip from kernel stamps %d\n", echoes - failed,
                failed, fromStamps);
    std::printf("  kernel stamps (what is written):  %s\n", stamps.Text().c_str());
    std::printf("  our clock around sendto..read:    %s\n", clock.Text().c_str());
    std::printf("  clock minus stamps (thread late): %s\n", gap.Text().c_str());
    std::printf("  >= 1 ms: by our clock %d, by the stamps %d; worst: clock %lld us, stamps %lld "
                "us, gap %lld us\n",
                clockSlow, stampsSlow, qint64(worstClock), qint64(worstStamps), qint64(worstGap));
    std::printf("  echoes whose thread was >= 1 ms late, and its wait for a CPU meanwhile "
                "(/proc/thread-self/schedstat):\n%s",
                outliers.empty() ? "    none\n" : outliers.c_str());
    QFile pingLog(QStringLiteral("/tmp/bench_stamp_gap_ping.log"));
    if (pingLog.open(QIODevice::ReadOnly))
        std::printf("  peer: %s\n", pingLog.readAll().trimmed().split('\n').last().constData());
    return 0;
}
