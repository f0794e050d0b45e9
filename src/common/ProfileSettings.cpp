#include "ProfileSettings.h"

#include "IniFile.h"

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
    const std::optional<FileStamp> stamp = StampOf(profilePath_);
    if (snapshot_ && snapshot_->path == profilePath_ && snapshot_->stamp == stamp)
        return &*snapshot_;
    snapshot_.reset();
    if (!stamp) {
        snapshot_ = Snapshot{profilePath_, std::nullopt, QByteArray()};
        return &*snapshot_;
    }
    std::optional<QByteArray> content = IniReadFile(profilePath_);
    if (!content)
        return nullptr;
    // Stamped before the read: a change during the read makes the next access read again.
    snapshot_ = Snapshot{profilePath_, stamp, std::move(*content)};
    return &*snapshot_;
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
    snapshot_.reset(); // the old bytes go before the write: at most two copies at a time
    if (IniWriteFile(profilePath_, updated))
        snapshot_ = Snapshot{profilePath_, StampOf(profilePath_), std::move(updated)};
}
