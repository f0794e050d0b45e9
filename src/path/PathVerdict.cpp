#include "PathVerdict.h"
#include "VerdictHold.h"

#include "LossBounds.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// No judgement on a hop before it was asked this many times in the window: two lost of the
// first four would make the verdict jump from hop to hop.
constexpr int kMinSent = 20;
// Nor on its direct echoes before this many went out (a few a minute).
constexpr int kMinDirect = 6;
// A hop loses requests when the lower bound of its loss is above this share: a few in a hundred
// are what busy routers drop (they answer ICMP last), and a single lost request is mostly an
// answer that came after the deadline.
constexpr double kLossLow = 0.02;
// A hop (or the host) is clean when the upper bound of its loss is below this share.
constexpr double kCleanHigh = 0.08;
// The host is taken as not answering when its latest run of unanswered requests is this long at
// least, and so long that the loss it showed before would give such a run less often than this.
constexpr int kMinMisses = 4;
constexpr int kMaxMisses = 30;
constexpr double kRunChance = 1e-3;
// A hop limits its answers when its loss over the span is larger than that of the hops behind
// it by this z score (about 1 in 2000 by chance).
constexpr double kLimitScore = 3.3;
// A hop is part of the loss for certain when its loss over the span is at most this share
// above that of the hops behind it.
constexpr double kJoinMargin = 0.2;

struct Judged {
    const HopEvidence& e;
    LossBounds bounds;
    bool counted; // enough requests, and at least one answered in the window
};

QString HopText(const HopEvidence& hop) {
    return QStringLiteral("Hop %1 (%2)").arg(hop.hop).arg(hop.address);
}

QString HopList(const std::vector<int>& hops) {
    QStringList names;
    for (const int hop : hops)
        names << QStringLiteral("Hop %1").arg(hop);
    const QString last = names.takeLast();
    return names.isEmpty() ? last
                           : names.join(QStringLiteral(", ")) + QStringLiteral(" und ") + last;
}

int MissesNeeded(const PathEvidence& e) {
    if (e.hostSentBefore < kMinSent)
        return kMinMisses;
    const double high = LossBoundsOf(e.hostLostBefore, e.hostSentBefore).high;
    if (high >= 1.0)
        return kMaxMisses;
    if (high <= 0.0)
        return kMinMisses;
    const int needed = int(std::ceil(std::log(kRunChance) / std::log(high)));
    return std::clamp(needed, kMinMisses, kMaxMisses);
}

bool Loses(const Judged& j) {
    return j.counted && j.bounds.low > kLossLow;
}

bool Clean(const Judged& j) {
    return j.counted && j.bounds.high < kCleanHigh;
}

// Its direct echoes come back clearly better than its time-exceeded answers: it limits those.
bool AnswersDirectly(const Judged& j) {
    if (j.e.directSent < kMinDirect)
        return false;
    return LosesClearlyMore(j.e.spanLost, j.e.spanSent, j.e.directLost, j.e.directSent);
}

// Its direct echoes are lost too (when any were sent).
bool LosesDirectly(const Judged& j) {
    return j.e.directSent >= kMinDirect &&
           LossBoundsOf(j.e.directLost, j.e.directSent).low > kLossLow;
}

// Its direct echoes come back (nearly) all.
bool CleanDirectly(const Judged& j) {
    return j.e.directSent >= kMinDirect &&
           LossBoundsOf(j.e.directLost, j.e.directSent).high < kCleanHigh;
}

VerdictCandidate Say(VerdictKind kind, QString text, bool certain = true) {
    VerdictCandidate c;
    c.kind = kind;
    c.text = std::move(text);
    c.certain = certain;
    return c;
}

VerdictCandidate Unreached(const PathEvidence& e) {
    VerdictCandidate c;
    c.kind = VerdictKind::Unreached;
    c.certain = true;
    c.hop = e.lastAnsweringNow;
    if (c.hop == 0) {
        c.text = QStringLiteral("Das Ziel antwortet nicht, und kein Hop antwortet: die Strecke "
                                "endet schon in Ihrem eigenen Netz");
    } else {
        c.text = QStringLiteral("Das Ziel antwortet nicht; die Strecke endet nach Hop %1 (%2)%3")
                     .arg(c.hop)
                     .arg(e.lastAnsweringAddress,
                          c.hop == 1 ? QStringLiteral(", Ihrem Router") : QString());
    }
    return c;
}

