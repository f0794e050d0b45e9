#include "PathVerdict.h"

#include <QStringList>
#include <algorithm>
#include <functional>

namespace {

// A hop loses requests only when at least this many went unanswered and they make at least
// this share of its requests. A single lost request is mostly an answer that came after the
// deadline, and a few in a hundred are what routers lose while they are busy with other work
// (they answer ICMP last); calling that loss would send the user after a fault that is not
// there.
constexpr int kMinLostRequests = 2;
// Nor before it was asked this many times: in the first seconds of a trace two lost requests
// out of three would make the verdict jump from hop to hop.
constexpr int kMinSentRequests = 10;
constexpr double kMinLossPercent = 2.0;

// A hop that loses far more than the host (more than twice the host's share, and by a good
// margin) cannot be passing that loss on: the host's requests went through it. What it loses
// beyond the host is its own answer limit; in a walk along the loss it is passed over like a
// silent hop, so a limiting router in front of real loss does not take the blame for it. Where a
// router both starts the loss and limits its answers, the verdict names the hop after it: the
// figures alone cannot tell the two apart.
constexpr double kLimitMarginPoints = 15.0;

bool LosesFarMoreThan(const HopRow& row, const HopRow& host) {
    return row.lossPercent > host.lossPercent + std::max(kLimitMarginPoints, host.lossPercent);
}

// What the rules look at, found once from the snapshot.
struct Findings {
    const PathSnapshot& s;
    const HopRow* host = nullptr;       // the host's row, when the latest rounds reached it
    const HopRow* lastAnswer = nullptr; // the last hop that answered at all
    const HopRow* lossStart = nullptr;  // the first hop of the loss that reaches the host
    std::vector<const HopRow*> partial; // hops that lose requests while later ones do not
};

QString HopText(const HopRow& row) {
    return QStringLiteral("Hop %1 (%2)").arg(row.hop).arg(row.addressText);
}

Findings Find(const PathSnapshot& s) {
    Findings f{s, nullptr, nullptr, nullptr, {}};
    for (const HopRow& row : s.rows)
        if (!row.silent)
            f.lastAnswer = &row;
    if (s.reachesHost && !s.rows.empty() && !s.rows.back().silent)
        f.host = &s.rows.back();
    // The loss that reaches the host: the earliest hop from which every hop that answers, up to
    // the host, loses requests. A hop that keeps quiet, or one that limits its answers, neither
    // starts nor breaks it.
    if (f.host && HopLosesRequests(*f.host)) {
        for (auto it = s.rows.rbegin(); it != s.rows.rend(); ++it) {
            if (it->silent || LosesFarMoreThan(*it, *f.host))
                continue;
            if (!HopLosesRequests(*it))
                break;
            f.lossStart = &*it;
        }
    }
    for (const HopRow& row : s.rows) {
        if (f.lossStart && row.hop >= f.lossStart->hop)
            break;
        if (&row != f.host && !row.silent && HopLosesRequests(row))
            f.partial.push_back(&row);
    }
    return f;
}

// Where the loss that reaches the host begins, said for the user: their own network up to the
// first router, the path behind it, or the host itself.
QString LossTail(const Findings& f) {
    if (f.lossStart == f.host)
        return QStringLiteral("das Ziel selbst");
    if (f.lossStart->hop == 1)
        return QStringLiteral("Ihr eigenes Netz oder Ihr Router");
    return QStringLiteral("die Strecke hinter Ihrem Router");
}

QString HopList(const std::vector<const HopRow*>& rows) {
    QStringList names;
    for (const HopRow* row : rows)
        names << QStringLiteral("Hop %1").arg(row->hop);
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

struct Rule {
    std::function<bool(const Findings&)> applies;
    std::function<QString(const Findings&)> say;
};

// The rules in order; the first that applies speaks.
const std::vector<Rule>& Rules() {
    static const std::vector<Rule> rules{
        {[](const Findings& f) { return f.s.rounds == 0; },
         [](const Findings&) { return QStringLiteral("Die Strecke ist noch nicht gemessen"); }},
        {[](const Findings& f) { return !f.host && !f.lastAnswer; },
         [](const Findings&) {
             return QStringLiteral("Das Ziel antwortet nicht, und kein Hop antwortet: die Strecke "
                                   "endet schon in Ihrem eigenen Netz");
         }},
        {[](const Findings& f) { return !f.host; },
         [](const Findings& f) {
             return QStringLiteral("Das Ziel antwortet nicht; die Strecke endet nach %1%2")
                 .arg(HopText(*f.lastAnswer),
                      f.lastAnswer->hop == 1 ? QStringLiteral(", Ihrem Router") : QString());
         }},
        {[](const Findings& f) { return f.lossStart != nullptr; },
         [](const Findings& f) {
             return QStringLiteral("Verlust ab %1, er reicht bis zum Ziel: %2")
                 .arg(HopText(*f.lossStart), LossTail(f));
         }},
        {[](const Findings& f) { return f.partial.size() == 1; },
         [](const Findings& f) {
             return QStringLiteral(
                        "%1 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht betroffen")
                 .arg(HopList(f.partial));
         }},
        {[](const Findings& f) { return f.partial.size() > 1; },
         [](const Findings& f) {
             return QStringLiteral(
                        "%1 beantworten nur einen Teil der Anfragen; das Ziel ist nicht betroffen")
                 .arg(HopList(f.partial));
         }},
        {[](const Findings&) { return true; },
         [](const Findings& f) {
             return f.host->hop == 1
                        ? QStringLiteral("Kein Verlust auf der Strecke bis zum Ziel (1 Hop)")
                        : QStringLiteral("Kein Verlust auf der Strecke bis zum Ziel (%1 Hops)")
                              .arg(f.host->hop);
         }},
    };
    return rules;
}

} // namespace

bool HopLosesRequests(const HopRow& row) {
    return !row.silent && row.sent >= kMinSentRequests && row.lost >= kMinLostRequests &&
           row.lossPercent >= kMinLossPercent;
}

QString PathVerdict(const PathSnapshot& snapshot) {
    const Findings findings = Find(snapshot);
    for (const Rule& rule : Rules())
        if (rule.applies(findings))
            return rule.say(findings);
    return {};
}
