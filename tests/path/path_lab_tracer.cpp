// Runs the system's path tracer against one host for a number of rounds and prints what it
// found, for the lab scripts (tests/path/run_path_lab.sh, bench/path_cost.sh) to hold against
// the lab and against mtr. One line per round, then one per hop:
//
//   round <n> <hop>:<address or *>:<outcome>:<round trip in us> ...
//   hop <hop> sent <n> lost <n> addresses <a,b,...|*>
//   direct <hop> sent <n> lost <n>   (echo requests straight to the hop's own address)
//   rounds <n>
//   failed <host>: <reason>          (on standard error, for a round that could not be made)
//
// A hop's request counts as lost when nothing answered it; a round that ended before the hop
// did not send to it. Exits 0 after the rounds, 2 when they did not come within their time.
//
//   path_lab_tracer <host> <rounds> [interval ms]
#include "path/PathTracer.h"
#include "probe/GenericWinsockModule.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <map>
#include <set>

namespace {

const char* OutcomeName(HopOutcome outcome) {
    switch (outcome) {
    case HopOutcome::TimeExceeded:
        return "time-exceeded";
    case HopOutcome::Reached:
        return "reached";
    case HopOutcome::Unreachable:
        return "unreachable";
    case HopOutcome::NoAnswer:
        return "no-answer";
    case HopOutcome::SendFailed:
        return "send-failed";
    }
    return "?";
}

QString AddressText(const IpAddress& address) {
    return address.isIpv6 ? FormatIpv6(address) : FormatDottedQuad(address.ipv4);
}

struct HopTally {
    int sent = 0;
    int lost = 0;
    std::set<QString> addresses;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: path_lab_tracer <host> <rounds> [interval ms]\n");
        return 64;
    }
    const QString host = args[1];
    const int wanted = args[2].toInt();
    const int intervalMs = args.size() > 3 ? args[3].toInt() : 1000;

    std::map<int, HopTally> hops;
    std::map<int, HopTally> direct;
    int rounds = 0;
    const std::unique_ptr<PathTracer> tracer = MakeSystemPathTracer();
    QObject::connect(tracer.get(), &PathTracer::RoundFinished, [&](const PathRound& round) {
        QString line = QStringLiteral("round %1").arg(rounds + 1);
        for (const HopProbe& probe : round.hops) {
            const QString from = probe.from ? AddressText(*probe.from) : QStringLiteral("*");
            line += QStringLiteral(" %1:%2:%3:%4")
                        .arg(probe.hop)
                        .arg(from, QLatin1String(OutcomeName(probe.outcome)))
                        .arg(probe.roundTripUs);
            HopTally& tally = hops[probe.hop];
            ++tally.sent;
            if (probe.outcome == HopOutcome::NoAnswer)
                ++tally.lost;
            if (probe.from)
                tally.addresses.insert(from);
        }
        for (const DirectEcho& echo : round.direct) {
            HopTally& tally = direct[echo.hop];
            ++tally.sent;
            if (!echo.answered)
                ++tally.lost;
        }
        std::printf("%s\n", qPrintable(line));
        std::fflush(stdout);
        if (++rounds >= wanted) {
            tracer->Stop();
            app.quit();
        }
    });
    QObject::connect(tracer.get(), &PathTracer::RoundFailed,
                     [](const QString& failedHost, const QString& reason) {
                         std::fprintf(stderr, "failed %s: %s\n", qPrintable(failedHost),
                                      qPrintable(reason));
                     });
    // A bound on the whole run: every round, its last request's deadline and room for a slow
    // machine (the sanitizer build).
    bool late = false;
    QTimer::singleShot(qint64(wanted + 1) * intervalMs + 15000, &app, [&] {
        late = true;
        app.quit();
    });
    tracer->Start(host, intervalMs);
    app.exec();

    for (const auto& [hop, tally] : hops) {
        QStringList addresses(tally.addresses.begin(), tally.addresses.end());
        std::printf("hop %d sent %d lost %d addresses %s\n", hop, tally.sent, tally.lost,
                    addresses.isEmpty() ? "*" : qPrintable(addresses.join(',')));
    }
    for (const auto& [hop, tally] : direct)
        std::printf("direct %d sent %d lost %d\n", hop, tally.sent, tally.lost);
    std::printf("rounds %d\n", rounds);
    return late ? 2 : 0;
}
