// Idle weight: the whole program measuring 127.0.0.1 every second for 60 s on an Xvfb desktop
// (openbox, trayer as the notification area) in a private network namespace: resident memory
// at 5 s and at the end, and CPU time as a share of one core. Next to it, in the same run,
// iputils `ping -i 1 127.0.0.1` doing the same measuring.
#include "BenchDesktop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Polls a fixed command until it succeeds (exit status 0 and output holding expected), at most
// seconds.
bool WaitForCommand(const std::vector<std::string>& argv, const char* expected, double seconds) {
    const double deadline = Bench::MonotonicUs() + seconds * 1e6;
    while (Bench::MonotonicUs() < deadline) {
        // Each poll starts a fresh child process and waits for it, so a poll takes at least that
        // child's run time on top of the 50 ms pause. False comes back only once the deadline
        // passes; with seconds = 15 the deadline is 15,000,000 µs past the first clock read.
        const Bench::ChildRun run = Bench::RunChild(argv, true);
        // Both the exit status and the text must match. For the tray check the expected text is a
        // newline, so any line of output counts as success.
        if (run.exitStatus == 0 && run.output.contains(expected))
            return true;
        usleep(50000);
    }
    return false;
}

// One reading of a process, taken by Observe. atS is seconds since the shared start clock, cpuUs
// is the CPU clock from ThreadsCpuUs, and rssKb is the VmRSS figure. main treats a negative rssKb
// in the last sample as the program having ended.
struct Sample {
    double atS;
    double cpuUs;
    long rssKb;
};

Sample Observe(pid_t pid, double startUs) {
    return {(Bench::MonotonicUs() - startUs) / 1e6, Bench::ThreadsCpuUs(pid),
            Bench::StatusKb(QString::number(pid), "VmRSS")};
}

