// The verdict over the path's recent rounds: one German sentence that says where the path loses
// requests and whether that reaches the host ("Verlust ab Hop 3 (10.99.2.2), er reicht bis zum
// Ziel: die Strecke hinter Ihrem Router"), that a hop only answers part of the requests while
// the host is not affected, where the path ends when the host does not answer, or that the
// counts do not carry a verdict yet. Every decision weighs the counts with their uncertainty
// (LossBounds); a candidate that the counts do not carry is marked uncertain, and the verdict
// hold (VerdictHold) keeps what it stated. Pure.
#pragma once

#include "PathEvidence.h"

#include <QString>
#include <QtGlobal>
#include <vector>

enum class VerdictKind {
    TooFew,      // the counts carry no verdict yet
    Unreached,   // the host does not answer; hop = the last hop answering now (0: none)
    Back,        // the host answers again after an outage; too few answers since
    LossFrom,    // loss from hop `hop` reaches the host
    PartialOnly, // the host is clean; `partial` hops answer only part of the requests
    Clean,       // no loss up to the host
};

struct VerdictCandidate {
    VerdictKind kind = VerdictKind::TooFew;
    int hop = 0;
    std::vector<int> partial; // hops that answer only part (limit their answers)
    // Hops that limit their time-exceeded answers and their direct echoes alike: the figures
    // cannot say whether they lose requests too.
    std::vector<int> limitingBoth;
    QString text;
    bool certain = false;
    qint64 lastLossMs = 0; // the host's latest lost request in the window

    // The same judgement (the text may differ in figures that do not change it).
    bool SameAs(const VerdictCandidate& other) const {
        return kind == other.kind && hop == other.hop && partial == other.partial;
    }
};

inline constexpr char kTooFewText[] = "Noch kein Urteil: zu wenige Antworten";

// The candidate from the evidence; stated (may be null) is the verdict that holds now: a hop
// whose counts are between "loses" and "clean" keeps the place it has there.
VerdictCandidate JudgePath(const PathEvidence& evidence, const VerdictCandidate* stated);
