// Saving the history window's exports: a picture as PNG and the figures as CSV, each written
// whole through OutputFile (never through a link, never over one of the program's files; a
// failed write leaves an existing file as it was), and the default file names the save dialogs
// offer. Window's thread.
#pragma once

#include "system/ProgramOwnFiles.h"

#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QPalette>
#include <QString>

// Writes bytes to path; the empty text on success, else a German message naming the file and
// the reason.
QString SaveFileBytes(const QString& path, const QByteArray& bytes, const ProgramOwnFiles& own);
// The picture as PNG at path; as SaveFileBytes.
QString SavePicture(const QString& path, const QImage& picture, const ProgramOwnFiles& own);

// The picture with a title line above it (host and date or range), so that a saved picture says
// what it shows; in the palette's window colours, at the picture's pixel ratio.
QImage TitledPicture(const QImage& picture, const QString& title, const QPalette& palette);

// "<host>-<what>-<yyyy-MM-dd>.<suffix>", the host made safe for a file name (characters a
// file name must not hold become "-").
QString ExportFileName(const QString& host, const QString& what, QDate day, const QString& suffix);
