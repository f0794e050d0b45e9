// Test support: a clock that stands where the test puts it.
#pragma once

#include "common/Clock.h"

class FakeClock final : public Clock {
public:
    QDateTime now{QDate(2001, 3, 5), QTime(10, 15, 0)};
    QDateTime Now() const override { return now; }
};
