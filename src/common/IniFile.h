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
// - Names and values are UTF-8; bytes that are not valid UTF-8 are read as Latin-1.
//
// How a key is written:
// - The value is cut at its first CR, LF or NUL, so that it can never start a new line.
// - An existing key keeps its line up to the "=" and the blanks after it; only the value is
//   replaced. A missing key is added after the last non-blank line of its section, a missing
//   section at the end of the file. New lines take the file's first line end (CR LF for a
//   new file or a file without one); a new file is UTF-8 without byte-order mark.
// - The file is replaced atomically (a crash never leaves half a file). Where the folder does
//   not allow a new file but the file itself is writable, the file is written in place.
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

// The value of the key in the file; nullopt when the file cannot be read or has no such key.
std::optional<QString> IniReadValue(const QString& path, const QString& section,
                                    const QString& key);

// Writes the key into the file; false when the file was left as it was. Nothing is written
// when an existing file cannot be read.
bool IniWriteValue(const QString& path, const QString& section, const QString& key,
                   const QString& value);
