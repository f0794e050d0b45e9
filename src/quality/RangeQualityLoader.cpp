#include "RangeQualityLoader.h"

#include <QMetaObject>

RangeQualityLoader::~RangeQualityLoader() {
    Finish();
}

void RangeQualityLoader::Finish() {
    if (cancelled_)
        *cancelled_ = true;
    if (thread_.joinable())
        thread_.join();
}

void RangeQualityLoader::Start(const QString& folder, const QString& host, QDate first, QDate last,
                               const OutageRule& rule, Done done) {
    Finish(); // the running reading stops at its next file
    if (host != cacheHost_) {
        cache_->clear();
        cacheHost_ = host;
    }
    reading_ = true;
    const quint64 id = ++startId_;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    // The thread has the cache to itself until it ends: Start and the destructor join it
    // before touching the cache again.
    thread_ = std::thread([this, id, folder, host, first, last, rule, cancelled = cancelled_,
                           cache = cache_, done = std::move(done)] {
        RangeQualityReading reading = ReadRangeQuality(folder, host, first, last, rule, cache.get(),
                                                       [&] { return bool(*cancelled); });
        if (*cancelled)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, id, done, quality = std::move(reading.quality)] {
                if (id != startId_)
                    return;
                reading_ = false;
                if (thread_.joinable())
                    thread_.join();
                done(quality);
            },
            Qt::QueuedConnection);
    });
}
