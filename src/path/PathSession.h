// The path trace at work: the tracer's rounds go into the figures, into today's path file
// (when recording) and out as snapshots. One session serves every face at once (the "Strecke"
// window, the headless program, the metrics); it runs while at least one of them wants it.
// Lives on the thread that created it (the window's or the headless program's); it hands
// snapshots out on that thread.
#pragma once

#include "HopProbe.h"
#include "PathDayRows.h"
#include "PathSnapshot.h"
#include "common/FolderHandle.h"

#include <QObject>
#include <QString>
#include <memory>

class PathTracer;

class PathSession : public QObject {
    Q_OBJECT
public:
    // folder: where the path day files lie (beside the program, as the ping log's); handle,
    // when given, is that folder opened, and the day file is written relative to it.
    PathSession(std::unique_ptr<PathTracer> tracer, QString folder, QObject* parent = nullptr,
                FolderHandle handle = {});
    ~PathSession() override;

    // The host and interval the main measurement uses; a change restarts the trace.
    void SetTarget(const QString& host, int intervalMs);
    // Why the path is wanted: the window is open, PathTrace=1 is set. It runs while any reason
    // holds and records the day file only while `recording` holds.
    void SetWindowOpen(bool open);
    void SetRecording(bool recording);
    bool IsRunning() const;
    bool IsRecording() const;
    QString Host() const;

    // The figures of the last hour as they are now (today's day file read back after a
    // restart, then every round since). Today's file is read on a thread of its own when the
    // host is set; Changed says when its figures are in.
    PathSnapshot Snapshot() const;

signals:
    // After every round, and when the target changes. After a round the snapshot has its
    // timelines only while the window is open (Snapshot() always has them).
    void Changed(const PathSnapshot& snapshot);
    // The round could not be made (e.g. "Name nicht gefunden"); the window shows it.
    void Problem(const QString& text);
    // Every round as the tracer made it, after the figures took it (the metrics count them).
    void RoundAdded(const PathRound& round);

private:
    struct RestoreHandoff;
    // The snapshot with the reverse names found so far (their lookups start here).
    PathSnapshot Named(PathSnapshot snapshot) const;
    void Update();
    void TakeRound(const PathRound& round);
    void StartRestore();
    void AbandonRestore();
    void Restored(quint64 generation, std::optional<std::vector<RecordedGroup>> groups);

    struct Private;
    std::unique_ptr<Private> d;
};
