// Reads a day's log file on a thread of its own and hands the samples back as a queued call
// on the thread that owns the loader (the window's thread), so a long file never holds up the
// window. The owner never waits for a reading: a newer Start or the loader's end abandons the
// one still running (it stops within one chunk, on its own thread, and its result never
// arrives). Start, IsReading and the destructor belong to the owner's thread; done runs there.
#pragma once

#include "DayLogReader.h"

#include <QObject>
#include <functional>
#include <memory>

class DayLogLoader final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(DayLogReading)>;
    // ReadDayLog, or a stand-in for a test (one that keeps a read waiting); any thread.
    using Reader = std::function<DayLogReading(const QString& path, QDate day, qint64 byteLimit,
                                               const std::atomic<bool>* abandon)>;

    explicit DayLogLoader(QObject* parent = nullptr, Reader reader = nullptr)
        : QObject(parent), reader_(reader ? std::move(reader) : Reader(ReadDayLog)) {}
    // Abandons a read still running without waiting for it.
    ~DayLogLoader() override;

    // Starts reading the first byteLimit bytes of path (all of it when negative, never more
    // than kDayLogReadLimit) for day; done runs on the owner's thread with the samples. A read
    // still running is abandoned: its done never runs.
    void Start(const QString& path, QDate day, qint64 byteLimit, Done done);
    bool IsReading() const { return reading_; }
    // Readings begun and still running on their threads, abandoned ones included (any thread;
    // for tests).
    static int RunningReads();

private:
    struct Handoff; // shared with one reading thread: where its result may go

    void Finish(quint64 generation, DayLogReading reading);
    void Abandon();

    Reader reader_;
    std::shared_ptr<Handoff> handoff_;
    Done done_;
    quint64 generation_ = 0;
    bool reading_ = false;
};
