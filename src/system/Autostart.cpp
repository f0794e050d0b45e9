#include "Autostart.h"

#include <utility>

namespace {

const QString kMarkerSet = QStringLiteral("OK");

QString EntryName() {
    return QString::fromLatin1(kAutostartEntryName);
}

} // namespace

Autostart::Autostart(AutostartStore& store, MessageSink& messages, ProgramPathSource programPath)
    : store_(store), messages_(messages), programPath_(std::move(programPath)) {}

Autostart::Autostart(AutostartStore& store, MessageSink& messages, const QString& programPath)
    : Autostart(store, messages, [programPath] { return programPath; }) {}

QStringList Autostart::AutostartCommand() const {
    return {programPath_(), QString::fromLatin1(kAutostartArgument)};
}

bool Autostart::IsAutostartRegistered() {
    return store_.EntryExists(EntryName());
}

void Autostart::RegisterAutostart() {
    store_.WriteEntry(EntryName(), AutostartCommand());
}

void Autostart::UnregisterAutostart() {
    store_.DeleteEntry(EntryName());
}

void Autostart::SyncAutostartBox(CheckBoxControl& box) {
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
    if (box.IsChecked())
        RegisterAutostart();
    else
        UnregisterAutostart();
}
