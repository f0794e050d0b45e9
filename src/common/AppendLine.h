// Appends one line to a text file, opening and closing it for that line; the ping log writes
// every row with it.
#pragma once

#include <QString>

// Appends text followed by CR LF, encoded as UTF-8 without a byte-order mark, to the file at
// path (created when missing). The line is written with a single write; if that fails or is
// short (a full disk), the file is cut back to its old size so it keeps whole lines only.
// Failures are silent: the line is lost.
void AppendLine(const QString& text, const QString& path);
