// Writes whole lines to a file descriptor (standard output) on a thread of its own, so that a
// reader that is slow, stopped or gone never holds up the caller: Offer only queues, and a
// line that finds the queue full is refused at once. A reader that is gone (EPIPE) ends the
// writing; SIGPIPE is blocked on the writing thread, so it never ends the program. The
// destructor lets queued lines go out for a short while, but never waits for a stuck reader.
// Offer and the destructor belong to one thread (the program's main thread).
#pragma once

#include <QByteArray>

#include <memory>

class QueuedLineWriter {
public:
    static constexpr qsizetype kMaxQueuedBytes = 64 * 1024;
    static constexpr int kDrainAtEndMs = 250;

    explicit QueuedLineWriter(int fd, qsizetype maxQueuedBytes = kMaxQueuedBytes);
    ~QueuedLineWriter();
    QueuedLineWriter(const QueuedLineWriter&) = delete;
    QueuedLineWriter& operator=(const QueuedLineWriter&) = delete;

    // Queues line (with its line end) for writing; false when it was dropped: the queue is
    // full (the reader is slow) or the reader is gone.
    bool Offer(QByteArray line);
    // The reader has gone away (the pipe is closed): nothing is written any more.
    bool ReaderGone() const;

private:
    struct Shared;
    static void WriteLines(const std::shared_ptr<Shared>& shared);

    std::shared_ptr<Shared> shared_;
};
