// Runs the part of a measurement that waits (the name lookup, the echo and its wait for a reply)
// on a thread of its own and hands the result back to the window's thread as a queued call.
// The ping cycle owns one and runs one measurement at a time through it.
//
// Threads: construct, call Measure/IsBusy and destroy on the window's thread; the `done`
// callbacks run there too, from its event loop, never from inside Measure. The probe is
// called only on the worker's thread (and, by the ping cycle, for StartWinsock/StopWinsock,
// which do not wait). Destruction never waits for a step that is under way: a lookup that hangs
// past the program's end keeps its probe alive through a shared owner, and its late result is
// dropped without touching anything that has gone.
#pragma once

#include "probe/EchoProbe.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <thread>

class MeasurementWorker : public QObject {
public:
    // address empty: the lookup failed and no echo was sent (status and reply mean nothing).
    using MeasureDone =
        std::function<void(const QString& address, qint32 status, const EchoReply& reply)>;

    explicit MeasurementWorker(std::shared_ptr<EchoProbe> probe);
    ~MeasurementWorker() override;

    // ResolveHost(host) and, when it gives an address, SendEcho(address, payload, reply zeroed)
    // in one go on the worker's thread; done(address, status, reply) later on the window's
    // thread. One hand-over each way, so the window's thread wakes once for the outcome.
    void Measure(const QString& host, const QString& payload, MeasureDone done);
    // True from a Measure until its done callback has been called.
    bool IsBusy() const { return busy_; }

private:
    struct Shared;
    void Start(std::function<void(EchoProbe&)> step);
    // Worker's thread: whether the MeasurementWorker still exists.
    static bool StillWanted(const std::weak_ptr<Shared>& shared);
    // Worker's thread: hands fn to the window's thread if the worker still exists.
    static void Deliver(const std::shared_ptr<Shared>& shared, std::function<void()> fn);
    static void Loop(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    bool busy_ = false;
};
