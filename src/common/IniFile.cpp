#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <fcntl.h>
#include <vector>

namespace {

// One line of the content: [begin, end) is its text, next is where the following line
// starts (end plus the length of its line end).
struct Line {
    qsizetype begin;
    qsizetype end;
    qsizetype next;
};

enum class LineKind { Section, Key, Other };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;        // section or key name, without surrounding blanks
    qsizetype valueBegin{}; // key lines: the first byte of the value after "=" and blanks
};

const QByteArray kBom("\xEF\xBB\xBF");

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanksAndTabs(QByteArrayView bytes) {
    qsizetype first = 0;
    qsizetype last = bytes.size();
    while (first < last && IsBlankOrTab(bytes[first]))
        ++first;
    while (last > first && IsBlankOrTab(bytes[last - 1]))
        --last;
    return bytes.sliced(first, last - first).toByteArray();
}

qsizetype BodyStart(const QByteArray& content) {
    return content.startsWith(kBom) ? 3 : 0;
}

std::vector<Line> SplitLines(const QByteArray& content) {
    std::vector<Line> lines;
    qsizetype pos = BodyStart(content);
    const qsizetype size = content.size();
    while (pos < size) {
        qsizetype end = pos;
        while (end < size && content[end] != '\r' && content[end] != '\n')
            ++end;
        qsizetype next = end;
        if (next < size && content[next] == '\r')
            ++next;
        if (next < size && content[next] == '\n' && (next == end || content[end] == '\r'))
            ++next;
        lines.push_back({pos, end, next});
        pos = next;
    }
    return lines;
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

// UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise.
QString DecodeText(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

bool NameMatches(const QByteArray& name, const QString& wanted) {
    return DecodeText(name).compare(wanted, Qt::CaseInsensitive) == 0;
}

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

QByteArray LineEndOf(const QByteArray& content) {
    for (const Line& line : SplitLines(content)) {
        if (line.next > line.end)
            return content.mid(line.end, line.next - line.end);
    }
    return QByteArrayLiteral("\r\n");
}

// Where the key lines of the first section with that name are: the index of its header line
// and the index one past its last line; nullopt when there is no such section.
std::optional<std::pair<size_t, size_t>>
FindSection(const QByteArray& content, const std::vector<Line>& lines, const QString& section) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const ParsedLine header = Parse(content, lines[i]);
        if (header.kind != LineKind::Section || !NameMatches(header.name, section))
            continue;
        size_t end = i + 1;
        while (end < lines.size() && Parse(content, lines[end]).kind != LineKind::Section)
            ++end;
        return std::pair{i, end};
    }
    return std::nullopt;
}

// Overwrites the file with the content and cuts it to the content's length. Room for a longer
// content is reserved first, so that on a full disk nothing changes (QSaveFile's own
// direct-write fallback empties the file first and then, in Qt 6.4, reports success for a
// write cut off by the full disk: the settings file lost its end).
bool WriteInPlace(const QString& path, const QByteArray& content) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return false;
    if (content.size() > file.size() && posix_fallocate(file.handle(), 0, content.size()) != 0)
        return false;
    return file.write(content) == content.size() && file.resize(content.size());
}

} // namespace

std::optional<QString> IniFindValue(const QByteArray& content, const QString& section,
                                    const QString& key) {
    const std::vector<Line> lines = SplitLines(content);
    const auto found = FindSection(content, lines, section);
    if (!found)
        return std::nullopt;
    for (size_t i = found->first + 1; i < found->second; ++i) {
        const ParsedLine parsed = Parse(content, lines[i]);
        if (parsed.kind != LineKind::Key || !NameMatches(parsed.name, key))
            continue;
        QByteArray value = TrimBlanksAndTabs(
            QByteArrayView(content).sliced(parsed.valueBegin, lines[i].end - parsed.valueBegin));
        const qsizetype nul = value.indexOf('\0');
        if (nul >= 0)
            value = TrimBlanksAndTabs(value.first(nul));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.sliced(1, value.size() - 2);
        return DecodeText(value);
    }
    return std::nullopt;
}

QByteArray IniSetValue(const QByteArray& content, const QString& section, const QString& key,
                       const QString& value) {
    const QByteArray valueBytes = CutAtLineBreak(value);
    const std::vector<Line> lines = SplitLines(content);
    const QByteArray lineEnd = LineEndOf(content);
    const QByteArray keyLine = CutAtLineBreak(key) + '=' + valueBytes;
    QByteArray result = content;

    const auto found = FindSection(content, lines, section);
    if (!found) {
        if (content.size() > BodyStart(content) && !content.endsWith('\r') &&
            !content.endsWith('\n'))
            result += lineEnd;
        result += '[' + CutAtLineBreak(section) + ']' + lineEnd + keyLine + lineEnd;
        return result;
    }

    size_t lastFilled = found->first;
    for (size_t i = found->first + 1; i < found->second; ++i) {
        const ParsedLine parsed = Parse(content, lines[i]);
        if (parsed.kind == LineKind::Key && NameMatches(parsed.name, key)) {
            result.replace(parsed.valueBegin, lines[i].end - parsed.valueBegin, valueBytes);
            return result;
        }
        if (!TrimBlanksAndTabs(
                 QByteArrayView(content).sliced(lines[i].begin, lines[i].end - lines[i].begin))
                 .isEmpty())
            lastFilled = i;
    }
    const Line& after = lines[lastFilled];
    const QByteArray ownEnd = after.next > after.end ? QByteArray() : lineEnd;
    // A lone CR in front of a following LF would join it into one line end and swallow the
    // blank line it belongs to.
    const bool joinsNextLf =
        lineEnd == "\r" && after.next < content.size() && content.at(after.next) == '\n';
    const QByteArray keyEnd = joinsNextLf ? QByteArrayLiteral("\r\n") : lineEnd;
    result.insert(after.next, ownEnd + keyLine + (ownEnd.isEmpty() ? keyEnd : QByteArray()));
    return result;
}

std::optional<QString> IniReadValue(const QString& path, const QString& section,
                                    const QString& key) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return IniFindValue(content, section, key);
}

bool IniWriteValue(const QString& path, const QString& section, const QString& key,
                   const QString& value) {
    QByteArray content;
    QFile existing(path);
    if (existing.exists()) {
        // A file that cannot be read is left alone rather than replaced by one key.
        if (!existing.open(QIODevice::ReadOnly))
            return false;
        content = existing.readAll();
        if (existing.error() != QFileDevice::NoError)
            return false;
        existing.close();
    }
    const QByteArray updated = IniSetValue(content, section, key, value);
    QSaveFile file(path);
    // Unbuffered: a failed write (a full disk) shows at once. Buffered, Qt 6.4 lost the error
    // in commit() and put an empty file in the settings file's place.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // No new file may be made beside it (a read-only folder): write the file itself.
        return existing.exists() && WriteInPlace(path, updated);
    }
    if (file.write(updated) != updated.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
