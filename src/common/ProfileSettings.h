// The settings-file access of the program: reads and writes one key of the settings file,
// remembering the file's path (ProfilePath) from the first call that names it. Made once at
// start and handed to the settings loader, the scheduler's handlers and the window's load.
#pragma once

#include "ProfileAccess.h"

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

private:
    void Remember(const QString& path);

    QString profilePath_;
};
