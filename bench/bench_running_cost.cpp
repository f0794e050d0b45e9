// What one whole measurement cycle costs the RUNNING program, as the user runs it: two copies of
// the program on one Xvfb desktop (openbox, trayer) in a private network namespace with the same
// settings (127.0.0.1, interval 1 s), one measuring (PingOnStartup=1), one not (PingOnStartup=0);
// the cycle's CPU is the measuring copy's CPU less the idle copy's, over the rows it logged. In
// the same minutes, as peers: `ping -c 1 -W 1 127.0.0.1` started once a second (its CPU from
// wait4), the C floor program floor_cycle doing the least work of a cycle once a second, and
// `ping -i 1 127.0.0.1` for the idle ratio, and floor_qt_window (a bare Qt window whose one-second
// timer does nothing) for what any such window costs here. First with both windows shown, then with
// both hidden in the tray by the close box.
//
// BENCH_COST_SECONDS (120): length of each phase; BENCH_COST_HIDDEN (1): 0 leaves out the
// hidden phase.
#include "BenchDesktop.h"

namespace {

// CPU clocks of every process of the run at one moment.
struct Snapshot {
    double wallUs = 0;
    double measuringUs = 0, idleUs = 0, floorUs = 0, pingIntervalUs = 0, xvfbUs = 0, qtFloorUs = 0;
    long measuringRows = 0, floorRows = 0;
};

struct Processes {
    pid_t measuring = -1, idle = -1, floor = -1, pingInterval = -1, xvfb = -1, qtFloor = -1;
    QString measuringFolder;
    QString floorRows;
};

Snapshot Take(const Processes& p) {
    Snapshot s;
    s.wallUs = Bench::MonotonicUs();
    s.measuringUs = Bench::ProcessClockUs(p.measuring);
    s.idleUs = Bench::ProcessClockUs(p.idle);
    s.floorUs = Bench::ProcessClockUs(p.floor);
    s.pingIntervalUs = Bench::ProcessClockUs(p.pingInterval);
    s.xvfbUs = Bench::ProcessClockUs(p.xvfb);
    s.qtFloorUs = Bench::ProcessClockUs(p.qtFloor);
    s.measuringRows = long(Bench::LoggedMilliseconds(p.measuringFolder).size());
    s.floorRows = Bench::CountLines(p.floorRows);
    return s;
}

struct PhaseFigures {
    double oursCycleUs = 0, pingProcessUs = 0, floorCycleUs = 0, idleRatio = 0;
    double oursPercent = 0, pingIntervalPercent = 0;
    std::string load;
};

PhaseFigures MeasurePhase(const char* name, Processes& p, int seconds) {
    PhaseFigures f;
    const std::string loadBefore = Bench::LoadAverage();
    const Snapshot a = Take(p);
    const std::vector<std::string> pingOnce = {"ping", "-c", "1", "-W", "1", "127.0.0.1"};
    std::vector<double> pingCpu, spawnCpu;
    int pingFailed = 0;
    double loadMax = Bench::LoadAverage1();
    for (int s = 1; s <= seconds; ++s) {
        const Bench::ChildRun run = Bench::RunChild(pingOnce, false);
        pingCpu.push_back(run.childCpuUs);
        spawnCpu.push_back(run.parentCpuUs);
        pingFailed += run.exitStatus != 0;
        loadMax = std::max(loadMax, Bench::LoadAverage1());
        const double wakeUs = a.wallUs + s * 1e6;
        const double now = Bench::MonotonicUs();
        if (wakeUs > now)
            usleep(useconds_t(wakeUs - now));
    }
    const Snapshot b = Take(p);
    f.load = loadBefore + " -> " + Bench::LoadAverage();
    const double wallS = (b.wallUs - a.wallUs) / 1e6;
    const auto percentOfCore = [wallS](double cpuUs) { return 100.0 * cpuUs / (wallS * 1e6); };
    const long cycles = b.measuringRows - a.measuringRows;
    const long floorCycles = b.floorRows - a.floorRows;
    const double measuring = b.measuringUs - a.measuringUs, idle = b.idleUs - a.idleUs;
    const double floorCpu = b.floorUs - a.floorUs;
    double pingSum = 0, spawnSum = 0;
    for (size_t i = 0; i < pingCpu.size(); ++i) {
        pingSum += pingCpu[i];
        spawnSum += spawnCpu[i];
    }
    f.oursCycleUs = cycles > 0 ? (measuring - idle) / double(cycles) : 0.0;
    f.pingProcessUs = pingSum / double(std::max<size_t>(1, pingCpu.size()));
    f.floorCycleUs = floorCycles > 0 ? floorCpu / double(floorCycles) : 0.0;
    f.oursPercent = percentOfCore(measuring);
    f.pingIntervalPercent = percentOfCore(b.pingIntervalUs - a.pingIntervalUs);
    f.idleRatio = f.pingIntervalPercent > 0 ? f.oursPercent / f.pingIntervalPercent : 0.0;
    const double spawnMean = spawnSum / double(std::max<size_t>(1, spawnCpu.size()));

    std::printf("  -- windows %s: %.1f s, load average %s (1-min peak %.2f) --\n", name, wallS,
                f.load.c_str(), loadMax);
    std::printf("    program measuring: CPU %.1f ms = %.3f %% of a core, %ld rows logged\n",
                measuring / 1e3, f.oursPercent, cycles);
    std::printf("    program idle (same settings, not measuring): CPU %.1f ms = %.3f %%\n",
                idle / 1e3, percentOfCore(idle));
    std::printf("    ours per cycle (measuring - idle) / rows: %.1f us\n", f.oursCycleUs);
    std::printf("    ping -c 1 -W 1 127.0.0.1 process (wait4 rusage): mean %.1f us, %s; "
                "starting and reaping it cost the starter a further %.1f us; failed %d\n",
                f.pingProcessUs, Bench::Describe(Bench::SpreadOf(pingCpu), "us").c_str(), spawnMean,
                pingFailed);
    std::printf("    floor_cycle: %.1f us per cycle over %ld cycles\n", f.floorCycleUs,
                floorCycles);
    std::printf("    ratio ping -c 1 / ours: %.1fx (with the start and reaping: %.1fx) "
                "(target >= 15x)\n",
                f.oursCycleUs > 0 ? f.pingProcessUs / f.oursCycleUs : 0.0,
                f.oursCycleUs > 0 ? (f.pingProcessUs + spawnMean) / f.oursCycleUs : 0.0);
    std::printf("    ratio ours / floor: %.2fx (target <= 2x)\n",
                f.floorCycleUs > 0 ? f.oursCycleUs / f.floorCycleUs : 0.0);
    std::printf("    idle ratio: program measuring %.3f %% / ping -i 1 127.0.0.1 %.4f %% = %.1fx "
                "(target <= %s)\n",
                f.oursPercent, f.pingIntervalPercent, f.idleRatio,
                std::string(name) == "shown" ? "3x" : "2x");
    const double qtFloorPercent = percentOfCore(b.qtFloorUs - a.qtFloorUs);
    if (qtFloorPercent > 0)
        std::printf("    floor_qt_window (a bare Qt window, a 1 s timer doing nothing): %.4f %% of "
                    "a core = %.1fx ping -i 1; our idle copy = %.1fx it, our measuring copy = "
                    "%.1fx it\n",
                    qtFloorPercent,
                    f.pingIntervalPercent > 0 ? qtFloorPercent / f.pingIntervalPercent : 0.0,
                    percentOfCore(idle) / qtFloorPercent, f.oursPercent / qtFloorPercent);
    // What the floors alone reach against the same peers on this machine: floor_cycle is the
    // cycle's work in plain C, a bare Qt window the least a windowed Qt program idles at.
    if (qtFloorPercent > 0 && f.floorCycleUs > 0 && f.pingIntervalPercent > 0)
        std::printf("    the floors' own ratios: ping -c 1 / floor_cycle %.1fx; a bare Qt window "
                    "plus one floor cycle a second = %.1fx ping -i 1\n",
                    f.pingProcessUs / f.floorCycleUs,
                    (qtFloorPercent + 100.0 * f.floorCycleUs / 1e6) / f.pingIntervalPercent);
    if (a.xvfbUs >= 0 && b.xvfbUs >= 0)
        std::printf("    Xvfb meanwhile (drawing for both copies): %.3f %% of a core\n",
                    percentOfCore(b.xvfbUs - a.xvfbUs));
    else
        std::printf("    Xvfb's CPU clock could not be read\n");
    return f;
}

pid_t StartFloor(Processes& p, int seconds, const QString& temp, int phase) {
    p.floorRows = temp + QStringLiteral("/floor-%1.csv").arg(phase);
    const std::string floorProgram =
        (Bench::BenchFolder() + QStringLiteral("/floor_cycle")).toStdString();
    p.floor = Bench::SpawnBackground(
        {floorProgram, std::to_string(seconds + 30), p.floorRows.toStdString()},
        qPrintable(temp + QStringLiteral("/floor.log")));
    usleep(3500000); // its start-up (loading, first cycles) stays out of the figures
    return p.floor;
}

// The bare Qt window beside the two copies, shown or never shown like their windows.
void StartQtFloor(Processes& p, int seconds, const QString& temp, bool hidden) {
    const std::string program =
        (Bench::BenchFolder() + QStringLiteral("/floor_qt_window")).toStdString();
    std::vector<std::string> arguments{program, std::to_string(seconds + 30)};
    if (hidden)
        arguments.push_back("hidden");
    p.qtFloor =
        Bench::SpawnBackground(arguments, qPrintable(temp + QStringLiteral("/qt-floor.log")));
}

} // namespace

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_running_cost");
    const int seconds = std::max(10, Bench::EnvInt("BENCH_COST_SECONDS", 120));
    const bool hiddenPhase = Bench::EnvInt("BENCH_COST_HIDDEN", 1) != 0;
    std::printf("== 1. The whole cycle in the running program at 1 s under Xvfb, %d s per phase "
                "==\n",
                seconds);
    Bench::Desktop desktop;
    std::printf("  program measured: %s\n",
                qPrintable(QFileInfo(Bench::Desktop::ProgramToMeasure()).absoluteFilePath()));
    std::string whyNot;
    if (!desktop.Start(&whyNot)) {
        std::printf("bench_running_cost: skipped, %s\n", whyNot.c_str());
        return 0;
    }
    const QByteArray common = "[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n";
    Processes p;
    p.measuringFolder =
        desktop.MakeProgramFolder(QStringLiteral("measuring"), common + "PingOnStartup=1\r\n");
    const QString idleFolder =
        desktop.MakeProgramFolder(QStringLiteral("idle"), common + "PingOnStartup=0\r\n");
    if (p.measuringFolder.isEmpty() || idleFolder.isEmpty()) {
        std::printf("bench_running_cost: skipped, build the target echolotse first\n");
        return 0;
    }
    p.xvfb = desktop.Xvfb();
    p.measuring = desktop.StartProgram(p.measuringFolder);
    p.idle = desktop.StartProgram(idleFolder);
    if (!Bench::Desktop::WaitForWindow(p.measuring, 20) ||
        !Bench::Desktop::WaitForWindow(p.idle, 20)) {
        std::printf("bench_running_cost: the programs' windows did not come up (%s)\n",
                    qPrintable(desktop.Temp()));
        return 1;
    }
    // Warm-up: a few rows of the measuring copy before anything is counted.
    const double warmDeadline = Bench::MonotonicUs() + 30e6;
    while (Bench::LoggedMilliseconds(p.measuringFolder).size() < 5 &&
           Bench::MonotonicUs() < warmDeadline)
        usleep(100000);
    const pid_t pingInterval =
        Bench::SpawnBackground({"ping", "-i", "1", "127.0.0.1"}, "/dev/null");
    p.pingInterval = pingInterval;

    StartQtFloor(p, seconds, desktop.Temp(), false);
    StartFloor(p, seconds, desktop.Temp(), 1);
    const PhaseFigures shown = MeasurePhase("shown", p, seconds);
    Bench::StopChild(p.floor);
    Bench::StopChild(p.qtFloor);

    PhaseFigures hidden;
    if (hiddenPhase) {
        const bool hid = Bench::Desktop::HideByCloseBox(p.measuring, 15) &&
                         Bench::Desktop::HideByCloseBox(p.idle, 15);
        if (!hid || kill(p.measuring, 0) != 0 || kill(p.idle, 0) != 0) {
            std::printf("  the close box did not hide both windows; no hidden phase\n");
        } else {
            StartQtFloor(p, seconds, desktop.Temp(), true);
            StartFloor(p, seconds, desktop.Temp(), 2);
            hidden = MeasurePhase("hidden in the tray", p, seconds);
            Bench::StopChild(p.floor);
            Bench::StopChild(p.qtFloor);
        }
    }
    Bench::StopChild(pingInterval);
    const bool alive = kill(p.measuring, 0) == 0 && kill(p.idle, 0) == 0;
    std::printf(
        "  summary: shown %.1f us per cycle, ping/ours %.1fx, ours/floor %.2fx, idle "
        "%.1fx ping -i 1",
        shown.oursCycleUs, shown.oursCycleUs > 0 ? shown.pingProcessUs / shown.oursCycleUs : 0,
        shown.floorCycleUs > 0 ? shown.oursCycleUs / shown.floorCycleUs : 0, shown.idleRatio);
    if (hidden.oursCycleUs > 0)
        std::printf("; hidden %.1f us per cycle, ping/ours %.1fx, ours/floor %.2fx, idle %.1fx",
                    hidden.oursCycleUs, hidden.pingProcessUs / hidden.oursCycleUs,
                    hidden.floorCycleUs > 0 ? hidden.oursCycleUs / hidden.floorCycleUs : 0,
                    hidden.idleRatio);
    std::printf("\n  both copies %s to the end\n", alive ? "ran" : "did NOT run");
    return 0;
}
