// The program's own files, which no export (report, picture, figures) may replace: the day logs
// "*-PINGPROTOKOLL.CSV", the path day files "*-STRECKE.CSV", the settings file Echolotse.ini
// and its save's temporary copies, the folder's lock ".Echolotse.lock", and the program itself.
// OutputFile asks here before it writes; a pure look at the file system, any thread.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct ProgramOwnFiles {
    // The folders that hold the program's files, as bytes (the data and the settings folder).
    std::vector<QByteArray> folders;
    QByteArray program; // the executable's path; empty: not looked at

    // The running program's folders (FilePlaces) and executable, plus the given folders (the
    // history window's log folder), each as the text that opens it.
    static ProgramOwnFiles OfThisProgram(const std::vector<QString>& moreFolders = {});
};

// Whether a file name (no folder) is spelled like one of the program's files, whatever the
// letter case.
bool IsOwnFileName(const QByteArray& name);

// Whether the entry name of the opened folder folderFd is one of the program's files: the folder
// is one of own.folders (by device and inode, however it was spelled) and the name is spelled
// like one of its files; or the entry, or what a link there points to, is the same file
// (device and inode) as one of them, which also catches hard links elsewhere.
bool IsProgramOwnFile(int folderFd, const QByteArray& name, const ProgramOwnFiles& own);
