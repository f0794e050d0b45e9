// What one whole measurement costs on loopback: DoPing with the real probe resolving
// "localhost", the bar drawn on the day chart and the log row appended, against one
// `ping -c 1 -W 1 127.0.0.1` process per measurement, alternating in the same run.
#include "BenchSupport.h"

#include "common/Clock.h"
#include "common/RandomSource.h"
#include "monitor/MonitorState.h"
#include "monitor/PingCycle.h"
#include "monitor/StatusLine.h"
#include "probe/GenericWinsockModule.h"
#include "results/DayChart.h"
#include "results/PingLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

namespace {

class KeptStatusLine final : public StatusLine {
public:
    void SetText(const QString& text) override { text_ = text; }
    const QString& Text() const { return text_; }

private:
    QString text_;
};

// The day chart's work without redrawing the grid: the bar and the log row only. Only for the
// projection of what the cycle would cost if the grid were redrawn just where the bar lies.
class BarAndLogRecorder final : public SampleRecorder {
public:
    BarAndLogRecorder(DrawingSurface& canvas, PingLog& log) : canvas_(canvas), log_(log) {}
    void RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) override {
        const double x = DayChart::SecondsOfDay(time);
        canvas_.Box(QPointF(x, 0), QPointF(x + intervalSeconds, std::max(ms, 0)),
                    DayChart::BarColour(std::max(ms, 0), kChartTopMs));
        log_.AppendPingLog(qint32(x), intervalSeconds, ms);
    }

private:
    DrawingSurface& canvas_;
    PingLog& log_;
};

} // namespace

