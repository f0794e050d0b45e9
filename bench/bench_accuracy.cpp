// Round-trip accuracy on loopback: our echo's round trip in microseconds (before it is rounded
// down to whole ms) against the "time=" that iputils ping prints, echo by echo, alternating;
// over IPv4 (127.0.0.1) and over IPv6 (::1, next to `ping -6`).
#include "BenchSupport.h"

#include "probe/GenericWinsockModule.h"
#include "probe/LinuxIcmpEcho.h"

#include <QRegularExpression>

namespace {

void Measure(const char* title, const IpAddress& target, const std::vector<std::string>& ping,
             int echoes) {
    // The program's payload: 64 letters; ping gets the same data size.
    const QByteArray payload(64, 'q');
    const QRegularExpression timeField(QStringLiteral(R"(time=([0-9.]+) ms)"));

    LinuxIcmpEcho icmp;
    for (int i = 0; i < 10; ++i) // warm-up
        icmp.Echo(target, payload, GenericWinsockModule::kEchoTimeoutMs);

    std::vector<double> oursUs, peerUs, oursMs;
    int oursFailed = 0, peerFailed = 0;
    for (int i = 0; i < echoes; ++i) {
        const EchoResult ours = icmp.Echo(target, payload, GenericWinsockModule::kEchoTimeoutMs);
        if (ours.status == 0) {
            oursUs.push_back(double(ours.roundTripUs));
            oursMs.push_back(double(ours.roundTripUs / 1000)); // what the program shows
        } else {
            ++oursFailed;
        }
        const Bench::ChildRun peer = Bench::RunChild(ping, true);
        const QRegularExpressionMatch match = timeField.match(QString::fromUtf8(peer.output));
        if (peer.exitStatus == 0 && match.hasMatch())
            peerUs.push_back(match.captured(1).toDouble() * 1000.0);
        else
            ++peerFailed;
    }

    const Bench::Spread o = Bench::SpreadOf(oursUs), p = Bench::SpreadOf(peerUs);
    const Bench::Spread shown = Bench::SpreadOf(oursMs);
    std::printf("== %s, %d echoes each, alternating ==\n", title, echoes);
    std::printf("  our probe (us before rounding)   %s\n", Bench::Describe(o, "us").c_str());
    std::printf("  iputils ping \"time=\"            %s\n", Bench::Describe(p, "us").c_str());
    std::printf("  difference of medians: %+.1f us = %+.4f ms (target: within 0.1 ms); "
                "ratio %.2f\n",
                o.median - p.median, (o.median - p.median) / 1000.0, o.median / p.median);
    std::printf("  the program shows (whole ms, rounded down): %s\n",
                Bench::Describe(shown, "ms", 0).c_str());
    std::printf("  failed: ours %d, ping %d\n", oursFailed, peerFailed);
}

} // namespace

int main() {
    Bench::EnterPrivateNetworkOrExit("bench_accuracy");
    const int echoes = Bench::EnvInt("BENCH_ECHOES", 200);
    Measure("2. Round-trip accuracy, 127.0.0.1", IpAddress(0x7F000001u),
            {"ping", "-c", "1", "-W", "1", "-s", "64", "127.0.0.1"}, echoes);
    Measure("2b. Round-trip accuracy over IPv6, ::1", *ParseIpv6Text(u"::1"),
            {"ping", "-6", "-c", "1", "-W", "1", "-s", "64", "::1"}, echoes);
    return 0;
}
