// Reading and writing one key of the settings file. An empty path means the remembered
// settings-file path (ProfilePath); a non-empty path is remembered first.
#pragma once

#include <QString>

class ProfileAccess {
public:
    virtual ~ProfileAccess() = default;
    virtual QString ReadProfileString(const QString& section, const QString& key,
                                      const QString& defaultText, const QString& path = {}) = 0;
    virtual void WriteProfileString(const QString& section, const QString& key,
                                    const QString& value, const QString& path = {}) = 0;
};
