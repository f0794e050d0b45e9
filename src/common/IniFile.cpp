#include "IniFile.h"

#include <QStringDecoder>

namespace {

// One line of the content: [begin, end) is its text, next is where the following line
// starts (end plus the length of its line end). Lines are found one after the other, never
// collected: a file of millions of lines costs no memory beyond its own bytes.
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

enum class LineKind { Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArrayView name;    // section or key name, without surrounding blanks (into content)
    qsizetype valueBegin{}; // key lines: the first byte of the value after "=" and blanks
};

const QByteArray kBom("\xEF\xBB\xBF");

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView TrimBlanksAndTabs(QByteArrayView bytes) {
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && IsBlankOrTab(bytes[first]))
        ++first;
    while (last > first && IsBlankOrTab(bytes[last - 1]))
        --last;
    return bytes.sliced(first, last - first);
}

qsizetype BodyStart(const QByteArray& content) {
    return content.startsWith(kBom) ? 3 : 0;
}

// The line that starts at pos (pos < content's size).
Line LineAt(const QByteArray& content, qsizetype pos) {
    const char* data = content.constData();
    const qsizetype size = content.size();
    qsizetype end = pos;
    while (end < size && data[end] != '\r' && data[end] != '\n')
        ++end;
    qsizetype next = end;
    if (next < size && data[next] == '\r')
        ++next;
    if (next < size && data[next] == '\n')
        ++next;
    return {pos, end, next};
}

ParsedLine Parse(const QByteArray& content, const Line& line) {
    ParsedLine parsed;
    qsizetype pos = line.begin;
    while (pos < line.end && IsBlankOrTab(content[pos]))
        ++pos;
    if (pos == line.end)
        return parsed;
    const QByteArrayView text(content.constData() + pos, line.end - pos);
    if (text[0] == '[') {
        qsizetype close = text.indexOf(']');
        if (close < 0)
            close = text.size();
        parsed.kind = LineKind::Section;
        parsed.name = TrimBlanksAndTabs(text.sliced(1, close - 1));
        return parsed;
    }
    if (text[0] == ';')
        return parsed;
    const qsizetype equals = text.indexOf('=');
    if (equals < 0)
        return parsed;
    parsed.kind = LineKind::Key;
    parsed.name = TrimBlanksAndTabs(text.first(equals));
    parsed.valueBegin = pos + equals + 1;
    while (parsed.valueBegin < line.end && IsBlankOrTab(content[parsed.valueBegin]))
        ++parsed.valueBegin;
    return parsed;
}

// UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise. A U+FEFF at the start stays part of
// the text, as the writer keeps it: a name or value that starts with it is found again.
QString DecodeText(QByteArrayView bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool IsAscii(QByteArrayView bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

// A name the caller looks for: its UTF-8 bytes are kept for a quick comparison with the
// (mostly ASCII) names of the file; anything beyond ASCII is compared as decoded text.
class WantedName {
public:
    explicit WantedName(const QString& name)
        : text_(name), bytes_(name.toUtf8()), ascii_(IsAscii(bytes_)) {}

    bool Matches(QByteArrayView name) const {
        if (ascii_ && IsAscii(name)) {
            return name.size() == bytes_.size() &&
                   qstrnicmp(name.data(), name.size(), bytes_.constData(), bytes_.size()) == 0;
        }
        return DecodeText(name).compare(text_, Qt::CaseInsensitive) == 0;
    }

private:
    QString text_;
    QByteArray bytes_;
    bool ascii_;
};

// CR, LF and NUL are single bytes in UTF-8 and never part of a longer sequence.
QByteArray CutAtLineBreak(const QString& text) {
    QByteArray bytes = text.toUtf8();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n' || bytes[i] == '\0') {
            bytes.truncate(i);
            break;
        }
    }
    return bytes;
}

// The first line end of the content: CR LF, LF or a lone CR; CR LF when it has none.
QByteArray LineEndOf(const QByteArray& content) {
    for (qsizetype pos = BodyStart(content); pos < content.size();) {
        const Line line = LineAt(content, pos);
        if (line.next > line.end)
            return content.mid(line.end, line.next - line.end);
        pos = line.next;
    }
    return QByteArrayLiteral("\r\n");
}

