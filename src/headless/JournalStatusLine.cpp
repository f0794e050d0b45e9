/*
 * Timestamps each non-empty status text and offers it to the queued writer without waiting.
 * Refused lines are only counted, and the next SetText first offers a line that names that count.
 */
#include "JournalStatusLine.h"

JournalStatusLine::JournalStatusLine(const Clock& clock, std::FILE* out, qsizetype maxQueuedBytes)
    : clock_(clock), writer_(fileno(out), maxQueuedBytes) {}

QString JournalStatusLine::DroppedText(qint64 dropped) {
    return dropped == 1 ? QStringLiteral("(1 Statuszeile ausgelassen)")
                        : QStringLiteral("(%1 Statuszeilen ausgelassen)").arg(dropped);
}

void JournalStatusLine::SetText(const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray stamp =
        clock_.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() + ' ';
    if (dropped_ > 0) {
        // If the count line is refused, this text is skipped and counted as well, so the count
        // keeps growing until a line gets through.
        if (!writer_.Offer(stamp + DroppedText(dropped_).toUtf8() + '\n')) {
            ++dropped_;
            return;
        }
        dropped_ = 0;
    }
    if (!writer_.Offer(stamp + text.toUtf8() + '\n'))
        ++dropped_;
}
