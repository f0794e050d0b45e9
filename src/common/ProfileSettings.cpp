#include "ProfileSettings.h"

#include "IniFile.h"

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

void ProfileSettings::Remember(const QString& path) {
    if (!path.isEmpty())
        profilePath_ = path;
}

QString ProfileSettings::ReadProfileString(const QString& section, const QString& key,
                                           const QString& defaultText, const QString& path) {
    Remember(path);
    if (profilePath_.isEmpty())
        return CutToMaxChars(defaultText);
    return CutToMaxChars(IniReadValue(profilePath_, section, key).value_or(defaultText));
}

void ProfileSettings::WriteProfileString(const QString& section, const QString& key,
                                         const QString& value, const QString& path) {
    Remember(path);
    if (profilePath_.isEmpty())
        return;
    IniWriteValue(profilePath_, section, key, value);
}
