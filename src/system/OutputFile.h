// Writes a file the user asked for (the report, a saved picture, the exported figures) without
// ever writing through a link or over one of the program's own files. The folder is opened by
// its bytes and everything after that happens relative to that handle: the name is looked at
// without following it (a link, a folder or anything but a regular file there is refused, and
// so is a program's own file, ProgramOwnFiles), the content goes into a new temporary file of
// that folder (O_EXCL), which is synced and then renamed over the name. A failure leaves an
// existing file as it was and no temporary file behind. One thread at a time per object.
#pragma once

#include "ProgramOwnFiles.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

class OutputFile {
public:
    // path: the target as bytes (QFile::encodeName of a dialog's answer, or a command line's
    // argument as given).
    OutputFile(QByteArray path, ProgramOwnFiles own);
    ~OutputFile(); // removes the temporary file unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens the folder, checks the name and makes the temporary file. The empty text when the
    // content may be written to Device(), else a German message naming the file.
    QString Open();
    // The temporary file, open for writing (after a successful Open).
    QIODevice& Device();
    // Syncs the content and renames it over the name; the empty text or a German message.
    QString Commit();

    // Whether Open's message refuses the name itself (no file name, a link, a folder, not a
    // regular file, one of the program's files) rather than reporting a failure of the system.
    bool Refused() const { return refused_; }

    // The file's name (no folder) as shown in messages.
    QString ShownName() const;

private:
    void Discard();

    QByteArray folder_;
    QByteArray name_;
    ProgramOwnFiles own_;
    int folderFd_ = -1;
    int tempFd_ = -1;
    QByteArray tempName_;
    std::unique_ptr<QIODevice> device_;
    bool refused_ = false;
};

// Open, write bytes, Commit: the empty text or a German message naming the file.
QString WriteOutputFile(const QByteArray& path, const QByteArray& bytes,
                        const ProgramOwnFiles& own);
