#include "HistoryStore.h"

#include "DayLogReader.h"

#include <QMetaObject>
#include <algorithm>
#include <atomic>

namespace {

constexpr int kMaxReadingThreads = 2;
constexpr qint64 kProgressEveryMs = 50;

} // namespace

// One request's files. The reading threads take the next file by index until none is left or
// the request is replaced; nothing else is shared with them.
struct HistoryStore::Job {
    quint64 id = 0;
    QString host;
    std::vector<HostLogFile> files;
    std::atomic<size_t> next{0};
    std::atomic<bool> cancelled{false}; // no further file is begun
    std::atomic<bool> abandoned{false}; // the file in hand is dropped too (the store's end)
    std::atomic<int> running{0};        // reading threads not yet at their end
};

struct HistoryStore::FileDone {
    QString host;
    HostLogFile file;
    bool readable = false;
    DayHourFigures figures;
};

HistoryStore::HistoryStore(QString folder, QObject* parent)
    : QObject(parent), folder_(std::move(folder)) {}

HistoryStore::~HistoryStore() {
    // The threads stop within one chunk; the results they post are dropped with the object.
    if (job_) {
        job_->cancelled = true;
        job_->abandoned = true;
    }
    for (std::thread& thread : threads_)
        thread.join();
    for (auto& [job, threads] : retired_) {
        job->cancelled = true;
        job->abandoned = true;
        for (std::thread& thread : threads)
            thread.join();
    }
}

void HistoryStore::Request(const QString& host, QDate first, QDate last) {
    if (last < first)
        std::swap(first, last);
    JoinFinishedRetired();
    RetireJob();
    const quint64 requestId = nextJobId_++;
    currentRequest_ = requestId;
    requestHost_ = host;
    requestFirst_ = first;
    requestLast_ = last;

    HostCache& cache = hosts_[host];
    cache.listed.clear();
    for (HostLogFile& file : ListHostLogFiles(folder_, host))
        cache.listed.emplace(file.day, std::move(file));
    // A day whose file is gone drops out.
    for (auto it = cache.days.begin(); it != cache.days.end();) {
        if (cache.listed.count(it->first) == 0)
            it = cache.days.erase(it);
        else
            ++it;
    }

    std::vector<HostLogFile> toRead;
    for (auto it = cache.listed.lower_bound(first); it != cache.listed.end() && it->first <= last;
         ++it) {
        const auto held = cache.days.find(it->first);
        if (held == cache.days.end() || held->second.size != it->second.size ||
            held->second.modified != it->second.modified)
            toRead.push_back(it->second);
    }
    if (toRead.empty()) {
        QMetaObject::invokeMethod(
            this,
            [this, requestId, host, first, last] {
                if (requestId == currentRequest_)
                    emit Loaded(host, first, last);
            },
            Qt::QueuedConnection);
        return;
    }
    StartReading(requestId, host, std::move(toRead));
}

void HistoryStore::StartReading(quint64 requestId, const QString& host,
                                std::vector<HostLogFile> files) {
    auto job = std::make_shared<Job>();
    job->id = requestId;
    job->host = host;
    job->files = std::move(files);
    filesDone_ = 0;
    filesTotal_ = int(job->files.size());
    sinceProgress_.start();
    const int threadCount = std::min<int>(kMaxReadingThreads, filesTotal_);
    job->running = threadCount;
    job_ = job;
    // Posted before any result can be: the bar may show at once.
    QMetaObject::invokeMethod(
        this,
        [this, requestId] {
            if (requestId == currentRequest_ && job_ && filesDone_ == 0)
                emit Progress(0, filesTotal_);
        },
        Qt::QueuedConnection);
    for (int i = 0; i < threadCount; ++i) {
        // The store outlives these threads (its destructor joins them), so posting to it is
        // safe; Qt drops what is still queued when the store goes.
        threads_.emplace_back([this, job] {
            while (!job->cancelled) {
                const size_t index = job->next++;
                if (index >= job->files.size())
                    break;
                const HostLogFile& file = job->files[index];
                FileDone done;
                done.host = job->host;
                done.file = file;
                // The store's end abandons the file in hand; a replaced request finishes it.
                const DayLogReading reading =
                    ReadDayLog(file.path, file.day, file.size, &job->abandoned);
                done.readable = reading.opened;
                done.figures = HourFiguresOf(reading.samples);
                QMetaObject::invokeMethod(
                    this, [this, id = job->id, done = std::move(done)] { TakeResult(id, done); },
                    Qt::QueuedConnection);
            }
            --job->running;
        });
    }
}