// Where the loss that reaches the host begins: walking back from the host, every hop that loses
// about as much as the hops behind it belongs to it. A hop that keeps quiet neither starts nor
// breaks it; a hop that loses clearly more than the hops behind it (or answers its direct echoes
// while losing time-exceeded answers) only limits its answers and ends the walk unblamed.
VerdictCandidate LossFrom(const std::vector<Judged>& hops, const VerdictCandidate* stated) {
    const Judged& host = hops.back();
    VerdictCandidate c;
    c.kind = VerdictKind::LossFrom;
    c.certain = true;
    c.lastLossMs = host.e.lastLostMs;
    size_t start = hops.size() - 1;
    // The hops of the loss so far over the span, limiters left out.
    int lostBehind = host.e.spanLost;
    int sentBehind = host.e.spanSent;
    const Judged* limiter = nullptr;
    for (size_t i = hops.size() - 1; i-- > 0;) {
        const Judged& j = hops[i];
        if (!j.counted)
            continue; // silent, or too few requests
        const double more = MoreLossScore(j.e.spanLost, j.e.spanSent, lostBehind, sentBehind);
        if (more > kLimitScore || AnswersDirectly(j)) {
            limiter = &j; // passed over like a silent hop: its own figures say nothing more
            continue;
        }
        if (Loses(j)) {
            // Its part in the loss is certain only when it cannot be losing much more than the
            // hops behind it: else it may be a router that limits in front of the loss.
            if (MoreLossUpper(j.e.spanLost, j.e.spanSent, lostBehind, sentBehind) > kJoinMargin)
                c.certain = false;
            start = i;
            lostBehind += j.e.spanLost;
            sentBehind += j.e.spanSent;
            continue;
        }
        const bool clearlyLess = j.bounds.high < hops[start].bounds.low || Clean(j);
        c.certain = clearlyLess;
        break;
    }
    const Judged& first = hops[start];
    c.hop = first.e.hop;
    QString tail;
    if (start == hops.size() - 1)
        tail = QStringLiteral("das Ziel selbst");
    else if (c.hop == 1)
        tail = QStringLiteral("Ihr eigenes Netz oder Ihr Router");
    else
        tail = QStringLiteral("die Strecke hinter Ihrem Router");
    c.text =
        QStringLiteral("Verlust ab %1, er reicht bis zum Ziel: %2").arg(HopText(first.e), tail);
    // The limiter right in front of the loss may start it too; its direct echoes can tell.
    // Said once, it stays until its direct echoes come back clean: a few requests a minute
    // would make it come and go.
    const bool saidBefore =
        limiter && stated &&
        std::ranges::find(stated->limitingBoth, limiter->e.hop) != stated->limitingBoth.end();
    if (limiter && limiter->e.hop < c.hop &&
        (LosesDirectly(*limiter) || (saidBefore && !CleanDirectly(*limiter)))) {
        c.limitingBoth.push_back(limiter->e.hop);
        c.text += QStringLiteral(". Hop %1 beantwortet auch direkte Anfragen nur zum Teil: ob der "
                                 "Verlust schon dort beginnt, lässt sich nicht sagen")
                      .arg(limiter->e.hop);
    }
    return c;
}

} // namespace

VerdictCandidate JudgePath(const PathEvidence& e, const VerdictCandidate* stated) {
    if (e.rounds == 0)
        return Say(VerdictKind::TooFew, QString::fromLatin1(kTooFewText), false);
    if (e.missRun >= MissesNeeded(e))
        return Unreached(e);
    if (e.hops.empty())
        return Say(VerdictKind::TooFew, QString::fromLatin1(kTooFewText), false);
    if (e.hostHop == 0 || int(e.hops.size()) < e.hostHop)
        return Say(VerdictKind::TooFew, QString::fromLatin1(kTooFewText), false);

    std::vector<Judged> hops;
    for (const HopEvidence& hop : e.hops) {
        if (hop.hop > e.hostHop)
            break;
        hops.push_back(
            {hop, LossBoundsOf(hop.lost, hop.sent), hop.sent >= kMinSent && hop.Answered()});
    }
    const Judged& host = hops.back();
    if (host.e.sent < kMinSent) {
        if (e.backSinceMs > 0)
            return Say(VerdictKind::Back,
                       QStringLiteral("Das Ziel antwortet wieder seit %1; für ein Urteil über "
                                      "Verlust sind es noch zu wenige Antworten")
                           .arg(VerdictClockText(e.backSinceMs)));
        return Say(VerdictKind::TooFew, QString::fromLatin1(kTooFewText), false);
    }
    if (Loses(host))
        return LossFrom(hops, stated);
    if (!Clean(host)) {
        VerdictCandidate c = Say(VerdictKind::TooFew, QString::fromLatin1(kTooFewText), false);
        c.lastLossMs = host.e.lastLostMs;
        return c;
    }

    // The host is clean: the hops that lose clearly only limit their answers. A hop between
    // "loses" and "clean" keeps its place in the verdict that holds.
    VerdictCandidate c;
    c.certain = true;
    c.lastLossMs = host.e.lastLostMs;
    for (size_t i = 0; i + 1 < hops.size(); ++i) {
        const Judged& j = hops[i];
        const bool wasListed = stated && stated->kind == VerdictKind::PartialOnly &&
                               std::ranges::find(stated->partial, j.e.hop) != stated->partial.end();
        if (Loses(j) || (wasListed && j.counted && !Clean(j)))
            c.partial.push_back(j.e.hop);
    }
    if (!c.partial.empty()) {
        c.kind = VerdictKind::PartialOnly;
        c.text =
            QStringLiteral("%1 %2 nur einen Teil der Anfragen; das Ziel ist nicht betroffen")
                .arg(HopList(c.partial), c.partial.size() == 1 ? QStringLiteral("beantwortet")
                                                               : QStringLiteral("beantworten"));
        return c;
    }
    c.kind = VerdictKind::Clean;
    c.text =
        e.hostHop == 1
            ? QStringLiteral("Kein Verlust auf der Strecke bis zum Ziel (1 Hop)")
            : QStringLiteral("Kein Verlust auf der Strecke bis zum Ziel (%1 Hops)").arg(e.hostHop);
    return c;
}
