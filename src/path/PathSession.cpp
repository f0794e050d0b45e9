#include "PathSession.h"

#include "PathDayRows.h"
#include "PathDayWriter.h"
#include "PathFigures.h"
#include "PathTracer.h"

#include <QDate>
#include <algorithm>

namespace {
constexpr int kLeastIntervalMs = 1000;
}

struct PathSession::Private {
    std::unique_ptr<PathTracer> tracer;
    QString folder;
    PathDayWriter writer;
    PathFigures figures;
    QString host;
    int intervalMs = kLeastIntervalMs;
    bool windowOpen = false;
    bool recording = false;

    Private(std::unique_ptr<PathTracer> t, QString f)
        : tracer(std::move(t)), folder(f), writer(std::move(f)) {}
    bool Wanted() const { return (windowOpen || recording) && !host.isEmpty(); }
};

PathSession::PathSession(std::unique_ptr<PathTracer> tracer, QString folder, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>(std::move(tracer), std::move(folder))) {
    connect(d->tracer.get(), &PathTracer::RoundFinished, this, &PathSession::TakeRound);
    connect(d->tracer.get(), &PathTracer::RoundFailed, this,
            [this](const QString& host, const QString& reason) {
                if (host == d->host && IsRunning())
                    emit Problem(reason);
            });
}

PathSession::~PathSession() {
    // The tracer stops first, so that no round comes into a half-destroyed session; the minute
    // gathered so far is written by the writer's end.
    d->tracer->disconnect(this);
    d->tracer->Stop();
}

void PathSession::SetTarget(const QString& host, int intervalMs) {
    intervalMs = std::max(intervalMs, kLeastIntervalMs);
    if (host == d->host && intervalMs == d->intervalMs)
        return;
    const bool sameHost = host == d->host;
    d->intervalMs = intervalMs;
    if (!sameHost) {
        d->writer.Flush();
        d->host = host;
        d->figures.Reset(host);
        // What was recorded today comes back (its last hour), so a restart shows it again.
        if (const auto groups = ReadPathDayGroups(d->folder, host, QDate::currentDate()))
            for (const RecordedGroup& group : *groups)
                d->figures.AddRecorded(group.atMs, group.hops);
    }
    if (d->tracer->IsRunning())
        d->tracer->Stop();
    Update();
    emit Changed(Snapshot());
}

void PathSession::SetWindowOpen(bool open) {
    d->windowOpen = open;
    Update();
}

void PathSession::SetRecording(bool recording) {
    d->recording = recording;
    if (!recording)
        d->writer.Flush();
    Update();
}

bool PathSession::IsRunning() const {
    return d->tracer->IsRunning();
}

bool PathSession::IsRecording() const {
    return d->recording;
}

QString PathSession::Host() const {
    return d->host;
}

void PathSession::Update() {
    const bool running = d->tracer->IsRunning();
    if (d->Wanted() && !running) {
        d->tracer->Start(d->host, d->intervalMs);
    } else if (!d->Wanted() && running) {
        d->tracer->Stop();
        d->writer.Flush();
    }
}

PathSnapshot PathSession::Snapshot() const {
    return d->figures.Snapshot();
}

void PathSession::TakeRound(const PathRound& round) {
    if (round.host != d->host || !IsRunning())
        return; // a round of the former host, or one that came after the stop
    d->figures.AddRound(round);
    if (d->recording)
        d->writer.Add(d->host, round, d->intervalMs);
    emit RoundAdded(round);
    emit Changed(Snapshot());
}
