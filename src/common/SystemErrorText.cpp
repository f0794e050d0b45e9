/*
 * Turns an errno value into a short German phrase for file and socket messages; numbers that mean
 * the same thing to a user share one phrase, as EACCES and EPERM do.
 */
#include "SystemErrorText.h"

#include <cerrno>

QString SystemErrorText(int error) {
    // Every case returns, so grouped labels are the only sharing; the phrases are fixed literals,
    // independent of the C library's locale and of strerror.
    switch (error) {
    case ENOENT:
        return QStringLiteral("nicht vorhanden");
    case EACCES:
    case EPERM:
        return QStringLiteral("keine Berechtigung");
    case EROFS:
        return QStringLiteral("schreibgeschützter Datenträger");
    case ENOSPC:
        return QStringLiteral("kein Platz mehr auf dem Datenträger");
    case EDQUOT:
        return QStringLiteral("Speicherkontingent erschöpft");
    case EFBIG:
        return QStringLiteral("Datei zu groß");
    case ENOTDIR:
        return QStringLiteral("ein Teil des Pfads ist kein Ordner");
    case EISDIR:
        return QStringLiteral("ist ein Ordner");
    case ELOOP:
        return QStringLiteral("zu viele symbolische Verknüpfungen");
    case ENAMETOOLONG:
        return QStringLiteral("Name zu lang");
    case EIO:
        return QStringLiteral("Ein-/Ausgabefehler");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("zu viele offene Dateien");
    case EXDEV:
        return QStringLiteral("anderer Datenträger");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("Datei wird benutzt");
    case EADDRINUSE:
        return QStringLiteral("Adresse schon belegt");
    case ENOLCK:
    case EOPNOTSUPP:
        return QStringLiteral("auf diesem Dateisystem nicht möglich");
    case ENOMEM:
        return QStringLiteral("zu wenig Speicher");
    // Example: a number without a case, say 71, comes out as "Systemfehler 71".
    default:
        return QStringLiteral("Systemfehler %1").arg(error);
    }
}
