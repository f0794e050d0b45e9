/*
 * Looks through the given folders in order and hands the first help page found to the
 * DocumentOpener; if none is found, it tells the user through the MessageSink.
 */
#include "Help.h"

#include "BuildConfig.h"
#include "common/FileExists.h"

void ShowHelp(const QString& appFolder, MessageSink& messages, DocumentOpener& opener) {
    ShowHelp(QStringList{appFolder}, messages, opener);
}

void ShowHelp(const QStringList& folders, MessageSink& messages, DocumentOpener& opener) {
    for (const QString& folder : folders) {
        // Within each folder hilfe.htm is tried before index.htm; a folder holding only index.htm
        // still wins over any later folder.
        for (const char* name : {"hilfe.htm", "index.htm"}) {
            const QString path = folder + QLatin1String(name);
            if (FileExists(path)) {
                opener.OpenDocument(path);
                return;
            }
        }
    }
    messages.ShowMessage(QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ..."),
                         MessageIcon::Information);
}

void OpenMakerSite(DocumentOpener& opener) {
    opener.OpenDocument(QString::fromUtf8(BuildConfig::kMakerSite));
}
