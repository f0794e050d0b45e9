// Shared pieces of the benchmarks: statistics over repeated runs, clocks, child processes with
// their CPU time, resident memory, a private network namespace and the day chart with its log
// in a temp folder. Header only, because every bench/*.cpp is built as its own program.
#pragma once

#include "common/Clock.h"
#include "monitor/MonitorState.h"
#include "results/DayChart.h"
#include "results/PingLog.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Bench {

// Median, smallest and largest of a series of measurements.
struct Spread {
    double median = 0.0;
    double min = 0.0;
    double max = 0.0;
    int count = 0;
};

inline Spread SpreadOf(std::vector<double> values) {
    Spread s;
    s.count = int(values.size());
    if (values.empty())
        return s;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
    s.min = values.front();
    s.max = values.back();
    return s;
}

// "median 12.3 (min 10.1, max 40.2) us"
inline std::string Describe(const Spread& s, const char* unit, int decimals = 1) {
    char text[160];
    std::snprintf(text, sizeof text, "median %.*f (min %.*f, max %.*f) %s, n=%d", decimals,
                  s.median, decimals, s.min, decimals, s.max, unit, s.count);
    return text;
}

inline double MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// CPU time of this process (all threads), user and system, in microseconds.
inline double ProcessCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

inline double RusageCpuUs(const rusage& usage) {
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e6 +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

// One finished child process: exit status, its own CPU time, the wall time from just before
// the spawn to its reaping, and what it wrote to stdout when that was captured.
struct ChildRun {
    int exitStatus = -1;
    double childCpuUs = 0.0;
    double parentCpuUs = 0.0; // what spawning and reaping cost this process
    double wallUs = 0.0;
    QByteArray output;
};

// Runs a fixed command (no user text) and waits for it. stdout goes to /dev/null unless
// captureOutput; stderr always goes to /dev/null.
inline ChildRun RunChild(const std::vector<std::string>& argv, bool captureOutput) {
    ChildRun run;
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOutput && pipe2(pipeFds, O_CLOEXEC) == 0) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    const double cpu0 = ProcessCpuUs();
    const double wall0 = MonotonicUs();
    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (spawnError == 0) {
        if (pipeFds[0] >= 0) {
            char buffer[4096];
            ssize_t got;
            while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0 ||
                   (got < 0 && errno == EINTR)) {
                if (got > 0)
                    run.output.append(buffer, got);
            }
        }
        int status = 0;
        rusage usage{};
        while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
        }
        run.wallUs = MonotonicUs() - wall0;
        run.parentCpuUs = ProcessCpuUs() - cpu0;
        run.childCpuUs = RusageCpuUs(usage);
        run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (pipeFds[0] >= 0)
        close(pipeFds[0]);
    return run;
}

