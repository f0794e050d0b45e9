/*
 * Reads NotifyAfter and the line's options from the profile into one rule.
 */
#include "OutageRule.h"

OutageRule ReadOutageRule(ProfileAccess& profile) {
    OutageRule rule;
    rule.notifyAfter = ReadNotifyAfter(profile);
    rule.line = ReadLineQualityOptions(profile);
    return rule;
}
