// The program-wide monitor state: which host, how often, on or off. One instance is made at
// start and handed to the scheduler, the ping cycle, the settings loader and the ping log.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <optional>

inline constexpr int kIntervalCount = 17;

struct MonitorState {
    QString HostName;                                   // trimmed of blanks
    std::array<qint32, kIntervalCount> IntervalTable{}; // seconds; filled by LoadSettings
    qint16 IntervalSeconds = 0;                         // the chosen interval, s
    bool MeasuringOn = false;
    qint16 TickCounter = 0;  // timer ticks counted in the current interval
    bool ToggleBusy = false; // true only while ToggleMeasuring runs
    // While the ping cycle hands a finished measurement to the chart and the log: the host that
    // measurement started with, whose log file takes the row. Empty otherwise.
    std::optional<QString> RecordingHost;
};
