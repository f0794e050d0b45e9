// The time of day and the date, as the program reads them; tests hand in a fake clock
// so that midnight or a whole day can be simulated without waiting.
#pragma once

#include <QDateTime>

class Clock {
public:
    virtual ~Clock() = default;
    // The current local date and time.
    virtual QDateTime Now() const = 0;
};

// The real wall clock (local time).
class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};
