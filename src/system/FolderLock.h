// One program per folder, the part that needs no socket: an flock on a lock file beside the
// program (".Echolotse.lock", hidden, so no file look-up counts it). The kernel drops the
// lock with the process, so a crash never leaves a lock that blocks. The holder writes a
// short note into the file (its pid and where it answers); the file is the user's own (mode
// 0600), so a later start of the same user can trust the note. SingleInstance uses it; the
// window's thread or any one thread at a time.
#pragma once

#include <QByteArray>
#include <QString>

class FolderLock {
public:
    enum class State {
        Held,        // this process holds the folder
        Busy,        // another process holds it
        Unavailable, // no lock can be taken here (folder not writable, another user's file
                     // at the lock's name that cannot be removed, no locks on this file system)
    };

    // folder: the program's folder as bytes, ending in "/".
    explicit FolderLock(QByteArray folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    static QByteArray FileName() { return QByteArrayLiteral(".Echolotse.lock"); }
    QByteArray LockPath() const { return path_; }

    // One try, never waits. A lock file that is not a regular file of this user (planted by
    // another user, a link) is replaced first. Busy leaves the holder's note in Note().
    State TryLock();
    bool IsHeld() const { return held_; }
    // Why the last try gave Unavailable.
    QString Problem() const { return problem_; }

    // The holder's note: written by the holder, read by a start that found the folder busy.
    bool WriteNote(const QByteArray& note);
    QByteArray Note() const { return note_; }

    // Removes the lock file and drops the lock (also done by the destructor).
    void Release();

private:
    // Opens the lock file as this user's regular file, replacing anything else once.
    int OpenOwnFile();
    QByteArray ReadNote(int fd) const;

    QByteArray folder_;
    QByteArray path_;
    int fd_ = -1;
    bool held_ = false;
    QByteArray note_;
    QString problem_;
};
