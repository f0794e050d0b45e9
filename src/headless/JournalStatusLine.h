// The status line without a window: every text the ping cycle shows goes to standard output
// as one line with the date and time in front, so that a service manager's journal keeps it.
// The blank that starts each measurement is not written.
#pragma once

#include "common/Clock.h"
#include "monitor/StatusLine.h"

#include <cstdio>

class JournalStatusLine final : public StatusLine {
public:
    JournalStatusLine(const Clock& clock, std::FILE* out = stdout) : clock_(clock), out_(out) {}
    void SetText(const QString& text) override;

private:
    const Clock& clock_;
    std::FILE* out_;
};
