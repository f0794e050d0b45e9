// The help button and the maker's links: ShowHelp opens the help page beside the program,
// OpenMakerSite the maker's web site. Called by the main window and the info dialog.
#pragma once

#include "common/MessageSink.h"
#include "system/DocumentOpener.h"

#include <QString>
#include <QStringList>

// Opens appFolder + "hilfe.htm", failing that appFolder + "index.htm" (each only when
// FileExists finds it); with neither, shows "Die Online-Hilfe konnte leider nicht gefunden
// werden ..." and opens nothing. appFolder ends with "/".
void ShowHelp(const QString& appFolder, MessageSink& messages, DocumentOpener& opener);
// The same over several folders (beside the program, then the package's shared folder): the
// first folder that holds either page wins.
void ShowHelp(const QStringList& folders, MessageSink& messages, DocumentOpener& opener);

// Opens the maker's web site (BuildConfig::kMakerSite).
void OpenMakerSite(DocumentOpener& opener);
