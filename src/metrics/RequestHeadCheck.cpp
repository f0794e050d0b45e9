#include "RequestHeadCheck.h"

#include <QList>

namespace {

constexpr int kBadRequest = 400;
constexpr int kHeadTooLarge = 431;

// Where the blank line that ends a head ends (after its last LF), or -1; lines end in CRLF or
// a bare LF.
qsizetype HeadEnd(QByteArrayView bytes, qsizetype from) {
    for (qsizetype i = std::max<qsizetype>(0, from); i < bytes.size(); ++i) {
        if (bytes[i] != '\n' || i == 0)
            continue;
        if (bytes[i - 1] == '\n')
            return i + 1;
        if (bytes[i - 1] == '\r' && i >= 2 && bytes[i - 2] == '\n')
            return i + 1;
    }
    return -1;
}

int HexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(c | 0x20);
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// True when the path of the request line's target holds a percent-escape of a character that
// needs none (a letter, digit, "-", ".", "_" or "~"): the URL parser reads such a path as
// another one ("/%6detrics" as /metrics), so routing and the Host rule would judge a path
// that was not sent.
bool EscapesUnreserved(QByteArrayView requestLine) {
    const qsizetype start = requestLine.indexOf(' ');
    if (start < 0)
        return false;
    QByteArrayView target = requestLine.sliced(start + 1);
    const qsizetype end = target.indexOf(' ');
    if (end >= 0)
        target = target.first(end);
    for (qsizetype i = 0; i + 2 < target.size() && target[i] != '?' && target[i] != '#'; ++i) {
        if (target[i] != '%')
            continue;
        const int high = HexValue(target[i + 1]);
        const int low = HexValue(target[i + 2]);
        if (high < 0 || low < 0)
            continue;
        const char c = char(high * 16 + low);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~')
            return true;
    }
    return false;
}

} // namespace

int RequestHeadCheck::Feed(QByteArrayView bytes) {
    while (verdict_ == 0 && !bytes.isEmpty()) {
        if (bodyLeft_ > 0) {
            const qsizetype skipped = qsizetype(std::min<qint64>(bodyLeft_, bytes.size()));
            bodyLeft_ -= skipped;
            bytes = bytes.sliced(skipped);
            continue;
        }
        const qsizetype before = head_.size();
        head_.append(bytes.first(std::min(bytes.size(), kMaxHeadBytes + 1 - before)));
        const qsizetype end = HeadEnd(head_, before - 2);
        if (end < 0) {
            if (head_.size() > kMaxHeadBytes)
                verdict_ = kHeadTooLarge;
            return verdict_;
        }
        qint64 bodyLength = 0;
        verdict_ = Check(QByteArrayView(head_).first(end), bodyLength);
        head_.clear();
        bodyLeft_ = bodyLength;
        // What of bytes lies beyond this head belongs to its body or the next request.
        bytes = bytes.sliced(end - before);
    }
    return verdict_;
}

int RequestHeadCheck::Check(QByteArrayView head, qint64& bodyLength) {
    bodyLength = 0;
    bool lengthSeen = false;
    const QList<QByteArray> lines = head.toByteArray().split('\n');
    // The first non-empty line is the request line (blank lines before it are allowed).
    bool requestLineSeen = false;
    for (const QByteArray& whole : lines) {
        const QByteArrayView line = QByteArrayView(whole).trimmed();
        if (!requestLineSeen) {
            requestLineSeen = !line.isEmpty();
            if (EscapesUnreserved(line))
                return kBadRequest;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue; // the parser decides on lines that are no header
        const QByteArray name = line.first(colon).trimmed().toByteArray().toLower();
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (name == "transfer-encoding")
            return kBadRequest;
        if (name != "content-length")
            continue;
        if (value.isEmpty() || value.size() > 15)
            return kBadRequest;
        qint64 length = 0;
        for (const char c : value) {
            if (c < '0' || c > '9')
                return kBadRequest;
            length = length * 10 + (c - '0');
        }
        if (lengthSeen && length != bodyLength)
            return kBadRequest;
        lengthSeen = true;
        bodyLength = length;
    }
    return 0;
}
