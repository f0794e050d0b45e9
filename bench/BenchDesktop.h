// A desktop for benchmarks of the running program: Xvfb, openbox and trayer as the notification
// area, a session bus of the run, HOME and XDG folders in a temp folder; copies of the built
// program in folders of their own with their settings file; their windows found, hidden by the
// close box, and their log rows read. Everything started here is ended with the object.
// Header only: every bench/*.cpp is its own program.
#pragma once

#include "BenchSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>
#include <time.h>

namespace Bench {

// Polls a fixed command until it succeeds (exit status 0 and output holding expected), at most
// seconds.
inline bool WaitForOutput(const std::vector<std::string>& argv, const char* expected,
                          double seconds) {
    const double deadline = MonotonicUs() + seconds * 1e6;
    while (MonotonicUs() < deadline) {
        const ChildRun run = RunChild(argv, true);
        if (run.exitStatus == 0 && run.output.contains(expected))
            return true;
        usleep(50000);
    }
    return false;
}

// Total CPU time of a process, all its threads including those already ended, in
// microseconds (the kernel's nanosecond clock of the process); -1 when it is gone.
inline double ProcessClockUs(pid_t pid) {
    clockid_t clock;
    timespec t{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &t) != 0)
        return -1.0;
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// The 1, 5 and 15 minute load averages as /proc/loadavg gives them.
inline std::string LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return "?";
    const QList<QByteArray> parts = file.readAll().split(' ');
    return parts.size() >= 3 ? (parts[0] + ' ' + parts[1] + ' ' + parts[2]).toStdString() : "?";
}

inline double LoadAverage1() {
    return QByteArray::fromStdString(LoadAverage()).split(' ').first().toDouble();
}

