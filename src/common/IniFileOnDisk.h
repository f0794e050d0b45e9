// The settings file on disk: read only as a regular file of bounded size, written by replacing
// it in its own folder. ProfileSettings calls it; IniFile works on the bytes in between.
//
// Every decision is taken on an opened handle or relative to a handle on the folder, never on a
// name looked at before, so that another user who swaps links in a shared folder can neither
// steer a read into a device or a FIFO nor a save onto a file elsewhere:
// - A read opens without blocking (a FIFO at the name cannot hold the program), takes only a
//   regular file (fstat on the handle) of at most kIniMaxFileBytes and reads at most that.
// - A write resolves the name once: the file itself, or, when the name is a symbolic link whose
//   final target is a regular file in the same folder (the same folder by device and inode),
//   that target's name. A copy "<settings file name>.XXXXXX" (six random letters) is made in
//   the folder with O_EXCL, filled, synced and renamed over that name (a rename replaces the
//   name and never follows a link at it). Where the folder takes no new file, the opened
//   target (O_NOFOLLOW, a regular file) is written in place.
// - Paths are bytes: QFile::encodeName of the path given, and nothing decoded on the way, so a
//   folder whose name is not UTF-8 is written where it is, never to a look-alike.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <sys/stat.h>

// The most a settings file may hold: 1 MiB. Every key the program writes, each at its longest
// value (32766 characters, at most 3 bytes each in UTF-8), takes under 400 KiB together; the
// rest is room for the user's own lines. A read costs the file's size in memory and a write
// twice that, so nothing at the file's name can make the program grow beyond a few MiB.
inline constexpr qint64 kIniMaxFileBytes = 1024 * 1024;

enum class IniReadStatus {
    Read,       // content holds the file
    Missing,    // nothing at the name (or a link to nothing)
    Unreadable, // there, but may not be read (permissions, an I/O error)
    NotAFile,   // a FIFO, a device, a folder or a socket: neither read nor written
    TooLarge,   // more than kIniMaxFileBytes: neither read nor written
};

struct IniFileContent {
    IniReadStatus status = IniReadStatus::Missing;
    QByteArray content;  // with Read
    struct stat info {}; // of the opened file, with Read, NotAFile and TooLarge
};

// Whether a file in this state keeps the program from using the settings file: the settings in
// force stay, nothing is written.
inline bool IniFileRefused(IniReadStatus status) {
    return status != IniReadStatus::Read && status != IniReadStatus::Missing;
}

// Which file a content was read from.
struct IniFileIdentity {
    dev_t device{};
    ino_t inode{};
};

IniFileContent IniReadFile(const QString& path);

// The identity of the file read; nullopt when none was read (missing or refused).
std::optional<IniFileIdentity> IdentityOf(const IniFileContent& file);

// Puts content in the place of the file (see above); false when nothing changed. basedOn is the
// file the content was made from (nullopt: there was none): the file that would be replaced
// must be that one (or none), so that a link swapped between the read and the write can never
// copy a file from elsewhere into the folder. A content larger than kIniMaxFileBytes is never
// written (it could not be read back).
bool IniWriteFile(const QString& path, const QByteArray& content,
                  std::optional<IniFileIdentity> basedOn);

// The value of the key in the file; nullopt when the file cannot be read or has no such key.
std::optional<QString> IniReadValue(const QString& path, const QString& section,
                                    const QString& key);

// Writes the key into the file; false when the file was left as it was. Nothing is written
// when an existing file cannot be read.
bool IniWriteValue(const QString& path, const QString& section, const QString& key,
                   const QString& value);
