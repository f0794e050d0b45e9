#include "QueuedLineWriter.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <deque>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

// Shared by the owner and the writing thread; the thread keeps it alive when the owner has
// left it behind, stuck in a write.
struct QueuedLineWriter::Shared {
    int fd = -1;
    qsizetype maxQueuedBytes = 0;
    std::mutex mutex;
    std::condition_variable wake;     // a line or the end for the thread
    std::condition_variable finished; // the thread has left its loop
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0; // queued and the line in hand
    bool closing = false;
    bool gone = false;
    bool done = false;
};

namespace {

enum class Written { All, Dropped, ReaderGone };

Written WriteAll(int fd, const QByteArray& line) {
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t n = write(fd, line.constData() + sent, size_t(line.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Someone made the descriptor non-blocking: wait for room here, on this thread.
            pollfd p{fd, POLLOUT, 0};
            if (poll(&p, 1, -1) < 0 && errno != EINTR)
                return Written::Dropped;
            continue;
        }
        if (n < 0 && (errno == EPIPE || errno == EBADF || errno == EINVAL))
            return Written::ReaderGone;
        return Written::Dropped; // a full disk, an I/O error: this line is lost, not the next
    }
    return Written::All;
}
} // namespace

QueuedLineWriter::QueuedLineWriter(int fd, qsizetype maxQueuedBytes)
    : shared_(std::make_shared<Shared>()) {
    shared_->fd = fd;
    shared_->maxQueuedBytes = maxQueuedBytes;
    std::thread([shared = shared_] { WriteLines(shared); }).detach();
}

QueuedLineWriter::~QueuedLineWriter() {
    std::unique_lock lock(shared_->mutex);
    shared_->closing = true;
    shared_->wake.notify_one();
    // A reader that keeps up takes the last lines at once; one that is stuck gets no more than
    // this, and the thread is left in its write (it ends when the write returns or with the
    // process).
    shared_->finished.wait_for(lock, std::chrono::milliseconds(kDrainAtEndMs),
                               [this] { return shared_->done; });
}

bool QueuedLineWriter::Offer(QByteArray line) {
    const std::lock_guard lock(shared_->mutex);
    if (shared_->gone || shared_->closing ||
        shared_->queuedBytes + line.size() > shared_->maxQueuedBytes)
        return false;
    shared_->queuedBytes += line.size();
    shared_->queue.push_back(std::move(line));
    shared_->wake.notify_one();
    return true;
}

bool QueuedLineWriter::ReaderGone() const {
    const std::lock_guard lock(shared_->mutex);
    return shared_->gone;
}

void QueuedLineWriter::WriteLines(const std::shared_ptr<Shared>& shared) {
    // A write to a pipe whose reader is gone gives EPIPE here instead of ending the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    pthread_setname_np(pthread_self(), "stdout");

    std::unique_lock lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return !shared->queue.empty() || shared->closing; });
        if (shared->queue.empty())
            break; // closing, and everything is out
        QByteArray line = std::move(shared->queue.front());
        shared->queue.pop_front();
        lock.unlock();
        const Written written = WriteAll(shared->fd, line);
        lock.lock();
        shared->queuedBytes -= line.size();
        if (written == Written::ReaderGone) {
            shared->gone = true;
            shared->queue.clear();
            shared->queuedBytes = 0;
            // The SIGPIPE that came with EPIPE stays pending on this thread, blocked: harmless.
        }
    }
    shared->done = true;
    shared->finished.notify_all();
}
