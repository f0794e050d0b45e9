/*
 * Keeps the stated path verdict steady across rounds. Offer ignores uncertain candidates and
 * refreshes the stated one when the judgement is unchanged. A differing judgement waits in
 * pending_ until it repeats kRoundsToChange times, unless the host stops or starts answering. Take
 * then stores the new verdict and notes when an outage or a loss ended, which Text appends to the
 * sentence.
 */
#include "VerdictHold.h"

#include <QDateTime>
#include <algorithm>

QString VerdictClockText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("HH:mm:ss"));
}

namespace {

bool IsLoss(const VerdictCandidate& c) {
    return c.kind == VerdictKind::LossFrom;
}

bool IsOutage(const VerdictCandidate& c) {
    return c.kind == VerdictKind::Unreached || c.kind == VerdictKind::Back;
}
} // namespace

void VerdictHold::Reset() {
    *this = VerdictHold();
}

void VerdictHold::Offer(const VerdictCandidate& candidate, qint64 atMs) {
    // While loss is stated, even uncertain candidates move lossLastMs_ forward, so the reported
    // end of the loss is the latest lost request seen.
    if (stated_ && IsLoss(*stated_))
        lossLastMs_ = std::max(lossLastMs_, candidate.lastLossMs);
    if (!candidate.certain) {
        pending_.reset();
        pendingRounds_ = 0;
        return;
    }
    if (stated_ && candidate.SameAs(*stated_)) {
        stated_ = candidate; // the same judgement, its figures as they are now
        pending_.reset();
        pendingRounds_ = 0;
        return;
    }
    // The first verdict, and the host stopping or starting to answer, are taken at once: the
    // candidate itself already waited for the counts (a run of misses, enough answers).
    const bool atOnce = !stated_ || candidate.kind == VerdictKind::Unreached ||
                        stated_->kind == VerdictKind::Unreached;
    // With kRoundsToChange 5, the same differing candidate offered in five rounds in a row is
    // taken on the fifth. A different or uncertain candidate in between starts the count over.
    if (pending_ && candidate.SameAs(*pending_))
        ++pendingRounds_;
    else
        pendingRounds_ = 1;
    pending_ = candidate;
    if (atOnce || pendingRounds_ >= kRoundsToChange)
        Take(candidate, atMs);
}

void VerdictHold::Take(const VerdictCandidate& candidate, qint64 atMs) {
    const std::optional<VerdictCandidate> former = stated_;
    stated_ = candidate;
    pending_.reset();
    pendingRounds_ = 0;
    if (candidate.kind == VerdictKind::Unreached) {
        backSinceMs_ = 0;
        endedText_.clear();
        return;
    }
    // Leaving Unreached marks this round as the moment the host answered again. A later verdict
    // that is not Back then says when the outage ended.
    if (former && former->kind == VerdictKind::Unreached)
        backSinceMs_ = atMs;
    if (!former || candidate.kind == VerdictKind::Back)
        return;
    if (IsOutage(*former) && backSinceMs_ > 0)
        endedText_ =
            QStringLiteral("; der Ausfall endete um %1").arg(VerdictClockText(backSinceMs_));
    else if (IsLoss(*former) && !IsLoss(candidate) && lossLastMs_ > 0)
        endedText_ =
            QStringLiteral("; der Verlust endete um %1").arg(VerdictClockText(lossLastMs_));
    else if (IsLoss(candidate))
        endedText_.clear();
    if (IsLoss(candidate))
        lossLastMs_ = candidate.lastLossMs;
}

QString VerdictHold::Text() const {
    if (!stated_)
        return QString::fromLatin1(kTooFewText);
    // Loss and Back sentences stand alone; the ended note is added only to the other kinds.
    if (stated_->kind == VerdictKind::LossFrom || stated_->kind == VerdictKind::Back)
        return stated_->text;
    return stated_->text + endedText_;
}
