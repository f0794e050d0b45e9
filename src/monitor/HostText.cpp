/*
 * Keeps the text before the first CR, LF or NUL, then applies TrimBlanks.
 */
#include "HostText.h"

#include "common/TrimBlanks.h"

QString HostFromText(const QString& text) {
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n' && text[end] != u'\0')
        ++end;
    return TrimBlanks(text.first(end));
}
