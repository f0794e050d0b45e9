// The window's event loop while the network is sick: the worst lateness of a 10 ms timer on the
// window's thread of the whole program (offscreen, the real probe, its log in a temp folder),
// (a) with a name server that never answers, (b) with every echo ignored at a 1 s interval and
// (c) healthy. In the same run: the floor (the same timer in a bare event loop on this machine
// at this load) and the measurement as it used to run, on the window's thread (lookup and echo
// called from a 1 s timer there).
#include "BenchSupport.h"

#include "probe/GenericWinsockModule.h"
#include "results/PingLog.h"
#include "ui/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/mount.h>

#include <algorithm>

namespace {

constexpr int kProbeMs = 10;

struct Stall {
    double worstMs = 0;
    double p99Ms = 0;
    // The same less the time the thread stood ready but had no CPU (the machine's load): what
    // the window's thread itself spent working or blocked.
    double worstOwnMs = 0;
    // The longest stretch of CPU time the thread spent between two firings: its own work.
    double worstCpuMs = 0;
    int firings = 0;
    int over20Ms = 0; // firings more than 20 ms late
};

double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// How long this thread has stood ready to run without a CPU, ns (the kernel's schedstat).
qint64 RunQueueWaitNs() {
    QFile file(QStringLiteral("/proc/thread-self/schedstat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = file.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// Runs this thread's event loop for `seconds` with a 10 ms timer and measures how late each of
// its firings comes after the one before.
Stall MeasureStall(int seconds) {
    std::vector<double> lateness;
    double worstOwnMs = 0;
    double worstCpuMs = 0;
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(kProbeMs);
    qint64 last = 0;
    qint64 lastWait = RunQueueWaitNs();
    double lastCpu = ThreadCpuMs();
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const qint64 wait = RunQueueWaitNs();
        const double late = std::max(0.0, (now - last) / 1e6 - kProbeMs);
        lateness.push_back(late);
        worstOwnMs = std::max(worstOwnMs, late - (wait - lastWait) / 1e6);
        const double cpu = ThreadCpuMs();
        worstCpuMs = std::max(worstCpuMs, cpu - lastCpu);
        lastCpu = cpu;
        last = now;
        lastWait = wait;
    });
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    clock.start();
    timer.start();
    loop.exec();
    Stall stall;
    stall.firings = int(lateness.size());
    stall.worstOwnMs = worstOwnMs;
    stall.worstCpuMs = worstCpuMs;
    stall.over20Ms =
        int(std::count_if(lateness.begin(), lateness.end(), [](double late) { return late > 20; }));
    if (!lateness.empty()) {
        std::sort(lateness.begin(), lateness.end());
        stall.worstMs = lateness.back();
        stall.p99Ms = lateness[std::min(lateness.size() - 1, size_t(lateness.size() * 0.99))];
    }
    return stall;
}

// A private mount namespace whose /etc/resolv.conf names 127.0.0.1 only.
bool ResolveThroughLoopback(std::string* whyNot) {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr)) {
        *whyNot = std::string("private mounts: ") + std::strerror(errno);
        return false;
    }
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/resolv.conf");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("nameserver 127.0.0.1\n") < 0) {
        *whyNot = "cannot write a resolver file";
        return false;
    }
    file.close();
    if (mount(QFile::encodeName(path).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) !=
        0) {
        *whyNot = std::string("bind mount on /etc/resolv.conf: ") + std::strerror(errno);
        return false;
    }
    return true;
}

// A name server on 127.0.0.1:53 that never answers: the queries stay unread in its socket.
int SilentNameServer() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return -1;
    return fd;
}

// The queries that arrived since the last call.
int TakeQueries(int fd) {
    int count = 0;
    char buffer[2048];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) >= 0)
        ++count;
    return count;
}

struct ProgramRun {
    Stall stall;
    int rows = 0;
    double endMs = 0; // how long the program's end took
};

// The whole program measuring `host` every second for `seconds`, then ended.
ProgramRun RunProgram(const QString& host, int seconds) {
    QTemporaryDir dir;
    QFile settings(dir.path() + QStringLiteral("/Echolotse.ini"));
    settings.open(QIODevice::WriteOnly);
    settings.write("[Options]\r\nServer=" + host.toUtf8() +
                   "\r\nInterval=0\r\nPingOnStartup=1\r\n");
    settings.close();
    ApplicationSetup setup;
    setup.appFolder = dir.path() + QLatin1Char('/');
    auto program = std::make_unique<Application>(setup);
    program->Form_Load();
    // The window's first show and paint belong to the start-up (bench_startup), not to the run.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    ProgramRun run;
    run.stall = MeasureStall(seconds);
    QFile log(setup.appFolder + PingLog::FileName(host, QDate::currentDate()));
    if (log.open(QIODevice::ReadOnly))
        run.rows = std::max(0, int(log.readAll().count('\n')) - 1);
    QElapsedTimer end;
    end.start();
    program.reset();
    run.endMs = end.nsecsElapsed() / 1e6;
    return run;
}

