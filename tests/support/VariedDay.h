// Test support: a day's measurements that touch every case of the chart's drawing, for tests
// that draw or read back a day.
#pragma once

#include <QTime>
#include <vector>

struct ChartMeasurement {
    QTime time;
    int interval; // s
    int ms;       // -1 for a failure
};

// Adjoining 1 s bars, wide bars, failures, 0 ms, a tall bar partly covered by a later lower one
// at the same place, a bar cut at midnight.
inline const std::vector<ChartMeasurement> kVariedDay = {
    {QTime(0, 0, 0), 60, 12},    {QTime(0, 1, 0), 60, 0},     {QTime(1, 0, 0), 1, 250},
    {QTime(1, 0, 1), 1, 251},    {QTime(1, 0, 2), 1, -1},     {QTime(2, 30, 0), 1800, 480},
    {QTime(2, 30, 0), 1800, 90}, {QTime(6, 10, 0), 300, -1},  {QTime(9, 59, 59), 5, 999},
    {QTime(12, 0, 0), 60, 37},   {QTime(12, 0, 30), 30, 140}, {QTime(23, 59, 59), 1800, 400},
};
