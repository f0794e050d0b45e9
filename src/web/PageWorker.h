// Makes the web page's answers on a thread of its own, so that reading day files and drawing
// pictures never holds up the serving thread, and /metrics with it. One job at a time, first
// come first served, at a lower priority (nice 10) than the rest of the program. What one
// client costs is bounded: each client (its address) has at most
// kPerClient jobs waiting or running, and at most kQueued wait in all; a job beyond either is
// not taken (its request is answered 503 at once). Submit from any thread; the destructor
// drops what waits and returns once the running job has ended (a job that asks Stopping can
// end early).
#pragma once

#include <QByteArray>
#include <QHash>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class PageWorker {
public:
    // A browser opens up to six connections to a page's server, and the page asks for its
    // JSON and pictures on all of them at once: a client is bounded above that.
    static constexpr int kPerClient = 8;
    static constexpr int kQueued = 32;
    using Job = std::function<void()>;

    PageWorker();
    ~PageWorker();
    PageWorker(const PageWorker&) = delete;
    PageWorker& operator=(const PageWorker&) = delete;

    // Queues job for client (runs on the worker's thread); false when it is not taken.
    bool Submit(const QByteArray& client, Job job);
    // Any thread: true once the worker is ending (a running job may stop early).
    bool Stopping() const { return stopping_; }

private:
    struct Queued {
        QByteArray client;
        Job job;
    };
    void Run();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Queued> queue_;
    QHash<QByteArray, int> perClient_; // waiting or running
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};
