// The verdict that is stated, and when it changes: a candidate the counts do not carry changes
// nothing; a different judgement replaces the stated one only when it holds for several rounds
// in a row (at once where the host stops or starts answering). After loss or an outage ends it
// says when. Pure: fed the candidates round by round.
#pragma once

#include "PathVerdict.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// A moment of the verdict's texts, local time ("19:04:33"); ms since the epoch.
QString VerdictClockText(qint64 ms);

class VerdictHold {
public:
    // A different judgement is taken when it held this many rounds in a row.
    static constexpr int kRoundsToChange = 5;

    void Reset();
    void Offer(const VerdictCandidate& candidate, qint64 atMs);

    // The sentence now: the stated verdict, or "Noch kein Urteil …" before there is one.
    QString Text() const;
    const VerdictCandidate* Stated() const { return stated_ ? &*stated_ : nullptr; }
    // After an outage the verdict stated: when the host answered again (0: none); the evidence
    // of what follows starts there.
    qint64 BackSinceMs() const { return backSinceMs_; }

private:
    void Take(const VerdictCandidate& candidate, qint64 atMs);

    std::optional<VerdictCandidate> stated_;
    std::optional<VerdictCandidate> pending_;
    int pendingRounds_ = 0;
    qint64 backSinceMs_ = 0;
    QString endedText_; // "; der Verlust endete um …" after a stated loss or outage
    qint64 lossLastMs_ = 0;
};
