// Time-out precision: echoes in a private network namespace that ignores echo requests, so
// every echo waits out the 500 ms time-out; next to it iputils ping given the same 0.5 s.
#include "BenchSupport.h"

#include "probe/GenericWinsockModule.h"
#include "probe/IpStatus.h"
#include "probe/LinuxIcmpEcho.h"

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_timeout");
    // With echo requests ignored no reply ever comes, so each echo should wait out the whole
    // time-out; if the sysctl cannot be set, the figures would be plain round trips, so the run is
    // skipped.
    if (!Bench::WriteSysctl("net/ipv4/icmp_echo_ignore_all", "1")) {
        std::printf("bench_timeout: skipped, cannot set net.ipv4.icmp_echo_ignore_all\n");
        return 0;
    }
    const int echoes = Bench::EnvInt("BENCH_TIMEOUTS", 20);
    constexpr quint32 kLoopback = 0x7F000001u;
    const QByteArray payload(64, 'q');
    // One echo with a 0.5 s wait, the same time-out as ours, so ping's process time is set beside
    // ours.
    const std::vector<std::string> pingCommand = {"ping", "-c", "1", "-W", "0.5", "127.0.0.1"};
    constexpr double kTimeoutMs = GenericWinsockModule::kEchoTimeoutMs;

    LinuxIcmpEcho icmp;
    std::vector<double> oursMs, peerMs;
    int oursWrongStatus = 0, peerReplied = 0;
    for (int i = 0; i < echoes; ++i) {
        const double start = Bench::MonotonicUs();
        const EchoResult result = icmp.Echo(kLoopback, payload, int(kTimeoutMs));
        // Elapsed time is taken around Echo alone, in µs, and kept in ms: 501234 µs becomes
        // 501.234 ms.
        oursMs.push_back((Bench::MonotonicUs() - start) / 1000.0);
        if (result.status != kStatusTimedOut)
            ++oursWrongStatus;
        // ping's wall time also covers spawning and ending the process, so it is expected above
        // our figure.
        const Bench::ChildRun peer = Bench::RunChild(pingCommand, false);
        peerMs.push_back(peer.wallUs / 1000.0);
        if (peer.exitStatus == 0)
            ++peerReplied;
    }

    const Bench::Spread o = Bench::SpreadOf(oursMs), p = Bench::SpreadOf(peerMs);
    std::printf("== 3. Time-out precision, %d echoes to 127.0.0.1 while echoes are ignored ==\n",
                echoes);
    std::printf("  our echo, elapsed           %s\n", Bench::Describe(o, "ms", 2).c_str());
    std::printf("  ping -c 1 -W 0.5, process   %s\n", Bench::Describe(p, "ms", 2).c_str());
    // Offsets are against the time-out: a median of 501.40 ms prints as +1.40 ms.
    std::printf("  ours against the %.0f ms time-out: median %+.2f ms, worst %+.2f ms "
                "(target: worst within 500-530 ms); ratio to ping's median %.3f\n",
                kTimeoutMs, o.median - kTimeoutMs, o.max - kTimeoutMs, o.median / p.median);
    std::printf("  status other than 11010: %d; ping got a reply: %d\n", oursWrongStatus,
                peerReplied);
    return 0;
}