// Needs at least one sample, because samples.back() is read unconditionally. It returns the steady
// share from the first sample at or after 5 s up to the last sample, or -1 when no sample reaches
// 5 s. main's floor of 6 seconds keeps that from happening.
double Report(const char* name, const std::vector<Sample>& samples, pid_t pid, double totalS) {
    // Per second, from 5 s on: the share of one core.
    std::vector<double> perSecond;
    for (size_t i = 1; i < samples.size(); ++i) {
        // Only pairs whose later sample is past 5 s count, and pairs where the CPU clock went
        // backwards are dropped. Example: 1,000,000 to 1,002,000 µs over 1.0 s gives 100 × 2,000 /
        // 1,000,000 = 0.2 %.
        if (samples[i].atS > 5.0 && samples[i].cpuUs >= samples[i - 1].cpuUs)
            perSecond.push_back(100.0 * (samples[i].cpuUs - samples[i - 1].cpuUs) /
                                ((samples[i].atS - samples[i - 1].atS) * 1e6));
    }
    // Samples are in time order, so the first one at or after 5 s marks where the start-up is left
    // behind.
    const Sample* at5 = nullptr;
    for (const Sample& s : samples) {
        if (!at5 && s.atS >= 5.0)
            at5 = &s;
    }
    const Sample& last = samples.back();
    // Example: at5 at 5.0 s with 1,000,000 µs and the last sample at 60.0 s with 1,110,000 µs give
    // 100 × 110,000 / 55,000,000 = 0.2 %.
    const double steady =
        at5 ? 100.0 * (last.cpuUs - at5->cpuUs) / ((last.atS - at5->atS) * 1e6) : -1.0;
    std::printf("  %s\n", name);
    std::printf("    RSS at %.0f s %ld kB, at %.0f s %ld kB: growth %+ld kB\n", at5 ? at5->atS : 0,
                at5 ? at5->rssKb : -1, last.atS, last.rssKb, at5 ? last.rssKb - at5->rssKb : 0);
    std::printf("    CPU from 5 s to the end: %.3f %% of one core; per second %s\n", steady,
                Bench::Describe(Bench::SpreadOf(perSecond), "%", 3).c_str());
    // Unlike steady, this figure counts everything since the process began, start-up included,
    // against the whole measured time.
    std::printf("    CPU since its start: %.2f s in %.0f s = %.3f %% (from /proc/%d/stat)\n",
                Bench::ProcessCpuSeconds(pid), totalS,
                100.0 * Bench::ProcessCpuSeconds(pid) / totalS, int(pid));
    return steady;
}

} // namespace

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_idle");
    // With at least 6 one-second samples, some sample lands at or after 5 s, which Report's
    // figures rely on.
    const int seconds = std::max(6, Bench::EnvInt("BENCH_IDLE_SECONDS", 60));
    // Every file of the run lives under this folder, which is removed when main returns, on the
    // early returns as well.
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/Echolotse");
    const QString home = temp.path() + QStringLiteral("/home");
    const QString runtime = temp.path() + QStringLiteral("/run");
    for (const QString& path : {folder, home + QStringLiteral("/.config"), runtime})
        QDir().mkpath(path);
    // XDG_RUNTIME_DIR must be owned by the user and closed to others, so the folder is set to
    // owner-only access.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The built program is found relative to this benchmark's own executable, in ../app beside its
    // folder. The copy goes into folder, which also gets the ini and is later scanned for *.CSV
    // logs.
    const QString built =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
        QStringLiteral("/../app/echolotse");
    const QString program = folder + QStringLiteral("/echolotse");
    // If the program is not built, the run is skipped with exit status 0 rather than failing.
    if (!QFile::copy(built, program)) {
        std::printf("bench_idle: skipped, %s is missing (build the target echolotse)\n",
                    qPrintable(QFileInfo(built).absoluteFilePath()));
        return 0;
    }
    QFile ini(folder + QStringLiteral("/Echolotse.ini"));
    if (!ini.open(QIODevice::WriteOnly))
        return 1;
    ini.write("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\n");
    ini.close();

    std::printf("== 5. Idle weight: measuring 127.0.0.1 every second for %d s under Xvfb ==\n",
                seconds);
    const double desktopUs = Bench::MonotonicUs();
    int display = -1;
    const QString log = temp.path() + QStringLiteral("/desktop.log");
    // A negative pid means Xvfb did not come up; display is only used after this check.
    const pid_t xvfb = Bench::StartXvfbOnFreeDisplay(log, &display);
    if (xvfb < 0) {
        std::printf("bench_idle: skipped, Xvfb did not start (%s)\n", qPrintable(log));
        return 0;
    }
    // These must be set before any child is spawned so every child inherits them. QT_QPA_PLATFORM
    // is removed so the program uses the X display instead of an inherited platform choice such as
    // offscreen.
    setenv("DISPLAY", qPrintable(QStringLiteral(":%1").arg(display)), 1);
    setenv("HOME", qPrintable(home), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home + QStringLiteral("/.config")), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);
    unsetenv("QT_QPA_PLATFORM");
    const Bench::SessionBus bus(runtime, qPrintable(log));
    std::printf("  session bus of this run %s\n",
                bus.Up() ? "up" : "NOT up (dbus-daemon missing?)");
    const pid_t openbox = Bench::SpawnBackground({"openbox", "--sm-disable"}, qPrintable(log));
    // The window manager counts as up once the root window carries _NET_SUPPORTING_WM_CHECK, which
    // xprop then prints as a window id.
    const bool wmUp =
        WaitForCommand({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "window id", 15);
    const pid_t trayer = Bench::SpawnBackground({"trayer", "--edge", "bottom", "--align", "right",
                                                 "--SetDockType", "true", "--widthtype", "request",
                                                 "--height", "32", "--transparent", "false"},
                                                qPrintable(log));
    const bool trayUp = WaitForCommand(
        {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(trayer)}, "\n", 15);
    std::printf("  desktop on :%d up in %.1f s (window manager %s, notification area %s)\n",
                display, (Bench::MonotonicUs() - desktopUs) / 1e6, wmUp ? "up" : "NOT up",
                trayUp ? "up" : "NOT up");
    // A failed desktop only prints the last 1,500 bytes of the log; the measurement still goes
    // ahead.
    if (!wmUp || !trayUp) {
        QFile desktopLog(log);
        if (desktopLog.open(QIODevice::ReadOnly))
            std::printf("  desktop log:\n%s\n", desktopLog.readAll().right(1500).constData());
    }

    // One clock start is shared by the spawn-to-window figure and every sample's atS. The sampling
    // schedule is anchored to it as well.
    const double startUs = Bench::MonotonicUs();
    const pid_t ours =
        Bench::SpawnBackground({program.toStdString()}, qPrintable(temp.path() + "/program.log"));
    const pid_t peer = Bench::SpawnBackground({"ping", "-i", "1", "127.0.0.1"}, "/dev/null");
    // A cross-check of the start-up figure with the real program on a real X display: from its
    // spawn to its main window viewable, polled every 10 ms (each poll is a short process).
    double shownMs = -1.0;
    const std::vector<std::string> findWindow = {
        "xdotool", "search",     "--onlyvisible", "--pid", std::to_string(ours),
        "--name",  "^Echolotse$"};
    // Gives up 10 s after the spawn, leaving shownMs at -1, which is then printed as -1 ms.
    while (shownMs < 0 && Bench::MonotonicUs() - startUs < 10e6) {
        const Bench::ChildRun run = Bench::RunChild(findWindow, true);
        if (run.exitStatus == 0 && !run.output.trimmed().isEmpty())
            shownMs = (Bench::MonotonicUs() - startUs) / 1000.0;
        else
            usleep(10000);
    }
    std::printf("  real program: spawn to main window viewable on the display %.0f ms "
                "(polled every 10 ms, one start, measuring already on)\n",
                shownMs);
    std::vector<Sample> oursSamples, peerSamples;
    const double xvfbCpu0 = Bench::ProcessCpuSeconds(xvfb);
    // Wake times are absolute (start + s seconds), so the cost of each reading does not add up
    // into drift. If the window wait already took 2.3 s, the samples for s = 1 and 2 are taken at
    // once.
    for (int s = 1; s <= seconds; ++s) {
        const double wakeUs = startUs + s * 1e6;
        const double now = Bench::MonotonicUs();
        if (wakeUs > now)
            usleep(useconds_t(wakeUs - now));
        oursSamples.push_back(Observe(ours, startUs));
        peerSamples.push_back(Observe(peer, startUs));
    }
    const double totalS = (Bench::MonotonicUs() - startUs) / 1e6;
    const bool alive = kill(ours, 0) == 0;
    const double xvfbCpuS = Bench::ProcessCpuSeconds(xvfb) - xvfbCpu0;

    // Either test sends the run to the early-end message, and then no figures are reported.
    if (!alive || oursSamples.back().rssKb < 0) {
        std::printf("  the program ended early; see %s\n", qPrintable(temp.path()));
    } else {
        const double oursCpu = Report("program (echolotse)", oursSamples, ours, totalS);
        const double peerCpu = Report("peer: ping -i 1 127.0.0.1", peerSamples, peer, totalS);
        const Sample &o = oursSamples.back(), p = peerSamples.back();
        std::printf("  ratio program/ping: RSS at the end %.1fx, CPU from 5 s on %.1fx\n",
                    double(o.rssKb) / p.rssKb, peerCpu > 0 ? oursCpu / peerCpu : 0.0);
        std::printf("  Xvfb's CPU meanwhile (drawing for every client): %.3f %% of one core\n",
                    100.0 * xvfbCpuS / totalS);
    }
    const QStringList logs =
        QDir(folder).entryList({QStringLiteral("*.CSV")}, QDir::Files, QDir::Name);
    long rows = 0;
    // Each file's newlines minus one header line. A header plus 60 rows, each ended by CRLF, has
    // 61 newlines, giving 60.
    for (const QString& name : logs) {
        QFile file(folder + QLatin1Char('/') + name);
        if (file.open(QIODevice::ReadOnly))
            rows += long(file.readAll().count('\n')) - 1;
    }
    std::printf("  rows logged by the program: %ld (one a second expected)\n", rows);
    // The measured processes stop before the desktop pieces, and Xvfb stops last before its
    // display is released.
    for (pid_t pid : {peer, ours, trayer, openbox, xvfb})
        Bench::StopChild(pid);
    Bench::ReleaseDisplay(display);
    return 0;
}
