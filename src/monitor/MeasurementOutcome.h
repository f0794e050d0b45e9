// What one finished measurement came to, as the ping cycle reports it to those who watch the
// host beyond the status line, the chart and the log (alerts, metrics, the tray's tool tip).
// Reported on the thread that runs the ping cycle's outcome step: the window's thread.
#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <functional>

struct MeasurementOutcome {
    QString host;            // the host name the measurement started with
    QString address;         // the resolved address text; empty when the lookup failed
    qint32 status = 0;       // 0: a reply; otherwise the echo status (or a lookup failure)
    qint32 roundTripMs = -1; // whole ms of a reply; -1 without one
    qint32 intervalSeconds = 0;
    QDateTime time;     // when the wait ended (the sample's time)
    QString statusText; // what the status line shows for it

    bool GotReply() const { return status == 0; }
};

// Status codes of outcomes that never reached the echo: they are not IP status codes.
inline constexpr qint32 kOutcomeWinsockFailed = -2;
inline constexpr qint32 kOutcomeLookupFailed = -3;

using OutcomeListener = std::function<void(const MeasurementOutcome&)>;
