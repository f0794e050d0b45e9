/*
 * Keeps the start-at-login entry in step with the main window's check box through an
 * AutostartStore, and reports failures through a MessageSink. SyncAutostartBox must run first: it
 * either turns a login script into the entry or copies the store's state into the box, and in both
 * cases sets the marker without which ToggleAutostart does nothing. After that, ToggleAutostart
 * writes or deletes the entry on each click notification. RegisterAutostart asks the program-path
 * source again on every write and keeps the reason for any failure in problem_.
 */
#include "Autostart.h"

#include <utility>

namespace {

// The marker a synced box carries; while a box's marker is empty, ToggleAutostart ignores its
// notifications.
const QString kMarkerSet = QStringLiteral("OK");

QString EntryName() {
    return QString::fromLatin1(kAutostartEntryName);
}

} // namespace

Autostart::Autostart(AutostartStore& store, MessageSink& messages, ProgramPathSource programPath)
    : store_(store), messages_(messages), programPath_(std::move(programPath)) {}

Autostart::Autostart(AutostartStore& store, MessageSink& messages, const QString& programPath)
    : Autostart(store, messages, [programPath] { return EntryProgram(programPath); }) {}

QStringList Autostart::AutostartCommand() const {
    const EntryProgram program = programPath_();
    if (!program.problem.isEmpty() || program.path.isEmpty())
        return {};
    return {program.path, QString::fromLatin1(kAutostartArgument)};
}

bool Autostart::IsAutostartRegistered() {
    return store_.EntryExists(EntryName());
}

bool Autostart::RegisterAutostart() {
    const EntryProgram program = programPath_();
    problem_ = program.problem;
    // A source that reports neither a problem nor a path would write an entry with an empty
    // program, so the problem that EntryProgramFromBytes gives for empty bytes is taken as the
    // reason.
    if (problem_.isEmpty() && program.path.isEmpty())
        problem_ = EntryProgramFromBytes(QByteArray()).problem;
    if (!problem_.isEmpty())
        return false;
    store_.WriteEntry(EntryName(), {program.path, QString::fromLatin1(kAutostartArgument)});
    return true;
}

void Autostart::UnregisterAutostart() {
    store_.DeleteEntry(EntryName());
}

void Autostart::SyncAutostartBox(CheckBoxControl& box) {
    // The store returns an empty path when there is no login-scripts folder, and then the store is
    // only read.
    const QString script = store_.LoginScriptPath(EntryName());
    if (!script.isEmpty() && store_.LoginScriptPresent(script)) {
        if (!store_.MakeWritable(script))
            messages_.ShowMessage(QStringLiteral("Attribute nicht l\u00f6schbar: ") + script,
                                  MessageIcon::Information);
        if (!store_.RemoveFile(script))
            messages_.ShowMessage(QStringLiteral("Datei nicht l\u00f6schbar: ") + script,
                                  MessageIcon::Information);
        // Marker first: checking the box then writes the entry through ToggleAutostart.
        box.SetMarker(kMarkerSet);
        if (box.IsChecked())
            ToggleAutostart(box); // no notification without a change; write it all the same
        else
            box.SetChecked(true);
        return;
    }
    // State first: reflecting the store must not write to it.
    box.SetChecked(IsAutostartRegistered());
    box.SetMarker(kMarkerSet);
}

void Autostart::ToggleAutostart(CheckBoxControl& box) {
    if (box.Marker().isEmpty())
        return;
    // An unchecked box removes the entry; DeleteEntry also passes silently when there is no entry.
    if (!box.IsChecked()) {
        UnregisterAutostart();
        return;
    }
    if (RegisterAutostart()) {
        box.SetExplanation(QString());
        return;
    }
    // The explanation and the message both show the same problem_ text that RegisterAutostart set.
    box.SetExplanation(problem_);
    messages_.ShowMessage(problem_, MessageIcon::Information);
    box.SetChecked(false); // raises the notification again, which removes an older entry
}
