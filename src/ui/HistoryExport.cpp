/*
 * Writes exported bytes and PNG pictures through WriteOutputFile, puts a title band above a
 * picture, and builds the default file names of the exports. SavePicture encodes into an in-memory
 * buffer first and only then hands the bytes to SaveFileBytes, so a failed encode never touches
 * the target file.
 */
#include "HistoryExport.h"

#include "system/OutputFile.h"

#include <algorithm>
#include <cmath>

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>

QString SaveFileBytes(const QString& path, const QByteArray& bytes, const ProgramOwnFiles& own) {
    return WriteOutputFile(QFile::encodeName(path), bytes, own);
}

QString SavePicture(const QString& path, const QImage& picture, const ProgramOwnFiles& own) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A null picture or a failed PNG encode returns the German message at once, before any write.
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return QStringLiteral("Das Bild konnte nicht als PNG erzeugt werden.");
    return SaveFileBytes(path, bytes, own);
}

QImage TitledPicture(const QImage& picture, const QString& title, const QPalette& palette) {
    if (picture.isNull())
        return picture;
    const double ratio = picture.devicePixelRatio();
    const QSizeF size = picture.deviceIndependentSize();
    QFont font = QGuiApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    constexpr int kPadding = 4; // px around the title
    // The band is one bold text line plus padding above and below, e.g. a font height of 16 px
    // gives a band of 24 px.
    const int band = metrics.height() + 2 * kPadding;
    // The wider of the picture and the padded title, so a long title is not clipped; any extra
    // width stays in the window colour.
    const int width =
        std::max(int(std::ceil(size.width())), metrics.horizontalAdvance(title) + 2 * kPadding);
    // The size is in device pixels: logical size times ratio, e.g. 300×200 at ratio 2 with a 24 px
    // band gives 600×448.
    QImage titled(
        QSize(int(std::ceil(width * ratio)), int(std::ceil((size.height() + band) * ratio))),
        QImage::Format_ARGB32_Premultiplied);
    titled.setDevicePixelRatio(ratio);
    titled.fill(palette.color(QPalette::Window));
    QPainter painter(&titled);
    painter.setFont(font);
    painter.setPen(palette.color(QPalette::WindowText));
    painter.drawText(QRect(kPadding, kPadding, width - 2 * kPadding, metrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, title);
    painter.drawImage(QPointF(0, band), picture);
    return titled;
}

QString ExportFileName(const QString& host, const QString& what, QDate day, const QString& suffix) {
    QString safeHost = host;
    // Control characters and the characters Windows forbids in names become '-', e.g. "fe80::1"
    // becomes "fe80--1".
    for (QChar& c : safeHost)
        if (c < QChar(0x20) || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    // An empty name, "." or ".." would name a folder rather than a file, so they become "Host".
    if (safeHost.isEmpty() || safeHost == QStringLiteral(".") || safeHost == QStringLiteral(".."))
        safeHost = QStringLiteral("Host");
    return QStringLiteral("%1-%2-%3.%4")
        .arg(safeHost, what, day.toString(QStringLiteral("yyyy-MM-dd")), suffix);
}
