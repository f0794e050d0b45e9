#include "ProgramPath.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <climits>
#include <unistd.h>

QByteArray ProgramPathBytes(int* error) {
    // /proc/self/exe names the file the kernel started, whatever argv[0] says. The kernel
    // gives at most PATH_MAX bytes; beyond that it says ENAMETOOLONG.
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0 && static_cast<size_t>(length) < sizeof buffer) {
        if (error)
            *error = 0;
        return QByteArray(buffer, static_cast<qsizetype>(length));
    }
    if (error)
        *error = length < 0 ? errno : ENAMETOOLONG;
    return QByteArray();
}

QString ProgramPath() {
    return QFile::decodeName(ProgramPathBytes());
}

EntryProgram EntryProgramFromBytes(const QByteArray& bytes) {
    EntryProgram entry;
    if (bytes.isEmpty()) {
        entry.problem = QStringLiteral("Der Autostart lässt sich nicht einrichten: das System "
                                       "kann den Pfad des Programms nicht nennen.");
        return entry;
    }
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = strict.decode(bytes);
    // A desktop entry is UTF-8 text: a name with other bytes would be read back as another
    // path, one that whoever makes that folder decides about.
    if (strict.hasError() || text.toUtf8() != bytes || bytes.contains('\0')) {
        entry.problem =
            QStringLiteral("Der Autostart lässt sich nicht einrichten: der Pfad des Programms "
                           "(„%1“) ist kein gültiger UTF-8-Text und lässt sich im Starteintrag "
                           "nicht richtig angeben. Bitte das Programm in einen Ordner legen, "
                           "dessen Name nur gültige Zeichen enthält.")
                .arg(QFile::decodeName(bytes));
        return entry;
    }
    entry.path = text;
    return entry;
}

EntryProgram ProgramPathForEntry() {
    return EntryProgramFromBytes(ProgramPathBytes());
}