// The header line of the first section with that name.
std::optional<Line> FindSection(const QByteArray& content, const WantedName& section) {
    for (qsizetype pos = BodyStart(content); pos < content.size();) {
        const Line line = LineAt(content, pos);
        pos = line.next;
        if (line.begin == line.end)
            continue; // an empty line: the commonest line of a padded file, nothing to parse
        const ParsedLine header = Parse(content, line);
        if (header.kind == LineKind::Section && section.Matches(header.name))
            return line;
    }
    return std::nullopt;
}

// The first key line of that name in the section that starts after header, and the last
// non-blank line of the section (the section line itself when it holds nothing). One walk
// over the section's lines, up to the key or the next section.
struct KeyLookup {
    std::optional<Line> key;
    ParsedLine parsed;
    Line lastFilled;
};

KeyLookup FindKey(const QByteArray& content, const Line& header, const WantedName& key) {
    KeyLookup lookup;
    lookup.lastFilled = header;
    for (qsizetype pos = header.next; pos < content.size();) {
        const Line line = LineAt(content, pos);
        pos = line.next;
        if (line.begin == line.end)
            continue;
        const ParsedLine parsed = Parse(content, line);
        if (parsed.kind == LineKind::Section)
            break;
        if (parsed.kind == LineKind::Key && key.Matches(parsed.name)) {
            lookup.key = line;
            lookup.parsed = parsed;
            return lookup;
        }
        if (!TrimBlanksAndTabs(QByteArrayView(content).sliced(line.begin, line.end - line.begin))
                 .isEmpty())
            lookup.lastFilled = line;
    }
    return lookup;
}

QByteArray Joined(std::initializer_list<QByteArrayView> parts) {
    qsizetype size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    QByteArray result;
    result.reserve(size);
    for (const QByteArrayView part : parts)
        result.append(part);
    return result;
}

} // namespace

std::optional<QString> IniFindValue(const QByteArray& content, const QString& section,
                                    const QString& key) {
    const auto found = FindSection(content, WantedName(section));
    if (!found)
        return std::nullopt;
    const KeyLookup lookup = FindKey(content, *found, WantedName(key));
    if (!lookup.key)
        return std::nullopt;
    QByteArrayView value = TrimBlanksAndTabs(QByteArrayView(content).sliced(
        lookup.parsed.valueBegin, lookup.key->end - lookup.parsed.valueBegin));
    const qsizetype nul = value.indexOf('\0');
    if (nul >= 0)
        value = TrimBlanksAndTabs(value.first(nul));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return DecodeText(value);
}

QByteArray IniSetValue(const QByteArray& content, const QString& section, const QString& key,
                       const QString& value) {
    const QByteArray keyLine = CutAtLineBreak(key) + '=' + CutAtLineBreak(value);
    const QByteArrayView all(content);

    const auto found = FindSection(content, WantedName(section));
    if (!found) {
        const QByteArray lineEnd = LineEndOf(content);
        const bool needsEnd = content.size() > BodyStart(content) && !content.endsWith('\r') &&
                              !content.endsWith('\n');
        return Joined({all, needsEnd ? QByteArrayView(lineEnd) : QByteArrayView(), "[",
                       CutAtLineBreak(section), "]", lineEnd, keyLine, lineEnd});
    }

    const KeyLookup lookup = FindKey(content, *found, WantedName(key));
    if (lookup.key) {
        // The whole line becomes the key's own name (as the file spells it) "=" value: a
        // rewrite never keeps or adds blanks, so the same value again leaves the file as it is.
        return Joined({all.first(lookup.key->begin), lookup.parsed.name, "=", CutAtLineBreak(value),
                       all.sliced(lookup.key->end)});
    }
    const QByteArray lineEnd = LineEndOf(content);
    const Line& after = lookup.lastFilled;
    const QByteArrayView ownEnd = after.next > after.end ? QByteArrayView() : lineEnd;
    // A lone CR in front of a following LF would join it into one line end and swallow the
    // blank line it belongs to.
    const bool joinsNextLf =
        lineEnd == "\r" && after.next < content.size() && content.at(after.next) == '\n';
    const QByteArrayView keyEnd = !ownEnd.isEmpty() ? QByteArrayView()
                                  : joinsNextLf     ? "\r\n"
                                                    : QByteArrayView(lineEnd);
    return Joined({all.first(after.next), ownEnd, keyLine, keyEnd, all.sliced(after.next)});
}
