// Reads a day's log file on a thread of its own and hands the samples back as a queued call
// on the thread that owns the loader (the window's thread), so a long file never holds up the
// window. Start and the destructor belong to the owner's thread; Loaded arrives there too.
#pragma once

#include "DayLogReader.h"

#include <QObject>
#include <functional>
#include <thread>

class DayLogLoader final : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(DayLogReading)>;

    explicit DayLogLoader(QObject* parent = nullptr) : QObject(parent) {}
    // Waits for a read still running; its result is then dropped.
    ~DayLogLoader() override;

    // Starts reading the first byteLimit bytes of path (all of it when negative) for day; done
    // runs on the owner's thread with the samples. A read already running is waited for first.
    void Start(const QString& path, QDate day, qint64 byteLimit, Done done);
    bool IsReading() const { return reading_; }

private:
    std::thread thread_;
    bool reading_ = false;
};
