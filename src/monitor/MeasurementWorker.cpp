#include "MeasurementWorker.h"

#include <QMetaObject>

#include <condition_variable>
#include <mutex>

// What the window's thread and the worker's thread share. The worker's thread holds its own
// reference, so all of it outlives the MeasurementWorker if a step hangs.
struct MeasurementWorker::Shared {
    std::mutex mutex;
    std::condition_variable wake;
    std::function<void(EchoProbe&)> step;  // the next step to run; empty when none waits
    bool stop = false;                     // the MeasurementWorker is gone: end the thread
    bool running = false;                  // a step is under way on the worker's thread
    MeasurementWorker* receiver = nullptr; // cleared under the mutex when the worker goes
    std::shared_ptr<EchoProbe> probe;
};

MeasurementWorker::MeasurementWorker(std::shared_ptr<EchoProbe> probe)
    : shared_(std::make_shared<Shared>()) {
    shared_->probe = std::move(probe);
    shared_->receiver = this;
    thread_ = std::thread(&MeasurementWorker::Loop, shared_);
}

MeasurementWorker::~MeasurementWorker() {
    bool stepUnderWay = false;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->receiver = nullptr; // from here on, no result is delivered
        shared_->stop = true;
        shared_->step = nullptr;
        stepUnderWay = shared_->running;
    }
    shared_->wake.notify_one();
    // An idle thread ends at once. One inside a step may wait for a name server for a long
    // time (getaddrinfo cannot be interrupted): it is let go, owns what it still touches and
    // ends by itself after its step, or with the process.
    if (stepUnderWay)
        thread_.detach();
    else
        thread_.join();
}

void MeasurementWorker::Measure(const QString& host, const QString& payload, MeasureDone done) {
    Start([host, payload, done = std::move(done),
           shared = std::weak_ptr<Shared>(shared_)](EchoProbe& probe) {
        const QString address = probe.ResolveHost(host);
        EchoReply reply; // zeroed for every echo
        qint32 status = 0;
        // A lookup may outlast the MeasurementWorker (the program ended meanwhile): then no
        // echo follows it.
        if (!address.isEmpty() && StillWanted(shared))
            status = probe.SendEcho(address, payload, reply);
        if (auto alive = shared.lock())
            Deliver(alive, [done, address, status, reply] { done(address, status, reply); });
    });
}

void MeasurementWorker::Start(std::function<void(EchoProbe&)> step) {
    busy_ = true;
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->step = std::move(step);
    }
    shared_->wake.notify_one();
}

bool MeasurementWorker::StillWanted(const std::weak_ptr<Shared>& weak) {
    const std::shared_ptr<Shared> shared = weak.lock();
    if (!shared)
        return false;
    std::lock_guard<std::mutex> lock(shared->mutex);
    return shared->receiver != nullptr;
}

void MeasurementWorker::Deliver(const std::shared_ptr<Shared>& shared, std::function<void()> fn) {
    std::lock_guard<std::mutex> lock(shared->mutex);
    MeasurementWorker* receiver = shared->receiver;
    if (receiver == nullptr)
        return;
    // Posted while the receiver is known to exist; should it go before the call is handled,
    // Qt drops the call with it.
    QMetaObject::invokeMethod(
        receiver,
        [receiver, fn = std::move(fn)] {
            receiver->busy_ = false;
            fn();
        },
        Qt::QueuedConnection);
}

void MeasurementWorker::Loop(std::shared_ptr<Shared> shared) {
    std::unique_lock<std::mutex> lock(shared->mutex);
    for (;;) {
        shared->wake.wait(lock, [&] { return shared->stop || shared->step; });
        if (shared->stop)
            return;
        std::function<void(EchoProbe&)> step = std::move(shared->step);
        shared->step = nullptr;
        shared->running = true;
        lock.unlock();
        step(*shared->probe);
        step = nullptr; // its captures go here, on this thread, before the next wait
        lock.lock();
        shared->running = false;
    }
}
