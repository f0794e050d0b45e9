// Fuzzes the settings file: a random file in a temp folder, a read of some keys through the
// program's profile access, a write of one key, then what the writer promises: the file still
// reads, the written key gives back its value, and every other line stays byte for byte.
//
// Input: one flags byte, then section 0xFF key 0xFF value 0xFF file content (UTF-8 texts).
// The flags byte:
//   0xF0..0xF7  the value is repeated to kProfileValueMaxChars - 4 + (flags & 7) characters,
//               to cross the limit of a read; rare, as such a run costs as much as hundreds
//   0x80..0x8F  no file at all (the content is not written)
//   any other   the file holds the content
#include "FuzzInput.h"
#include "common/IniFile.h"
#include "common/IniFileOnDisk.h"
#include "common/ProfileSettings.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <algorithm>

namespace {

const QByteArray kBom("\xEF\xBB\xBF");
const QString kDefault = QStringLiteral("<no such key>");
constexpr size_t kMaxKeysChecked = 64;

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

QByteArray TrimBlanksAndTabs(QByteArray bytes) {
    while (!bytes.isEmpty() && IsBlankOrTab(bytes.back()))
        bytes.chop(1);
    qsizetype first = 0;
    while (first < bytes.size() && IsBlankOrTab(bytes.at(first)))
        ++first;
    return bytes.sliced(first);
}

// Scans go through indexOf (memchr), not byte by byte: every compare the fuzzer's code makes is
// traced, which made long values a hundred times slower than the code under test.
QByteArray CutAtLineBreak(QByteArray bytes) {
    for (const char c : {'\r', '\n', '\0'}) {
        const qsizetype at = bytes.indexOf(c);
        if (at >= 0)
            bytes.truncate(at);
    }
    return bytes;
}

// A read returns at most kProfileValueMaxChars, never half of a surrogate pair.
QString CutToReadLimit(QString text) {
    if (text.size() > kProfileValueMaxChars) {
        text.truncate(kProfileValueMaxChars);
        if (text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

// What a read of a key written with this value gives back: the value up to its first line
// break or NUL, without surrounding blanks and tabs, without one pair of enclosing quotes.
QString ValueAsRead(const QString& written) {
    QByteArray bytes = TrimBlanksAndTabs(CutAtLineBreak(written.toUtf8()));
    if (bytes.size() >= 2 && (bytes.front() == '"' || bytes.front() == '\'') &&
        bytes.back() == bytes.front())
        bytes = bytes.mid(1, bytes.size() - 2);
    // Decoded as the reader does: a U+FEFF at the start stays (QString::fromUtf8 drops it).
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    return CutToReadLimit(decoder.decode(bytes));
}

// A name that the file can hold as it is: no line break or NUL, no blank or tab around it,
// no "]" in a section name; a key name without "=" that does not start a section or comment.
bool IsPlainName(const QByteArray& name, bool isKey) {
    if (name != CutAtLineBreak(name) || name != TrimBlanksAndTabs(name))
        return false;
    if (isKey)
        return !name.contains('=') && !name.startsWith('[') && !name.startsWith(';');
    return !name.contains(']');
}

QString StretchTo(const QString& text, qsizetype length) {
    const QString unit = text.isEmpty() ? QStringLiteral("x") : text;
    QString stretched;
    stretched.reserve(length + unit.size());
    while (stretched.size() < length)
        stretched += unit;
    stretched.truncate(length);
    if (!stretched.isEmpty() && stretched.back().isHighSurrogate())
        stretched.chop(1);
    return stretched;
}

struct RawLine {
    QByteArray text;
    QByteArray end; // CR LF, LF, a lone CR, or empty for a last line without end
    bool operator==(const RawLine&) const = default;
};

// Lines end at CR LF, LF or a lone CR.
std::vector<RawLine> SplitRawLines(const QByteArray& body) {
    std::vector<RawLine> lines;
    qsizetype pos = 0;
    qsizetype nextCr = -1;
    qsizetype nextLf = -1;
    while (pos < body.size()) {
        if (nextCr >= 0 && nextCr < pos)
            nextCr = -1;
        if (nextLf >= 0 && nextLf < pos)
            nextLf = -1;
        if (nextCr < 0)
            nextCr = body.indexOf('\r', pos);
        if (nextLf < 0)
            nextLf = body.indexOf('\n', pos);
        if (nextCr < 0)
            nextCr = body.size() + 1; // none: look no more
        if (nextLf < 0)
            nextLf = body.size() + 1;
        const qsizetype end = std::min({nextCr, nextLf, body.size()});
        qsizetype next = end;
        if (next < body.size() && body[next] == '\r')
            ++next;
        if (next < body.size() && body[next] == '\n')
            ++next;
        lines.push_back({body.mid(pos, end - pos), body.mid(end, next - end)});
        pos = next;
    }
    return lines;
}

QByteArray Body(const QByteArray& content) {
    return content.startsWith(kBom) ? content.mid(kBom.size()) : content;
}

// The line end that new lines take: the file's first one, CR LF when it has none.
QByteArray NewLineEnd(const QByteArray& content) {
    for (const RawLine& line : SplitRawLines(Body(content))) {
        if (!line.end.isEmpty())
            return line.end;
    }
    return QByteArrayLiteral("\r\n");
}

bool LooksLikeKeyLine(const QByteArray& text) {
    const QByteArray trimmed = TrimBlanksAndTabs(text);
    return !trimmed.startsWith('[') && !trimmed.startsWith(';') && trimmed.contains('=');
}

// The writer may change the file in one of three ways: the value of one key line; one key line
// inserted (and a line end given to a last line that had none); or a section line and a key
// line appended at the end. Every other line stays as it was, byte for byte and in order.
void RequireOtherLinesKept(const QByteArray& before, const QByteArray& after,
                           const QByteArray& sectionLine, const QByteArray& keyLine,
                           const QByteArray& newValue) {
    Require(before.startsWith(kBom) == after.startsWith(kBom), "the byte-order mark is kept");
    const std::vector<RawLine> old = SplitRawLines(Body(before));
    const std::vector<RawLine> now = SplitRawLines(Body(after));
    const QByteArray lineEnd = NewLineEnd(before);

    size_t prefix = 0;
    while (prefix < old.size() && prefix < now.size() && old[prefix] == now[prefix])
        ++prefix;
    size_t suffix = 0;
    while (suffix < std::min(old.size(), now.size()) - prefix &&
           old[old.size() - 1 - suffix] == now[now.size() - 1 - suffix])
        ++suffix;
    const std::vector<RawLine> gone(old.begin() + qsizetype(prefix), old.end() - qsizetype(suffix));
    const std::vector<RawLine> added(now.begin() + qsizetype(prefix),
                                     now.end() - qsizetype(suffix));
    if (gone.empty() && added.empty())
        return; // the key already held that value

    if (gone.size() == 1 && added.size() == 1 && LooksLikeKeyLine(gone[0].text)) {
        const QByteArray text = gone[0].text;
        Require(added[0].text == TrimBlanksAndTabs(text.first(text.indexOf('='))) + '=' + newValue,
                "a changed key line becomes its key as the file spells it, \"=\" and the new "
                "value, without the blanks it had");
        Require(added[0].end == gone[0].end, "a changed key line keeps its line end");
        return;
    }

    // Lines inserted. Only a last line without line end may change: it gets one.
    size_t next = 0;
    if (!gone.empty()) {
        Require(gone.size() == 1 && suffix == 0 && gone[0].end.isEmpty(),
                "no line of the file is lost or changed but the written key's (or a last line "
                "without line end, which gets one)");
        Require(!added.empty() && added[0].text == gone[0].text && added[0].end == lineEnd,
                "a last line without line end keeps its text and gets the file's line end");
        next = 1;
    }
    const std::vector<RawLine> inserted(added.begin() + qsizetype(next), added.end());
    const bool atEnd = suffix == 0;
    // New lines take the file's line end; the end of the line they follow or CR LF keep a lone
    // CR from merging with an LF that follows, and are as good.
    const QByteArray precedingEnd = prefix + next > 0 ? now[prefix + next - 1].end : QByteArray();
    auto fitsFile = [&](const QByteArray& end) {
        return end == lineEnd || end == precedingEnd || (lineEnd == "\r" && end == "\r\n");
    };
    if (inserted.size() == 2) {
        Require(atEnd, "a new section is added at the end of the file");
        Require(inserted[0].text == sectionLine && fitsFile(inserted[0].end),
                "a new section line is \"[\" section \"]\" with the file's line end");
        Require(inserted[1].text == keyLine && inserted[1].end == inserted[0].end,
                "a new key line is key \"=\" value with the file's line end");
        return;
    }
    Require(inserted.size() == 1, "at most the section line and the key line are added");
    Require(inserted[0].text == keyLine, "a new key line is key \"=\" value");
    // A key line added after a last line that had no end has none itself.
    Require(fitsFile(inserted[0].end) || (atEnd && next == 1 && inserted[0].end.isEmpty()),
            "a new key line ends with the file's line end");
}

// UTF-8 where the bytes are valid UTF-8, Latin-1 otherwise, as the reader decodes names; a
// U+FEFF at the start is part of the name.
QString DecodeName(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString::fromLatin1(bytes) : text;
}

struct KeyName {
    QString section;
    QString key;
};

// Section and key names as they stand in the file, to read them before and after the write.
std::vector<KeyName> KeysIn(const QByteArray& content) {
    std::vector<KeyName> keys;
    QString section;
    for (const RawLine& line : SplitRawLines(Body(content))) {
        const QByteArray trimmed = TrimBlanksAndTabs(line.text);
        if (trimmed.startsWith('[')) {
            const qsizetype close = trimmed.indexOf(']');
            section = DecodeName(TrimBlanksAndTabs(trimmed.mid(1, close < 0 ? -1 : close - 1)));
        } else if (LooksLikeKeyLine(line.text) && keys.size() < kMaxKeysChecked) {
            keys.push_back(
                {section, DecodeName(TrimBlanksAndTabs(trimmed.first(trimmed.indexOf('='))))});
        }
    }
    return keys;
}

bool SameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    REQUIRE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const std::vector<QByteArray> fields = SplitFields(data + 1, size - 1, 4);
    const QString section = QString::fromUtf8(fields[0]);
    const QString key = QString::fromUtf8(fields[1]);
    QString value = QString::fromUtf8(fields[2]);
    if ((flags & 0xF8) == 0xF0)
        value = StretchTo(value, kProfileValueMaxChars - 4 + (flags & 0x07));
    const bool noFile = (flags & 0xF0) == 0x80;
    const QByteArray content = noFile ? QByteArray() : fields[3];

    static QTemporaryDir folder; // in $TMPDIR: scripts/fuzz.sh points it at its work folder
    REQUIRE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("Echolotse.ini"));
    QFile::remove(path);
    if (!noFile) {
        QFile file(path);
        REQUIRE(file.open(QIODevice::WriteOnly));
        REQUIRE(file.write(content) == content.size());
    }

    // Reads: the first names the file, later ones use the remembered path.
    ProfileSettings settings;
    const QString read = settings.ReadProfileString(section, key, kDefault, path);
    // Over the size limit a file is neither read nor written; nor is a file written that would
    // come out over it.
    if (content.size() > kIniMaxFileBytes ||
        IniSetValue(content, section, key, value).size() > kIniMaxFileBytes) {
        if (content.size() > kIniMaxFileBytes)
            Require(read == kDefault, "a file over the limit reads as missing");
        settings.WriteProfileString(section, key, value);
        Require(noFile ? !QFile::exists(path) : ReadFile(path) == content,
                "a file over the limit, or a write that would take it there, changes nothing");
        return 0;
    }
    Require(read == CutToReadLimit(IniFindValue(content, section, key).value_or(kDefault)),
            "a read of the file gives what its content holds, or the default");
    const std::vector<KeyName> keys = KeysIn(content);
    std::vector<std::optional<QString>> valuesBefore;
    for (const KeyName& name : keys)
        valuesBefore.push_back(IniFindValue(content, name.section, name.key));

    settings.WriteProfileString(section, key, value);
    const QByteArray written = ReadFile(path);
    Require(written == IniSetValue(content, section, key, value),
            "the file holds what the writer makes of its old content");

    const QByteArray newValue = CutAtLineBreak(value.toUtf8());
    RequireOtherLinesKept(content, written, '[' + CutAtLineBreak(section.toUtf8()) + ']',
                          CutAtLineBreak(key.toUtf8()) + '=' + newValue, newValue);

    // Names the file cannot hold as they are need not read back; for all others the key reads
    // back, every other key keeps its value, and writing the same again changes nothing.
    if (!IsPlainName(section.toUtf8(), false) || !IsPlainName(key.toUtf8(), true))
        return 0;
    Require(settings.ReadProfileString(section, key, kDefault) == ValueAsRead(value),
            "the written key reads back as its value");
    for (size_t i = 0; i < keys.size(); ++i) {
        if (SameName(keys[i].section, section) && SameName(keys[i].key, key))
            continue;
        Require(IniFindValue(written, keys[i].section, keys[i].key) == valuesBefore[i],
                "every other key keeps its value");
    }
    Require(IniSetValue(written, section, key, value) == written,
            "writing the same value again changes nothing: a rewrite never grows a line");
    return 0;
}
