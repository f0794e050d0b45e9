#include "PageWorker.h"

#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Page work yields to the serving thread and the measuring: a nice value is per thread on
// Linux, and the threads that reading a range starts from here take it over.
constexpr int kPageNice = 10;

} // namespace

PageWorker::PageWorker() : thread_([this] { Run(); }) {}

PageWorker::~PageWorker() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    thread_.join();
}

bool PageWorker::Submit(const QByteArray& client, Job job) {
    {
        std::lock_guard lock(mutex_);
        int& count = perClient_[client];
        if (stopping_ || count >= kPerClient || int(queue_.size()) >= kQueued) {
            if (count == 0)
                perClient_.remove(client);
            return false;
        }
        ++count;
        queue_.push_back({client, std::move(job)});
    }
    wake_.notify_one();
    return true;
}

void PageWorker::Run() {
    pthread_setname_np(pthread_self(), "pages");
    setpriority(PRIO_PROCESS, id_t(gettid()), kPageNice);
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_)
            return;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        next.job();
        next.job = nullptr; // what it holds goes before the client's count does
        lock.lock();
        if (--perClient_[next.client] <= 0)
            perClient_.remove(next.client);
    }
}
