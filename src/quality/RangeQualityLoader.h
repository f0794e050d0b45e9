// Reads a range's quality (ReadRangeQuality) on a thread of its own and hands it back as a
// queued call on the thread that owns the loader (the window's thread), keeping the days'
// summaries between loads so that only changed files are read again. A newer Start replaces a
// running one: the old reading ends at its next file and its result is dropped. Start, the
// destructor and Done belong to the owner's thread.
#pragma once

#include "RangeQualityReader.h"

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

class RangeQualityLoader final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(const RangeQuality&)>;

    explicit RangeQualityLoader(QObject* parent = nullptr) : QObject(parent) {}
    ~RangeQualityLoader() override;

    void Start(const QString& folder, const QString& host, QDate first, QDate last,
               const OutageRule& rule, Done done);
    bool IsReading() const { return reading_; }

private:
    void Finish();

    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> cancelled_;
    std::shared_ptr<DayQualityCache> cache_ = std::make_shared<DayQualityCache>();
    QString cacheHost_;
    quint64 startId_ = 0;
    bool reading_ = false;
};
