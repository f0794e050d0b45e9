// The Linux autostart store: the entry is $XDG_CONFIG_HOME/autostart/<name>.desktop (the
// desktop starts it at login), the older login-scripts entry $XDG_CONFIG_HOME/autostart-scripts/
// <name>. XDG_CONFIG_HOME is read on every call; unset, empty or relative means ~/.config.
// The main window creates one and hands it to Autostart.
#pragma once

#include "AutostartStore.h"

// The user's configuration folder, without a trailing "/".
QString XdgConfigHome();

class XdgAutostartStore final : public AutostartStore {
public:
    // The desktop entry's path for an entry name.
    static QString EntryPath(const QString& entryName);

    bool EntryExists(const QString& entryName) override;
    void WriteEntry(const QString& entryName, const QStringList& command) override;
    void DeleteEntry(const QString& entryName) override;

    QString LoginScriptPath(const QString& entryName) override;
    bool LoginScriptPresent(const QString& path) override;
    bool MakeWritable(const QString& path) override;
    bool RemoveFile(const QString& path) override;
};
