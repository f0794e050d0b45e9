// The status line without a window: every text the ping cycle shows goes to standard output
// as one line with the date and time in front, so that a service manager's journal keeps it.
// The blank that starts each measurement is not written. Writing never holds up measuring: the
// lines go through a QueuedLineWriter, and lines it had to drop (a reader that is slow or has
// stopped reading) are counted and said before the next line that gets through:
// "(12 Statuszeilen ausgelassen)". The program's main thread only.
#pragma once

#include "QueuedLineWriter.h"
#include "common/Clock.h"
#include "monitor/StatusLine.h"

#include <cstdio>

class JournalStatusLine final : public StatusLine {
public:
    JournalStatusLine(const Clock& clock, std::FILE* out = stdout,
                      qsizetype maxQueuedBytes = QueuedLineWriter::kMaxQueuedBytes);
    void SetText(const QString& text) override;

    // "(1 Statuszeile ausgelassen)", "(12 Statuszeilen ausgelassen)".
    static QString DroppedText(qint64 dropped);

private:
    const Clock& clock_;
    QueuedLineWriter writer_;
    qint64 dropped_ = 0;
};
