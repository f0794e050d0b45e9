// The settings that decide what an outage ("Ausfall") and a bad stretch ("schlecht") are: the
// down count NotifyAfter and the line's options. The live messages and every list of outages
// (history window, report, web page) use the same, read from the same settings file.
#pragma once

#include "LineQualityOptions.h"
#include "alerts/NotifyAfterSetting.h"
#include "common/ProfileAccess.h"

struct OutageRule {
    qint32 notifyAfter = kDefaultNotifyAfter; // 0: no messages, outages still from three
    LineQualityOptions line;

    bool operator==(const OutageRule&) const = default;
};

// NotifyAfter and the line's keys under [Options] (ReadNotifyAfter, ReadLineQualityOptions).
OutageRule ReadOutageRule(ProfileAccess& profile);
