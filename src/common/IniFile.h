// Reading and writing one key of a settings file of the classic sectioned key=value kind.
// ProfileSettings calls it; it works on the file's bytes, so every line it does not change
// stays exactly as it was.
//
// How a file is read:
// - Lines end at CR LF, LF or a lone CR; a UTF-8 byte-order mark at the very start is skipped.
// - A section line starts with "[" (after blanks or tabs); its name runs to the first "]"
//   (or to the line end) without surrounding blanks and tabs. Text after "]" is ignored.
// - Inside a section, a line with "=" is a key line: the key is the text before the first
//   "=", the value the text after it, both without surrounding blanks and tabs; a value
//   enclosed in a matching pair of double or single quotes loses that pair. The value ends
//   at a NUL byte. A line starting with ";" is a comment; lines without "=" and key lines
//   before the first section are not keys.
// - Section and key names match without regard to case. When a section or a key appears
//   twice, the first one counts, for reading and for writing.
// - Names and values are UTF-8; bytes that are not valid UTF-8 are read as Latin-1. A U+FEFF
//   at the start of a name or value is part of it (only the file's own first three bytes
//   EF BB BF are its byte-order mark).
//
// How a key is written:
// - The value is cut at its first CR, LF or NUL, so that it can never start a new line.
// - An existing key's line is replaced whole by its name as the file spells it (without the
//   blanks and tabs around it), "=" and the value; its line end stays. So a rewrite never
//   grows a line and writing the same value twice changes nothing. A missing key is
//   added after the last non-blank line of its section, a missing section at the end of the file.
//   New lines take the file's first line end (CR LF for a new file or a file without one); a new
//   file is UTF-8 without byte-order mark.
// - How the bytes get to and from the disk: IniFileOnDisk.h.
//
// The parsing walks the bytes line by line without collecting them: a file costs about its own
// size in memory to read and twice that to write.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The value of the key in the section of the file's content; nullopt when there is none.
std::optional<QString> IniFindValue(const QByteArray& content, const QString& section,
                                    const QString& key);

// The content with the key in the section set to the value, created where missing.
QByteArray IniSetValue(const QByteArray& content, const QString& section, const QString& key,
                       const QString& value);