int main(int argc, char* argv[]) {
    Bench::EnterPrivateNetworkOrExit("bench_cycle");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int cycles = Bench::EnvInt("BENCH_CYCLES", 1000);
    const bool withPeer = Bench::EnvInt("BENCH_PEER", 1) != 0; // 0: ours alone, for profiling

    SystemClock clock;
    Bench::ChartInTempFolder host(QStringLiteral("localhost"), clock);
    RandomSource random;
    random.Seed(clock.Now().time().msecsSinceStartOfDay() / 1000.0);
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho icmp;
    GenericWinsockModule winsock(lookup, icmp);
    const std::shared_ptr<EchoProbe> shared(&winsock, [](EchoProbe*) {}); // outlives the cycles
    KeptStatusLine status;
    PingCycle cycle(host.state, shared, status, host.chart, clock, random);
    // One whole measurement: started, its lookup and echo on the worker's thread, its outcome
    // shown and recorded on this thread once the event loop delivers it.
    auto runToEnd = [](PingCycle& one) {
        one.DoPing();
        while (one.IsRunning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };

    const std::vector<std::string> pingCommand = {"ping", "-c", "1", "-W", "1", "127.0.0.1"};
    // Warm-up of both, so that neither pays for first-time loading in the figures.
    for (int i = 0; i < 20; ++i) {
        runToEnd(cycle);
        Bench::RunChild(pingCommand, false);
    }

    // Rounds of a block of our cycles, then a block of ping processes: each side runs as it
    // would in a loop of its own. The last round alternates one by one, so that each of our
    // cycles starts right after a process start and exit has cooled the caches.
    const int block = std::max(1, Bench::EnvInt("BENCH_BLOCK", 50));
    std::vector<double> spawnCpu, oursCpu, oursWall, peerCpu, peerWall, coldCpu, coldWall;
    int oursFailed = 0, peerFailed = 0;
    auto ourCycle = [&](std::vector<double>& cpu, std::vector<double>& wall) {
        const double cpu0 = Bench::ProcessCpuUs();
        const double wall0 = Bench::MonotonicUs();
        runToEnd(cycle);
        wall.push_back(Bench::MonotonicUs() - wall0);
        cpu.push_back(Bench::ProcessCpuUs() - cpu0);
        if (!status.Text().startsWith(QStringLiteral("[127.0.0.1] = ")))
            ++oursFailed;
    };
    auto peerProcess = [&] {
        const Bench::ChildRun peer = Bench::RunChild(pingCommand, false);
        peerWall.push_back(peer.wallUs);
        peerCpu.push_back(peer.childCpuUs); // the ping process itself, start to exit
        spawnCpu.push_back(peer.parentCpuUs);
        if (peer.exitStatus != 0)
            ++peerFailed;
    };
    for (int done = 0; done < cycles; done += block) {
        const int n = std::min(block, cycles - done);
        for (int i = 0; i < n; ++i)
            ourCycle(oursCpu, oursWall);
        for (int i = 0; withPeer && i < n; ++i)
            peerProcess();
    }
    const int coldCycles = withPeer ? std::max(1, cycles / 5) : 0;
    for (int i = 0; i < coldCycles; ++i) {
        Bench::RunChild(pingCommand, false);
        ourCycle(coldCpu, coldWall);
    }

    // Where a cycle's CPU time goes: each step of DoPing alone, 200 times each.
    auto cpuOf = [&](auto&& step) {
        std::vector<double> cpu;
        for (int i = 0; i < 200; ++i) {
            const double cpu0 = Bench::ProcessCpuUs();
            step();
            cpu.push_back(Bench::ProcessCpuUs() - cpu0);
        }
        return Bench::SpreadOf(cpu).median;
    };
    const double resolveUs = cpuOf([&] { winsock.ResolveHost(host.state.HostName); });
    EchoReply reply;
    const double echoUs = cpuOf([&] {
        winsock.SendEcho(QStringLiteral("127.0.0.1"), QString(kPayloadLength, QLatin1Char('q')),
                         reply);
    });
    const double clockUs = cpuOf([&] { clock.Now(); });
    const double logUs = cpuOf([&] { host.log.AppendPingLog(43200, 1, 0); });
    const double gridUs = cpuOf([&] { host.chart.DrawChartGrid(); });
    BarAndLogRecorder withoutGrid(host.surfaces.canvas, host.log);
    PingCycle cycleWithoutGrid(host.state, shared, status, withoutGrid, clock, random);
    const double noGridUs = cpuOf([&] { runToEnd(cycleWithoutGrid); });
    const double fullUs = cpuOf([&] { runToEnd(cycle); });

    const QFileInfo logFile(host.LogPath(clock.Now().date()));
    const Bench::Spread oc = Bench::SpreadOf(oursCpu), ow = Bench::SpreadOf(oursWall);
    const Bench::Spread pc = Bench::SpreadOf(peerCpu), pw = Bench::SpreadOf(peerWall);
    const Bench::Spread cc = Bench::SpreadOf(coldCpu), cw = Bench::SpreadOf(coldWall);
    std::printf("== 1. One whole measurement on loopback (%d each, alternating blocks of %d) ==\n",
                cycles, block);
    std::printf("  DoPing (localhost, bar, log row)  CPU  %s\n", Bench::Describe(oc, "us").c_str());
    std::printf("                                    wall %s\n", Bench::Describe(ow, "us").c_str());
    std::printf("  ping -c 1 -W 1 127.0.0.1 process  CPU  %s\n", Bench::Describe(pc, "us").c_str());
    std::printf("                                    wall %s\n", Bench::Describe(pw, "us").c_str());
    std::printf("  (starting and reaping each ping cost this process a further %s)\n",
                Bench::Describe(Bench::SpreadOf(spawnCpu), "us").c_str());
    std::printf("  ratio ping/DoPing (medians): CPU %.1fx, wall %.1fx  (target: CPU >= 20x)\n",
                pc.median / oc.median, pw.median / ow.median);
    std::printf("  DoPing right after a ping process CPU  %s\n", Bench::Describe(cc, "us").c_str());
    std::printf("                                    wall %s\n", Bench::Describe(cw, "us").c_str());
    std::printf("  ratio ping/DoPing-after-ping (medians): CPU %.1fx, wall %.1fx\n",
                pc.median / cc.median, pw.median / cw.median);
    std::printf("  CPU medians of the steps alone: lookup %.1f us, echo %.1f us, clock %.1f us, "
                "log row %.1f us, grid redrawn after the bar %.1f us\n",
                resolveUs, echoUs, clockUs, logUs, gridUs);
    std::printf("  DoPing with the full grid redrawn %.1f us, with the grid left alone %.1f us: "
                "projected ratio %.1fx if the grid were redrawn only where the bar lies\n",
                fullUs, noGridUs, withPeer ? pc.median / noGridUs : 0.0);
    std::printf("  failed: DoPing %d, ping %d; log file %lld bytes, %s\n", oursFailed, peerFailed,
                qint64(logFile.size()), logFile.exists() ? "written" : "MISSING");
    return 0;
}
