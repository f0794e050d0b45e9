// The path trace: echo requests to the host with growing hop limits, one round per interval,
// the requests of a round spread over it. Created and driven from the window's (or the headless
// program's) thread; the probing and its waiting run on a thread of the tracer's own, and every
// signal arrives as a queued call on the thread that created the tracer.
#pragma once

#include "HopProbe.h"

#include <QObject>
#include <QString>
#include <memory>

class PathTracer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PathTracer() override = default;

    // Traces to the host (a name, an IPv4 or IPv6 address; looked up off the caller's thread,
    // again every round) every intervalMs (at least 1000). A new call replaces the former host
    // and interval; the round in flight is dropped.
    virtual void Start(const QString& host, int intervalMs) = 0;
    // Stops after the round in flight without waiting for it; no signal comes after Stop returns.
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;

signals:
    // One finished round, in the order the rounds started.
    void RoundFinished(const PathRound& round);
    // The round could not be made at all (the name did not resolve, no socket could be opened):
    // a German text for the user, e.g. "Name nicht gefunden".
    void RoundFailed(const QString& host, const QString& reason);
};

// The tracer of this platform (unprivileged ICMP datagram socket, raw socket as fallback).
std::unique_ptr<PathTracer> MakeSystemPathTracer();
