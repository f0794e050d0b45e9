// The path trace on Linux: echo requests with growing hop limits over one ICMP socket per
// family of the tracer's own (the unprivileged datagram socket with the error queue, a raw
// socket as fallback), never the main probe's sockets or identifiers. Each request carries a
// random sequence and token its answer must carry back (HopRequestKeys); when requests go
// unanswered while another local socket holds the identifier, the socket is replaced by a
// fresh one (IdentifierOwners.h). Start, Stop and
// IsRunning on the thread that created the tracer; the probing waits on a thread of the
// tracer's own, the name lookup on a short-lived thread per round that owns its data (a hung
// lookup never holds up Stop or the destructor).
#pragma once

#include "PathTracer.h"

#include <QtGlobal>
#include <memory>
#include <thread>

class LinuxPathTracer : public PathTracer {
    Q_OBJECT
public:
    // How long a request waits for its answer (at most the interval).
    static constexpr int kDeadlineMs = 1000;

    explicit LinuxPathTracer(QObject* parent = nullptr);
    ~LinuxPathTracer() override;

    void Start(const QString& host, int intervalMs) override;
    void Stop() override;
    bool IsRunning() const override;

    struct Shared; // what the tracer's thread and this object share

private:
    void Deliver(quint64 generation, const PathRound& round);
    void DeliverFailure(quint64 generation, const QString& host, const QString& reason);

    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    quint64 generation_ = 0; // the creating thread's count of Start and Stop calls
    bool running_ = false;
};
