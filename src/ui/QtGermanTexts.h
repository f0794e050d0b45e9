// Qt's own texts in German: the file dialogs' "Suchen in", "Speichern", "Abbrechen", the
// calendar's and the message boxes' words come from Qt's translations (Debian's
// qt6-translations-l10n), whatever language the user's locale names, so that a German window
// never opens an English dialog. RunProgram loads them once at start; window's thread.
#pragma once

class QCoreApplication;

// Installs the translator of qtbase_de from Qt's translations folder into app; false (and
// Qt's English texts) when the file is not there.
bool LoadQtGermanTexts(QCoreApplication& app);
