#include "JournalStatusLine.h"

void JournalStatusLine::SetText(const QString& text) {
    if (text.isEmpty())
        return;
    const QByteArray line = clock_.Now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8() +
                            ' ' + text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), out_);
    std::fflush(out_);
}
