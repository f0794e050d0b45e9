// Start-up time: from just before the process is spawned to the main window shown and first
// painted, on the offscreen platform, in a fresh temp program folder. The program's start is
// that of harness_startup (main()'s code plus a watcher); next to it, alternating, the same
// harness showing a bare QWidget: what Qt alone needs to put a window up.
#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

struct StartTimes {
    bool ok = false;
    double shownMs = 0.0;
    double paintedMs = 0.0;
    double cpuMs = 0.0; // the whole process, start to exit
};

StartTimes StartOnce(const QString& program, bool bareWindow) {
    std::vector<std::string> argv = {program.toStdString()};
    if (bareWindow)
        argv.push_back("--bare-window");
    const double spawnedUs = Bench::MonotonicUs();
    const Bench::ChildRun run = Bench::RunChild(argv, true);
    StartTimes times;
    const QList<QByteArray> words = run.output.trimmed().split(' ');
    if (run.exitStatus == 0 && words.size() == 4 && words[0] == "shown") {
        times.ok = true;
        times.shownMs = (words[1].toDouble() - spawnedUs) / 1000.0;
        times.paintedMs = (words[3].toDouble() - spawnedUs) / 1000.0;
        times.cpuMs = run.childCpuUs / 1000.0;
    }
    return times;
}

} // namespace

int main() {
    const int starts = Bench::EnvInt("BENCH_STARTS", 10);
    const QString harness =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
        QStringLiteral("/harness_startup");
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/Echolotse");
    const QString home = temp.path() + QStringLiteral("/home");
    const QString runtime = temp.path() + QStringLiteral("/run");
    QDir().mkpath(folder);
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString program = folder + QStringLiteral("/echolotse");
    if (!QFile::copy(harness, program)) {
        std::printf("bench_startup: skipped, %s is missing (build harness_startup)\n",
                    qPrintable(harness));
        return 0;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", qPrintable(home), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home + QStringLiteral("/.config")), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(runtime), 1);
    const Bench::SessionBus bus(runtime, qPrintable(temp.path() + QStringLiteral("/bus.log")));
    if (!bus.Up())
        std::printf("bench_startup: no session bus of its own (dbus-daemon missing?)\n");

    // One start of each first: the settings file is made, the disk cache holds the libraries.
    StartOnce(program, false);
    StartOnce(program, true);
    std::vector<double> shown, painted, cpu, bareShown, barePainted, bareCpu;
    int failed = 0;
    for (int i = 0; i < starts; ++i) {
        const StartTimes ours = StartOnce(program, false);
        const StartTimes bare = StartOnce(program, true);
        if (!ours.ok || !bare.ok) {
            ++failed;
            continue;
        }
        shown.push_back(ours.shownMs);
        painted.push_back(ours.paintedMs);
        cpu.push_back(ours.cpuMs);
        bareShown.push_back(bare.shownMs);
        barePainted.push_back(bare.paintedMs);
        bareCpu.push_back(bare.cpuMs);
    }

    const Bench::Spread s = Bench::SpreadOf(shown), p = Bench::SpreadOf(painted);
    const Bench::Spread bs = Bench::SpreadOf(bareShown), bp = Bench::SpreadOf(barePainted);
    std::printf("== 4. Start-up to the main window, offscreen platform, %d starts each ==\n",
                starts);
    std::printf("  program: window shown    %s  (target: under 300 ms)\n",
                Bench::Describe(s, "ms").c_str());
    std::printf("           first paint done %s\n", Bench::Describe(p, "ms").c_str());
    std::printf("           CPU, start to exit %s\n",
                Bench::Describe(Bench::SpreadOf(cpu), "ms").c_str());
    std::printf("  bare QWidget: shown      %s\n", Bench::Describe(bs, "ms").c_str());
    std::printf("           first paint done %s\n", Bench::Describe(bp, "ms").c_str());
    std::printf("           CPU, start to exit %s\n",
                Bench::Describe(Bench::SpreadOf(bareCpu), "ms").c_str());
    std::printf("  ratio program/bare QWidget (medians): shown %.2fx, painted %.2fx; "
                "failed starts %d\n",
                s.median / bs.median, p.median / bp.median, failed);
    return 0;
}