// The measurement as it used to run: lookup and echo called on this thread once a second.
Stall RunBlocking(const QString& host, int seconds) {
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho icmp;
    GenericWinsockModule winsock(lookup, icmp);
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const QString address = winsock.ResolveHost(host);
        EchoReply reply;
        if (!address.isEmpty())
            winsock.SendEcho(address, QString(64, QLatin1Char('Q')), reply);
    });
    tick.start();
    return MeasureStall(seconds);
}

std::string Describe(const Stall& s) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "worst %8.1f ms, 99th pct %5.1f ms, less run-queue wait %8.1f ms, CPU "
                  "stretch %5.1f ms, %4d of %5d firings > 20 ms",
                  s.worstMs, s.p99Ms, s.worstOwnMs, s.worstCpuMs, s.over20Ms, s.firings);
    return text;
}

std::string LoadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    file.open(QIODevice::ReadOnly);
    return file.readAll().split(' ').mid(0, 3).join(' ').toStdString();
}

} // namespace

int main(int argc, char* argv[]) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as soon as it is known
    Bench::EnterPrivateNetworkOrExit("bench_stall");
    std::string whyNot;
    if (!ResolveThroughLoopback(&whyNot)) {
        std::printf("bench_stall: skipped, %s\n", whyNot.c_str());
        return 0;
    }
    const int server = SilentNameServer();
    if (server < 0) {
        std::printf("bench_stall: skipped, no socket on 127.0.0.1:53: %s\n", std::strerror(errno));
        return 0;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int seconds = Bench::EnvInt("BENCH_STALL_SECONDS", 60);
    const int beforeSeconds = Bench::EnvInt("BENCH_STALL_BEFORE_SECONDS", 20);
    const QString silentHost = QStringLiteral("host.echolotse-bench.example");
    const QString loopback = QStringLiteral("127.0.0.1");

    std::printf("== 7. The window's event loop while the network is sick: lateness of a 10 ms "
                "timer on the window's thread ==\n");
    std::printf("  load average at start %s; the program and the floor %d s each, the old way "
                "%d s each\n",
                LoadAverage().c_str(), seconds, beforeSeconds);
    std::printf("  floor, bare event loop                 %s\n",
                Describe(MeasureStall(seconds)).c_str());

    TakeQueries(server);
    const ProgramRun a = RunProgram(silentHost, seconds);
    const int queries = TakeQueries(server);
    std::printf("  (a) silent name server, program        %s; %d queries sent, ended in %.1f "
                "ms while a lookup hung\n",
                Describe(a.stall).c_str(), queries, a.endMs);
    std::printf("      the same on the window's thread    %s\n",
                Describe(RunBlocking(silentHost, beforeSeconds)).c_str());

    Bench::WriteSysctl("net/ipv4/icmp_echo_ignore_all", "1");
    const ProgramRun b = RunProgram(loopback, seconds);
    std::printf("  (b) every echo times out, program      %s; %d rows, ended in %.1f ms\n",
                Describe(b.stall).c_str(), b.rows, b.endMs);
    std::printf("      the same on the window's thread    %s\n",
                Describe(RunBlocking(loopback, beforeSeconds)).c_str());

    Bench::WriteSysctl("net/ipv4/icmp_echo_ignore_all", "0");
    const ProgramRun c = RunProgram(loopback, seconds);
    std::printf("  (c) healthy, program                   %s; %d rows, ended in %.1f ms\n",
                Describe(c.stall).c_str(), c.rows, c.endMs);
    std::printf("      the same on the window's thread    %s\n",
                Describe(RunBlocking(loopback, beforeSeconds)).c_str());
    const double worst = std::max({a.stall.worstMs, b.stall.worstMs, c.stall.worstMs});
    const double own = std::max({a.stall.worstOwnMs, b.stall.worstOwnMs, c.stall.worstOwnMs});
    std::printf("  worst of the program's three: %.1f ms, own %.1f ms (target <= 20 ms: %s, own "
                "%s); load average at end %s\n",
                worst, own, worst <= 20 ? "met" : "missed", own <= 20 ? "met" : "missed",
                LoadAverage().c_str());
    return 0;
}
