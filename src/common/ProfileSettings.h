// The settings-file access of the program: reads and writes one key of the settings file,
// remembering the file's path (ProfilePath) from the first call that names it. Made once at
// start and handed to the settings loader, the scheduler's handlers and the window's load.
// The file's bytes are kept after the first read and read again only when the file changed
// (another identity, size or time stamp), so a start reads the file once however many keys
// it looks at. A file that is there but refused (unreadable, not a regular file, larger than
// kIniMaxFileBytes) reads as missing and is never written; FileStatus says so to the caller.
// A write that would leave the file as it is writes nothing. Called on the window's thread only.
#pragma once

#include "IniFileOnDisk.h"
#include "ProfileAccess.h"

#include <QByteArray>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// The longest value a read returns, in characters (a read buffer of 32767 less its end).
inline constexpr qsizetype kProfileValueMaxChars = 32766;

class ProfileSettings : public ProfileAccess {
public:
    // Missing file, section or key (or no path known yet) gives defaultText. The result is
    // cut to kProfileValueMaxChars.
    QString ReadProfileString(const QString& section, const QString& key,
                              const QString& defaultText, const QString& path = {}) override;
    // Creates file, section and key as needed. A failed write is silent and leaves the file
    // as it was; before any path is known nothing is written.
    void WriteProfileString(const QString& section, const QString& key, const QString& value,
                            const QString& path = {}) override;

    QString ProfilePath() const { return profilePath_; }
    // Every key asked for so far, as "Section/Key", each once in the order of its first read:
    // the program's own list of the settings it reads (the help page names each of them).
    const QStringList& KeysRead() const { return keysRead_; }

    // Looks at the settings file now (path as for a read) and says what was found there.
    IniReadStatus FileStatus(const QString& path = {});

private:
    // What identifies one state of the file (through links, as it is read).
    struct FileStamp {
        dev_t device{};
        ino_t inode{};
        off_t size{};
        timespec modified{};
        timespec changed{};
        bool operator==(const FileStamp& other) const;
    };
    // The remembered file's bytes; an empty content when it does not exist.
    struct Snapshot {
        QString path;
        std::optional<FileStamp> stamp; // nullopt: no file
        QByteArray content;
    };

    void Remember(const QString& path);
    static std::optional<FileStamp> StampOf(const QString& path);
    // The current content of the remembered file; nullptr when it is there but refused.
    const Snapshot* Current();

    QString profilePath_;
    std::optional<Snapshot> snapshot_;
    QStringList keysRead_;

    IniReadStatus status_ = IniReadStatus::Missing; // of the last look at the file
};
