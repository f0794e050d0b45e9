// Start at login: the main window's box "Soll das Tool automatisch aufgerufen werden?" shows
// and switches it. The main window calls SyncAutostartBox once while it starts, and
// ToggleAutostart for every click notification of the box (also those raised by code).
#pragma once

#include "common/CheckBoxControl.h"
#include "common/MessageSink.h"
#include "common/ProgramPath.h"
#include "system/AutostartStore.h"

#include <QString>
#include <QStringList>

#include <functional>

// The entry's name (the product name) and the argument the entry passes.
inline constexpr const char* kAutostartEntryName = "Echolotse";
inline constexpr const char* kAutostartArgument = "/AUTOSTART";

class Autostart {
public:
    // Where the program file is now; asked at every write of the entry, so that an entry
    // written after the file was renamed or moved names it where it is. A path that no entry
    // can name faithfully comes with a problem instead (a plain QString converts).
    using ProgramPathSource = std::function<EntryProgram()>;

    // programPath: gives the executable the entry starts.
    Autostart(AutostartStore& store, MessageSink& messages,
              ProgramPathSource programPath = ProgramPathForEntry);
    // A program at a fixed path.
    Autostart(AutostartStore& store, MessageSink& messages, const QString& programPath);

    // Sets the box from the store and sets its marker to "OK". A login-scripts entry of the
    // program is removed first and turned into the autostart entry (the box is checked,
    // which writes it), with a message for each step that fails.
    void SyncAutostartBox(CheckBoxControl& box);
    // Writes the entry when the box is checked, removes it when not; does nothing while the
    // box's marker is empty (before SyncAutostartBox has run). When no entry can name the
    // program, says why (a message, and the box's explanation) and unchecks the box, which
    // removes an older entry.
    void ToggleAutostart(CheckBoxControl& box);

    bool IsAutostartRegistered();
    // Writes the entry with the program path and "/AUTOSTART"; false, writing nothing, when no
    // entry can name the program (Problem() says why).
    bool RegisterAutostart();
    QString Problem() const { return problem_; }
    void UnregisterAutostart();

    // The command the entry starts: the program's path now, then "/AUTOSTART"; empty when no
    // entry can name the program.
    QStringList AutostartCommand() const;

private:
    AutostartStore& store_;
    MessageSink& messages_;
    ProgramPathSource programPath_;
    QString problem_;
};
