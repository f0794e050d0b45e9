#include "DayLogLoader.h"

#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::atomic<int> runningReads{0};
} // namespace

// What a reading thread shares with its loader. The owner clears owner (under the mutex) when
// it abandons the reading; the thread posts its result only while owner is set, so no call
// ever reaches a loader that is gone, and Qt drops a call still queued when the loader goes.
struct DayLogLoader::Handoff {
    std::mutex mutex;
    DayLogLoader* owner = nullptr;
    std::atomic<bool> abandoned{false};
};

DayLogLoader::~DayLogLoader() {
    Abandon();
}

int DayLogLoader::RunningReads() {
    return runningReads.load();
}

void DayLogLoader::Abandon() {
    if (!handoff_)
        return;
    handoff_->abandoned = true;
    {
        const std::lock_guard lock(handoff_->mutex);
        handoff_->owner = nullptr;
    }
    handoff_.reset();
    done_ = nullptr;
    reading_ = false;
}

void DayLogLoader::Start(const QString& path, QDate day, qint64 byteLimit, Done done) {
    Abandon();
    auto handoff = std::make_shared<Handoff>();
    handoff->owner = this;
    handoff_ = handoff;
    done_ = std::move(done);
    reading_ = true;
    const quint64 generation = ++generation_;
    ++runningReads;
    // The thread owns copies of everything it touches and is never joined: a file system that
    // keeps a read waiting holds up that thread alone.
    std::thread([reader = reader_, handoff, path, day, byteLimit, generation] {
        DayLogReading reading = reader(path, day, byteLimit, &handoff->abandoned);
        {
            const std::lock_guard lock(handoff->mutex);
            if (DayLogLoader* owner = handoff->owner) {
                QMetaObject::invokeMethod(
                    owner,
                    [owner, generation, reading = std::move(reading)]() mutable {
                        owner->Finish(generation, std::move(reading));
                    },
                    Qt::QueuedConnection);
            }
        }
        --runningReads;
    }).detach();
}

void DayLogLoader::Finish(quint64 generation, DayLogReading reading) {
    if (generation != generation_ || !reading_)
        return; // an abandoned reading whose call was already on its way
    reading_ = false;
    handoff_.reset();
    Done done = std::move(done_);
    done_ = nullptr;
    if (done)
        done(std::move(reading));
}
