#include "ProfileSettings.h"

#include "IniFile.h"
#include "IniFileOnDisk.h"

#include <QFile>
#include <sys/stat.h>

namespace {

QString CutToMaxChars(QString text) {
    if (text.size() <= kProfileValueMaxChars)
        return text;
    qsizetype length = kProfileValueMaxChars;
    // Never keep half of a surrogate pair.
    if (text[length - 1].isHighSurrogate())
        --length;
    text.truncate(length);
    return text;
}

} // namespace

bool ProfileSettings::FileStamp::operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
}

std::optional<ProfileSettings::FileStamp> ProfileSettings::StampOf(const QString& path) {
    struct stat info {};
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

void ProfileSettings::Remember(const QString& path) {
    if (!path.isEmpty())
        profilePath_ = path;
}

const ProfileSettings::Snapshot* ProfileSettings::Current() {
    // A look at the name only decides whether the remembered bytes are still those of the file;
    // what is read is decided on the opened file.
    const std::optional<FileStamp> stamp = StampOf(profilePath_);
    if (snapshot_ && snapshot_->path == profilePath_ && snapshot_->stamp == stamp) {
        status_ = stamp ? IniReadStatus::Read : IniReadStatus::Missing;
        return &*snapshot_;
    }
    snapshot_.reset();
    IniFileContent file = IniReadFile(profilePath_);
    status_ = file.status;
    if (file.status == IniReadStatus::Missing) {
        snapshot_ = Snapshot{profilePath_, std::nullopt, QByteArray()};
        return &*snapshot_;
    }
    if (file.status != IniReadStatus::Read)
        return nullptr;
    // Stamped from the handle before the read: a change during the read makes the next access
    // read again.
    const struct stat& info = file.info;
    snapshot_ = Snapshot{
        profilePath_, FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim},
        std::move(file.content)};
    return &*snapshot_;
}

IniReadStatus ProfileSettings::FileStatus(const QString& path) {
    Remember(path);
    if (profilePath_.isEmpty())
        return IniReadStatus::Missing;
    Current();
    return status_;
}

QString ProfileSettings::ReadProfileString(const QString& section, const QString& key,
                                           const QString& defaultText, const QString& path) {
    const QString asked = section + QLatin1Char('/') + key;
    if (!keysRead_.contains(asked))
        keysRead_.append(asked);
    Remember(path);
    if (profilePath_.isEmpty())
        return CutToMaxChars(defaultText);
    const Snapshot* file = Current();
    if (!file)
        return CutToMaxChars(defaultText);
    return CutToMaxChars(IniFindValue(file->content, section, key).value_or(defaultText));
}

void ProfileSettings::WriteProfileString(const QString& section, const QString& key,
                                         const QString& value, const QString& path) {
    Remember(path);
    if (profilePath_.isEmpty())
        return;
    // A file that cannot be read is left alone rather than replaced by one key.
    const Snapshot* file = Current();
    if (!file)
        return;
    QByteArray updated = IniSetValue(file->content, section, key, value);
    if (updated == file->content)
        return; // the file holds that value already: nothing to write
    std::optional<IniFileIdentity> basedOn;
    if (file->stamp)
        basedOn = IniFileIdentity{file->stamp->device, file->stamp->inode};
    snapshot_.reset(); // the old bytes go before the write: at most two copies at a time
    if (IniWriteFile(profilePath_, updated, basedOn))
        snapshot_ = Snapshot{profilePath_, StampOf(profilePath_), std::move(updated)};
}
