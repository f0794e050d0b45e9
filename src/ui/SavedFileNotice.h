// What the history window says after a save ("Bericht…", "Bild speichern…", "Zahlen
// speichern…"): where the file went, with a button "Öffnen" that hands it to the desktop; or
// why it was not written. A window-modal box that does not block (it deletes itself when
// closed). Window's thread.
#pragma once

#include <QString>

class DocumentOpener;
class QMessageBox;
class QWidget;

// path as the save dialog gave it; error empty for a success. Returns the box, already open.
QMessageBox* ShowSaveOutcome(QWidget* parent, const QString& path, const QString& error,
                             DocumentOpener& opener);