// Starts a fixed command (no user text) without waiting; stdout and stderr go to logPath.
// extraFd, when not -1, is handed to the child as its descriptor 3. Returns the pid or -1.
inline pid_t SpawnBackground(const std::vector<std::string>& argv, const char* logPath,
                             int extraFd = -1) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath,
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (extraFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// Ends a child this process started: SIGTERM, then SIGKILL after two seconds; reaps it.
inline void StopChild(pid_t pid) {
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        usleep(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// CPU time of all threads of a process so far, in microseconds, from the scheduler's
// nanosecond counters (/proc/<pid>/task/*/schedstat); -1 when the process is gone. Threads
// that already ended are not counted: use ProcessCpuSeconds for totals.
inline double ThreadsCpuUs(pid_t pid) {
    const QString taskFolder = QStringLiteral("/proc/%1/task").arg(pid);
    const QStringList tasks = QDir(taskFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (tasks.isEmpty())
        return -1.0;
    double sumNs = 0.0;
    for (const QString& task : tasks) {
        QFile file(taskFolder + QLatin1Char('/') + task + QStringLiteral("/schedstat"));
        if (file.open(QIODevice::ReadOnly))
            sumNs += file.readAll().split(' ').first().toDouble();
    }
    return sumNs / 1000.0;
}

// A value from /proc/<pid>/status in kB (e.g. "VmRSS"), or -1.
inline long StatusKb(const QString& pid, const char* key) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

inline long SelfRssKb() {
    return StatusKb(QStringLiteral("self"), "VmRSS");
}

// User plus system CPU time of a process from /proc/<pid>/stat, in seconds, or -1.
inline double ProcessCpuSeconds(pid_t pid) {
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1.0;
    const QByteArray text = file.readAll();
    // The command name may hold blanks and parentheses: fields start after the last ')'.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1.0;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks; // utime, stime
}

// Moves this process (its only thread so far) into a fresh network namespace and brings "lo"
// up: only loopback exists there and nothing leaves the machine. Needs root.
inline bool EnterPrivateNetwork(std::string* whyNot) {
    if (unshare(CLONE_NEWNET) != 0) {
        *whyNot = std::string("unshare(CLONE_NEWNET): ") + std::strerror(errno);
        return false;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool ok = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (ok) {
        request.ifr_flags |= IFF_UP;
        ok = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (!ok)
        *whyNot = std::string("bringing lo up: ") + std::strerror(errno);
    if (fd >= 0)
        close(fd);
    return ok;
}

// Writes one value under /proc/sys of this process's network namespace.
inline bool WriteSysctl(const char* relativePath, const char* value) {
    const std::string path = std::string("/proc/sys/") + relativePath;
    const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t length = ssize_t(std::strlen(value));
    const bool ok = write(fd, value, size_t(length)) == length;
    close(fd);
    return ok;
}

// The namespace every network benchmark runs in; exits with a clear message without one,
// since the echo figures are only meaningful on a loopback nobody else uses.
inline void EnterPrivateNetworkOrExit(const char* benchName) {
    std::string whyNot;
    if (!EnterPrivateNetwork(&whyNot)) {
        std::printf("%s: skipped, no private network namespace (run as root): %s\n", benchName,
                    whyNot.c_str());
        std::exit(0);
    }
    // Unprivileged datagram ICMP sockets, as an ordinary user's program gets them.
    WriteSysctl("net/ipv4/ping_group_range", "0 2147483647");
}

// One host measured every second: its day chart drawn on offscreen surfaces with the axes in
// place, and its day's log in a temp program folder.
struct ChartInTempFolder {
    ChartInTempFolder(const QString& host, const Clock& clock)
        : log(state, clock, [this] { return appFolder; }),
          chart(surfaces.labelFrame, surfaces.canvas, log) {
        state.HostName = host;
        state.IntervalSeconds = 1;
        chart.DrawChartAxes();
    }
    QString LogPath(const QDate& day) const {
        return appFolder + PingLog::FileName(state.HostName, day);
    }

    QTemporaryDir folder;
    const QString appFolder = folder.path() + QLatin1Char('/');
    MonitorState state;
    DayChartSurfaces surfaces;
    PingLog log;
    DayChart chart;
};

// The desktop's session bus for the program under measurement: a dbus-daemon of this run at
// <folder>/bus, its address in DBUS_SESSION_BUS_ADDRESS for every child started afterwards
// (without one, libdbus launches a bus of its own and writes into $HOME). Ended with the object.
class SessionBus {
public:
    explicit SessionBus(const QString& folder, const char* logPath) {
        const std::string socket = (folder + QStringLiteral("/bus")).toStdString();
        pid_ = SpawnBackground({"dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=unix:path=" + socket},
                               logPath);
        for (int i = 0; pid_ > 0 && i < 500 && !QFile::exists(QString::fromStdString(socket)); ++i)
            usleep(10000);
        up_ = pid_ > 0 && QFile::exists(QString::fromStdString(socket));
        if (up_)
            setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + socket).c_str(), 1);
    }
    ~SessionBus() {
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        StopChild(pid_);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    bool Up() const { return up_; }

private:
    pid_t pid_ = -1;
    bool up_ = false;
};

inline int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

} // namespace Bench
