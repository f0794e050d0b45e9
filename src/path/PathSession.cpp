#include "PathSession.h"

#include "HopNames.h"
#include "PathDayRows.h"
#include "PathDayWriter.h"
#include "PathFigures.h"
#include "PathTracer.h"

#include <QDate>
#include <QMetaObject>
#include <algorithm>
#include <mutex>
#include <thread>

namespace {
constexpr int kLeastIntervalMs = 1000;
// Rounds kept while today's file is being read, to be put after its rows.
constexpr size_t kMaxRoundsDuringRestore = 120;
} // namespace

// What the thread that reads today's file shares with its session: the session clears owner
// (under the mutex) when it no longer wants the result; the thread posts only while it is set,
// so no call reaches a session that is gone, and Qt drops one still queued when it goes.
struct PathSession::RestoreHandoff {
    std::mutex mutex;
    PathSession* owner = nullptr;
};

struct PathSession::Private {
    std::unique_ptr<PathTracer> tracer;
    QString folder;
    PathDayWriter writer;
    PathFigures figures;
    HopNames names;
    QString host;
    int intervalMs = kLeastIntervalMs;
    bool windowOpen = false;
    bool recording = false;
    std::shared_ptr<RestoreHandoff> restore; // set while today's file is being read
    quint64 restoreGeneration = 0;
    std::vector<PathRound> roundsDuringRestore;

    Private(std::unique_ptr<PathTracer> t, QString f, FolderHandle handle)
        : tracer(std::move(t)), folder(f), writer(std::move(f), std::move(handle)) {}
    bool Wanted() const { return (windowOpen || recording) && !host.isEmpty(); }
};

PathSession::PathSession(std::unique_ptr<PathTracer> tracer, QString folder, QObject* parent,
                         FolderHandle handle)
    : QObject(parent),
      d(std::make_unique<Private>(std::move(tracer), std::move(folder), std::move(handle))) {
    connect(d->tracer.get(), &PathTracer::RoundFinished, this, &PathSession::TakeRound);
    // A name that arrives between rounds is shown at once (a round may be a minute away).
    connect(&d->names, &HopNames::Found, this, [this] {
        if (IsRunning())
            emit Changed(Named(d->figures.Snapshot(d->windowOpen)));
    });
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
    AbandonRestore();
}

void PathSession::AbandonRestore() {
    if (!d->restore)
        return;
    {
        const std::lock_guard lock(d->restore->mutex);
        d->restore->owner = nullptr;
    }
    d->restore.reset();
    d->roundsDuringRestore.clear();
}

void PathSession::StartRestore() {
    AbandonRestore();
    auto handoff = std::make_shared<RestoreHandoff>();
    handoff->owner = this;
    d->restore = handoff;
    const quint64 generation = ++d->restoreGeneration;
    // Read on a thread of its own that is never waited for: a day's file of up to 8 MiB (or a
    // file system that keeps the read waiting) never holds up the window.
    std::thread([handoff, generation, folder = d->folder, host = d->host,
                 day = QDate::currentDate()] {
        auto groups = ReadPathDayGroups(folder, host, day);
        const std::lock_guard lock(handoff->mutex);
        if (PathSession* owner = handoff->owner)
            QMetaObject::invokeMethod(
                owner,
                [owner, generation, groups = std::move(groups)]() mutable {
                    owner->Restored(generation, std::move(groups));
                },
                Qt::QueuedConnection);
    }).detach();
}

void PathSession::Restored(quint64 generation, std::optional<std::vector<RecordedGroup>> groups) {
    if (generation != d->restoreGeneration || !d->restore)
        return; // abandoned, its call already on the way
    d->restore.reset();
    std::vector<PathRound> rounds = std::move(d->roundsDuringRestore);
    d->roundsDuringRestore.clear();
    if (!groups || groups->empty())
        return;
    // The recorded minutes first, then the rounds that came while they were read.
    d->figures.Reset(d->host);
    for (const RecordedGroup& group : *groups)
        if (rounds.empty() || group.atMs < rounds.front().startedAtMs)
            d->figures.AddRecorded(group.atMs, group.hops);
    for (const PathRound& round : rounds)
        d->figures.AddRound(round);
    emit Changed(Snapshot());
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
        StartRestore();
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
    return Named(d->figures.Snapshot());
}

PathSnapshot PathSession::Named(PathSnapshot snapshot) const {
    for (HopRow& row : snapshot.rows)
        if (row.address)
            row.name = d->names.NameOf(row.addressText);
    return snapshot;
}

void PathSession::TakeRound(const PathRound& round) {
    if (round.host != d->host || !IsRunning())
        return; // a round of the former host, or one that came after the stop
    d->figures.AddRound(round);
    if (d->restore && d->roundsDuringRestore.size() < kMaxRoundsDuringRestore)
        d->roundsDuringRestore.push_back(round);
    if (d->recording)
        d->writer.Add(d->host, round, d->intervalMs, d->figures.HostHop());
    emit RoundAdded(round);
    // Every round: the timelines, which cost the most, only when the window shows them.
    emit Changed(Named(d->figures.Snapshot(d->windowOpen)));
}
