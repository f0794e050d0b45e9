// Where the ping cycle hands each measurement: the day chart draws it and logs it.
#pragma once

#include <QDateTime>
#include <QtGlobal>

class SampleRecorder {
public:
    virtual ~SampleRecorder() = default;
    // ms is the round-trip time in milliseconds, or -1 for a failed echo; interval in s.
    virtual void RecordSample(const QDateTime& time, qint32 intervalSeconds, qint32 ms) = 0;
};
