// The path's figures that the metrics page shows: per hop and answering address the requests
// sent and lost since the program started (or since the host changed), and the latest round
// trip of each hop's current address. Fed with every round of the path trace.
#pragma once

#include "path/HopProbe.h"

#include <QString>
#include <QtGlobal>
#include <vector>

struct HopSeries {
    int hop = 0;
    QString address;             // "???" for requests of a hop that has not answered yet
    quint64 sent = 0;            // requests whose answer was awaited from this address
    quint64 lost = 0;            // of them unanswered
    qint64 lastRoundTripUs = -1; // the latest answer's round trip; -1: none yet
};

struct HopFigures {
    QString host;
    std::vector<HopSeries> series; // by hop, then in the order the addresses came
    std::vector<QString> current;  // each hop's latest answering address, index hop - 1
    int hostHop = 0;               // the hop at which the host answers; 0: not known yet

    // Counts one round. A round for another host starts the figures anew. A lost request counts
    // for the hop's latest answering address. Requests beyond the host's hop (sent on when the
    // host's own answer was lost) reach the host again and are not counted.
    void Record(const PathRound& round);
    // The series of a hop's current address, or nullptr.
    const HopSeries* Current(int hop) const;
};
