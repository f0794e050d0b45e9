// The running executable's full path. The autostart entry names it; read anew on every call,
// so the file name is the one the program actually runs under.
#pragma once

#include <QByteArray>
#include <QString>

// The path as the kernel names it, bytes as they are; empty when it does not say (a path
// longer than PATH_MAX: ENAMETOOLONG in *error).
QByteArray ProgramPathBytes(int* error = nullptr);

// The path as text; a name that is not valid UTF-8 comes out with replacement characters, so
// it is for showing, never for naming the file to another program (see ProgramPathForEntry).
QString ProgramPath();

// The path for a text that another program reads back as UTF-8 (the autostart entry): the
// path when its bytes are valid UTF-8 and survive the trip; otherwise an empty path and, in
// problem, why no entry can name the program (German).
struct EntryProgram {
    QString path;
    QString problem;
    EntryProgram(QString path = {}) : path(std::move(path)) {} // NOLINT: a plain path converts
};
EntryProgram ProgramPathForEntry();
EntryProgram EntryProgramFromBytes(const QByteArray& bytes);