// The folder of the built program and benchmarks: <build>/bench.
inline QString BenchFolder() {
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// Starts Xvfb on a display of its own and waits until it accepts clients; returns its pid and
// the display's number, or -1. Xvfb takes no lock file when told to report its display
// (-displayfd), so two runs at once could pick the same display and one would replace the
// other's socket: this process takes /tmp/.X<n>-lock itself (as Xvfb would, with its own pid,
// which other X servers respect) for a display without lock and socket, and gives it back with
// ReleaseDisplay. Path socket only: an abstract one would belong to one network namespace.
inline pid_t StartXvfbOnFreeDisplay(const QString& logPath, int* display) {
    const int first = 200 + int(getpid() % 500);
    for (int n = first; n < first + 40; ++n) {
        const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
        if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            continue;
        const int lockFd = open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
        if (lockFd < 0)
            continue;
        char owner[16];
        const int length = std::snprintf(owner, sizeof owner, "%10d\n", int(getpid()));
        const bool written = write(lockFd, owner, size_t(length)) == length;
        close(lockFd);
        int fds[2];
        if (!written || pipe2(fds, O_CLOEXEC) != 0) {
            unlink(lock.c_str());
            return -1;
        }
        const pid_t pid = SpawnBackground({"Xvfb", ":" + std::to_string(n), "-displayfd", "3",
                                           "-nolisten", "tcp", "-nolisten", "local", "-screen", "0",
                                           "1024x768x24", "-dpi", "96", "-noreset"},
                                          qPrintable(logPath), fds[1]);
        close(fds[1]);
        QByteArray number;
        char c;
        while (pid > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number.append(c);
        close(fds[0]);
        bool ok = false;
        *display = number.toInt(&ok);
        if (ok)
            return pid;
        StopChild(pid);
        unlink(lock.c_str());
    }
    return -1;
}

// Gives back the lock file of a display after its Xvfb has ended.
inline void ReleaseDisplay(int display) {
    if (display >= 0)
        unlink(("/tmp/.X" + std::to_string(display) + "-lock").c_str());
}

class Desktop {
public:
    Desktop() {
        for (const QString& path : {home_ + QStringLiteral("/.config"), runtime_})
            QDir().mkpath(path);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~Desktop() {
        for (auto it = programs_.rbegin(); it != programs_.rend(); ++it)
            StopChild(*it);
        StopChild(trayer_);
        StopChild(openbox_);
        bus_.reset();
        StopChild(xvfb_);
        ReleaseDisplay(display_);
    }
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    QString Temp() const { return temp_.path(); }
    pid_t Xvfb() const { return xvfb_; }

    // Xvfb, openbox and trayer; false (and why) when any is not up.
    bool Start(std::string* whyNot) {
        xvfb_ = StartXvfbOnFreeDisplay(log_, &display_);
        if (xvfb_ < 0) {
            *whyNot = "Xvfb did not start (" + log_.toStdString() + ")";
            return false;
        }
        setenv("DISPLAY", qPrintable(QStringLiteral(":%1").arg(display_)), 1);
        setenv("HOME", qPrintable(home_), 1);
        setenv("XDG_CONFIG_HOME", qPrintable(home_ + QStringLiteral("/.config")), 1);
        setenv("XDG_RUNTIME_DIR", qPrintable(runtime_), 1);
        unsetenv("QT_QPA_PLATFORM");
        bus_ = std::make_unique<SessionBus>(runtime_, qPrintable(log_));
        openbox_ = SpawnBackground({"openbox", "--sm-disable"}, qPrintable(log_));
        if (!WaitForOutput({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, "window id", 15)) {
            *whyNot = "openbox did not come up";
            return false;
        }
        // trayer now and then never maps its window on a loaded machine: started again then.
        for (int attempt = 1; attempt <= 3; ++attempt) {
            trayer_ = SpawnBackground({"trayer", "--edge", "bottom", "--align", "right",
                                       "--SetDockType", "true", "--widthtype", "request",
                                       "--height", "32", "--transparent", "false"},
                                      qPrintable(log_));
            if (WaitForOutput(
                    {"xdotool", "search", "--onlyvisible", "--pid", std::to_string(trayer_)}, "\n",
                    20))
                break;
            StopChild(trayer_);
            trayer_ = -1;
        }
        if (trayer_ < 0) {
            *whyNot = "trayer did not come up (" + log_.toStdString() + ")";
            return false;
        }
        if (!bus_->Up()) {
            *whyNot = "no session bus (dbus-daemon missing?)";
            return false;
        }
        return true;
    }

    // The program under measurement: $BENCH_PROGRAM (another build, for a before/after in one
    // bench build) or the built one beside the benchmarks.
    static QString ProgramToMeasure() {
        const QString chosen = qEnvironmentVariable("BENCH_PROGRAM");
        return chosen.isEmpty() ? BenchFolder() + QStringLiteral("/../app/echolotse") : chosen;
    }

    // A copy of the program to measure in <temp>/<name>/ with the given settings file; returns
    // its folder with a trailing "/" or an empty string when the program is not built.
    QString MakeProgramFolder(const QString& name, const QByteArray& settings) {
        const QString folder = temp_.path() + QLatin1Char('/') + name + QLatin1Char('/');
        QDir().mkpath(folder);
        if (!QFile::copy(ProgramToMeasure(), folder + QStringLiteral("echolotse")))
            return {};
        QFile ini(folder + QStringLiteral("Echolotse.ini"));
        if (!ini.open(QIODevice::WriteOnly) || ini.write(settings) != settings.size())
            return {};
        return folder;
    }

    // Starts the copy in folder; it is ended with the desktop.
    pid_t StartProgram(const QString& folder, const std::vector<std::string>& arguments = {}) {
        std::vector<std::string> argv = {(folder + QStringLiteral("echolotse")).toStdString()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const pid_t pid = SpawnBackground(argv, qPrintable(folder + QStringLiteral("output.log")));
        if (pid > 0)
            programs_.push_back(pid);
        return pid;
    }

    // The viewable main window of a program's process, or "" while there is none. The tray
    // icon's window carries the program's name as well: the main window is the big one.
    static std::string MainWindow(pid_t pid) {
        const ChildRun run = RunChild({"xdotool", "search", "--onlyvisible", "--pid",
                                       std::to_string(pid), "--name", "^Echolotse$"},
                                      true);
        if (run.exitStatus != 0)
            return {};
        for (const QByteArray& id : run.output.trimmed().split('\n')) {
            const ChildRun geometry =
                RunChild({"xdotool", "getwindowgeometry", id.toStdString()}, true);
            const qsizetype at = geometry.output.indexOf("Geometry: ");
            if (at >= 0 && geometry.output.mid(at + 10).split('x').first().toInt() > 200)
                return id.toStdString();
        }
        return {};
    }

    static bool WaitForWindow(pid_t pid, double seconds) {
        const double deadline = MonotonicUs() + seconds * 1e6;
        while (MonotonicUs() < deadline) {
            if (!MainWindow(pid).empty())
                return true;
            usleep(50000);
        }
        return false;
    }

    // What the user's close box does (openbox's Alt+F4 on the active window): the program
    // hides its window into the tray. True once the window is no longer viewable.
    static bool HideByCloseBox(pid_t pid, double seconds) {
        const double deadline = MonotonicUs() + seconds * 1e6;
        while (MonotonicUs() < deadline) {
            const std::string window = MainWindow(pid);
            if (window.empty())
                return true;
            RunChild({"xdotool", "windowactivate", "--sync", window}, false);
            RunChild({"xdotool", "key", "--clearmodifiers", "alt+F4"}, false);
            usleep(300000);
        }
        return MainWindow(pid).empty();
    }

private:
    QTemporaryDir temp_;
    const QString home_ = temp_.path() + QStringLiteral("/home");
    const QString runtime_ = temp_.path() + QStringLiteral("/run");
    const QString log_ = temp_.path() + QStringLiteral("/desktop.log");
    pid_t xvfb_ = -1;
    int display_ = -1;
    pid_t openbox_ = -1;
    pid_t trayer_ = -1;
    std::unique_ptr<SessionBus> bus_;
    std::vector<pid_t> programs_;
};

// The round trips (last field, ms) of every row in the program's log files of folder, in the
// order of the files' names and rows; the header line is skipped.
inline std::vector<int> LoggedMilliseconds(const QString& folder) {
    std::vector<int> values;
    const QStringList logs =
        QDir(folder).entryList({QStringLiteral("*.CSV")}, QDir::Files, QDir::Name);
    for (const QString& name : logs) {
        QFile file(folder + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (!line.isEmpty())
                values.push_back(line.split(',').last().toInt());
        }
    }
    return values;
}

inline long CountLines(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? long(file.readAll().count('\n')) : 0;
}

} // namespace Bench