void HistoryStore::TakeResult(quint64 jobId, const FileDone& done) {
    ++filesRead_;
    // A replaced request's file is still good for the cache when the last listing saw the file
    // as it was read; a late result of a file that has changed or gone since is dropped, so it
    // never covers a newer one.
    HostCache& cache = hosts_[done.host];
    const auto listed = cache.listed.find(done.file.day);
    if (listed != cache.listed.end() && listed->second.size == done.file.size &&
        listed->second.modified == done.file.modified) {
        CachedDay& day = cache.days[done.file.day];
        day.size = done.file.size;
        day.modified = done.file.modified;
        day.readable = done.readable;
        day.figures = done.figures;
    }
    if (!job_ || job_->id != jobId) {
        JoinFinishedRetired();
        return;
    }
    ++filesDone_;
    const bool complete = filesDone_ == filesTotal_;
    if (complete || sinceProgress_.elapsed() >= kProgressEveryMs) {
        sinceProgress_.start();
        emit Progress(filesDone_, filesTotal_);
    }
    if (!complete)
        return;
    for (std::thread& thread : threads_)
        thread.join(); // past their last file: only their exit is left
    threads_.clear();
    job_.reset();
    emit Loaded(requestHost_, requestFirst_, requestLast_);
}

void HistoryStore::RetireJob() {
    if (!job_)
        return;
    job_->cancelled = true;
    retired_.emplace_back(std::move(job_), std::move(threads_));
    threads_.clear();
    job_.reset();
}

void HistoryStore::JoinFinishedRetired() {
    for (auto it = retired_.begin(); it != retired_.end();) {
        if (it->first->running == 0) {
            for (std::thread& thread : it->second)
                thread.join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

const DayHourFigures* HistoryStore::Figures(const QString& host, QDate day) const {
    const auto cache = hosts_.constFind(host);
    if (cache == hosts_.constEnd() || cache->listed.count(day) == 0)
        return nullptr;
    const auto held = cache->days.find(day);
    if (held == cache->days.end() || !held->second.readable)
        return nullptr;
    return &held->second.figures;
}

std::vector<DayHourFigures> HistoryStore::FiguresOver(const QString& host, QDate first,
                                                      QDate last) const {
    if (last < first)
        std::swap(first, last);
    std::vector<DayHourFigures> result;
    const auto cache = hosts_.constFind(host);
    if (cache == hosts_.constEnd())
        return result;
    for (auto it = cache->listed.lower_bound(first); it != cache->listed.end() && it->first <= last;
         ++it) {
        if (const DayHourFigures* figures = Figures(host, it->first))
            result.push_back(*figures);
    }
    return result;
}

QList<QDate> HistoryStore::DaysWithFiles(const QString& host) const {
    QList<QDate> days;
    const auto cache = hosts_.constFind(host);
    if (cache == hosts_.constEnd())
        return days;
    for (const auto& [day, file] : cache->listed)
        days.append(day);
    return days;
}

std::optional<HostLogFile> HistoryStore::File(const QString& host, QDate day) const {
    const auto cache = hosts_.constFind(host);
    if (cache == hosts_.constEnd())
        return std::nullopt;
    const auto it = cache->listed.find(day);
    if (it == cache->listed.end())
        return std::nullopt;
    return it->second;
}

bool HistoryStore::IsLoading() const {
    return job_ != nullptr;
}
