// What the path's verdict weighs: per hop the requests of the recent rounds (a few minutes, not
// the hour the table shows) and how the latest rounds went at the host. The path figures fill it
// after every round; the verdict reads nothing else. Plain data.
#pragma once

#include <QString>
#include <QtGlobal>
#include <vector>

struct HopEvidence {
    int hop = 0;
    QString address; // the latest answering address in the window; empty: none answered
    int sent = 0;    // requests in the window
    int lost = 0;
    qint64 lastLostMs = 0; // when its latest unanswered request went out (0: none)
    // Its requests over the whole span: whether a router limits its answers is a lasting
    // property, told more surely from the hour than from the last minutes.
    int spanSent = 0;
    int spanLost = 0;
    // Echo requests sent to the hop's own address over the span, and how many came back
    // unanswered; directSent 0: none were sent.
    int directSent = 0;
    int directLost = 0;

    bool Answered() const { return sent > lost; }
};

struct PathEvidence {
    qint64 atMs = 0;   // the newest round
    qint64 fromMs = 0; // where the window starts
    int rounds = 0;    // rounds in the whole span (0: nothing measured)
    int hostHop = 0;   // the host's hop as the span knows it (0: it never answered)
    int missRun = 0;   // the latest rounds in a row without the host's answer
    // The last hop that answered during that run (the first round of the run left out, as the
    // break may have come while it was under way); 0: none answered.
    int lastAnsweringNow = 0;
    QString lastAnsweringAddress;
    // The host's requests in the window before the run, and how many of them were lost.
    int hostSentBefore = 0;
    int hostLostBefore = 0;
    // When the host answered again after an outage the verdict stated (0: no such outage); the
    // window starts there.
    qint64 backSinceMs = 0;
    std::vector<HopEvidence> hops; // hop 1 first, up to the host's hop (or the last answering)
};
