// Appends lines to a text file, opening and closing it for that call; the ping log writes
// every row with it. The name itself is opened, never a symbolic link standing at it.
#pragma once

#include <QString>

// Appends text followed by CR LF, encoded as UTF-8 without a byte-order mark, to the file at
// path (created when missing). The line is written with a single write; if that fails or is
// short (a full disk, the file-size limit), the file is cut back to its old size so it keeps
// whole lines only. A symbolic link, a folder or anything else but an ordinary file at path is
// not written to. Failures are silent: the line is lost.
void AppendLine(const QString& text, const QString& path);

// Appends row as AppendLine does; a file that does not exist yet or is empty (left so by a
// crash between its creation and its first line) gets the header line first, in the same
// write. Either both lines land or neither: a file never holds a row without its header.
void AppendLineAfterHeader(const QString& header, const QString& row, const QString& path);

// The same in an opened folder: fileName (no "/") is opened relative to the handle folder, so
// the row lands in that very folder even when its name now leads elsewhere. Nothing is written
// for a negative handle.
void AppendLineAfterHeaderIn(int folder, const QString& header, const QString& row,
                             const QString& fileName);
