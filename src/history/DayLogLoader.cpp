#include "DayLogLoader.h"

#include <QMetaObject>
#include <QPointer>

DayLogLoader::~DayLogLoader() {
    if (thread_.joinable())
        thread_.join();
}

void DayLogLoader::Start(const QString& path, QDate day, qint64 byteLimit, Done done) {
    if (thread_.joinable())
        thread_.join();
    reading_ = true;
    // The thread owns copies of everything it touches; only the queued call comes back here,
    // and Qt drops it if the loader is gone by then.
    thread_ = std::thread([this, path, day, byteLimit, done = std::move(done)]() mutable {
        DayLogReading reading = ReadDayLog(path, day, byteLimit);
        QMetaObject::invokeMethod(
            this,
            [this, done = std::move(done), reading = std::move(reading)]() mutable {
                reading_ = false;
                if (thread_.joinable())
                    thread_.join();
                done(std::move(reading));
            },
            Qt::QueuedConnection);
    });
}
