#include "HistoryExport.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSaveFile>

QString SaveFileBytes(const QString& path, const QByteArray& bytes) {
    const QString name = QFileInfo(path).fileName();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Die Datei „%1“ konnte nicht angelegt werden:\n%2")
            .arg(name, file.errorString());
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Die Datei „%1“ konnte nicht geschrieben werden:\n%2")
            .arg(name, reason);
    }
    if (!file.commit())
        return QStringLiteral("Die Datei „%1“ konnte nicht gespeichert werden:\n%2")
            .arg(name, file.errorString());
    return {};
}

QString SavePicture(const QString& path, const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return QStringLiteral("Das Bild konnte nicht als PNG erzeugt werden.");
    return SaveFileBytes(path, bytes);
}

QString ExportFileName(const QString& host, const QString& what, QDate day, const QString& suffix) {
    QString safeHost = host;
    for (QChar& c : safeHost)
        if (c < QChar(0x20) || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    if (safeHost.isEmpty() || safeHost == QStringLiteral(".") || safeHost == QStringLiteral(".."))
        safeHost = QStringLiteral("Host");
    return QStringLiteral("%1-%2-%3.%4")
        .arg(safeHost, what, day.toString(QStringLiteral("yyyy-MM-dd")), suffix);
}
