// Where the start at login is kept: the autostart entry (its mere presence means "on") and
// the older login-scripts entry of the same name, which is only looked for, removed and
// replaced by the autostart entry. Autostart works against this; XdgAutostartStore is the
// Linux implementation.
#pragma once

#include <QString>
#include <QStringList>

class AutostartStore {
public:
    virtual ~AutostartStore() = default;

    // True when an entry of this name exists, whatever its content.
    virtual bool EntryExists(const QString& entryName) = 0;
    // Creates or replaces the entry that starts command (program path, then its arguments).
    // Failures are not reported.
    virtual void WriteEntry(const QString& entryName, const QStringList& command) = 0;
    // Removes the entry; a missing entry or a failure passes silently.
    virtual void DeleteEntry(const QString& entryName) = 0;

    // The path of the login-scripts entry of this name; empty when there is no such folder.
    virtual QString LoginScriptPath(const QString& entryName) = 0;
    // True when the path names an ordinary file or a link to one (not hidden, not a folder).
    virtual bool LoginScriptPresent(const QString& path) = 0;
    // Makes the file writable for its owner; a link is left alone (never its target).
    virtual bool MakeWritable(const QString& path) = 0;
    // Removes the file or link itself.
    virtual bool RemoveFile(const QString& path) = 0;
};
