/*
 * Turns a refused settings file into one warning. The first sentence names the reason from the
 * read status, and the second says whether the defaults or the earlier settings now apply. Read
 * and Missing give empty text, so callers test isEmpty before showing anything.
 */
#include "SettingsFileProblem.h"

QString SettingsFileProblemText(IniReadStatus status, SettingsInForce inForce) {
    QString text;
    switch (status) {
    case IniReadStatus::Read:
    case IniReadStatus::Missing:
        return {};
    case IniReadStatus::Unreadable:
        text = QStringLiteral("Die Einstellungsdatei Echolotse.ini kann nicht gelesen werden und "
                              "wird nicht geschrieben.");
        break;
    case IniReadStatus::NotAFile:
        text = QStringLiteral("Die Einstellungsdatei Echolotse.ini ist keine gewöhnliche Datei und "
                              "wird weder gelesen noch geschrieben.");
        break;
    case IniReadStatus::TooLarge:
        text = QStringLiteral("Die Einstellungsdatei Echolotse.ini ist größer als %1 MiB und wird "
                              "weder gelesen noch geschrieben.")
                   .arg(kIniMaxFileBytes / (1024 * 1024));
        break;
    }
    return text + (inForce == SettingsInForce::Defaults
                       ? QStringLiteral(" Es gelten die Voreinstellungen.")
                       : QStringLiteral(" Die bisherigen Einstellungen bleiben in Kraft."));
}
