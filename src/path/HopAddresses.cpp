/*
 * Counts answers per address at one hop. The first address is held. New addresses wait in pending
 * until eight answers in a row decide whether they replace the held ones or join them.
 */
#include "HopAddresses.h"

#include <algorithm>

std::optional<HopAddresses::Change> HopAddresses::Take(const QString& address, qint64 atMs) {
    if (held_.isEmpty()) {
        held_ << address;
        heldAnswers_ = 1;
        return std::nullopt;
    }
    if (held_.contains(address)) {
        ++heldAnswers_;
        // A held address answers between new ones: they take turns at this hop, one hop.
        for (const QString& added : std::as_const(pending_))
            if (held_.size() < kMaxHeld)
                held_ << added;
        pending_.clear();
        pendingAnswers_ = 0;
        return std::nullopt;
    }
    if (pending_.isEmpty())
        pendingSinceMs_ = atMs;
    if (!pending_.contains(address))
        pending_ << address;
    if (++pendingAnswers_ < kAnswersToChange)
        return std::nullopt;
    std::optional<Change> change;
    // Held addresses with eight or more answers are replaced, and the change is reported. With
    // fewer, the new ones join them, and the held count restarts at eight.
    if (heldAnswers_ >= kAnswersToChange) {
        change = Change{pendingSinceMs_, HeldText(), pending_.join(QStringLiteral(" / "))};
        held_.clear();
    }
    for (const QString& added : std::as_const(pending_))
        if (held_.size() < kMaxHeld)
            held_ << added;
    heldAnswers_ = pendingAnswers_;
    pending_.clear();
    pendingAnswers_ = 0;
    return change;
}

void HopAddresses::Together(const QStringList& addresses) {
    const bool anyHeld = std::any_of(addresses.begin(), addresses.end(),
                                     [this](const QString& a) { return held_.contains(a); });
    if (!anyHeld)
        return;
    for (const QString& address : addresses) {
        if (!held_.contains(address) && held_.size() < kMaxHeld)
            held_ << address;
        pending_.removeAll(address);
    }
    // The pending count restarts only when no new address is left waiting.
    if (pending_.isEmpty())
        pendingAnswers_ = 0;
}
