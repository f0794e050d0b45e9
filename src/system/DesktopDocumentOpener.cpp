#include "DesktopDocumentOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QRegularExpression>

QUrl DocumentUrl(const QString& target) {
    // A scheme is letters, digits, "+", "-", "." after a letter, then ":"; require two
    // characters at least so that a drive-like "C:" is still a path.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (!target.startsWith(QLatin1Char('/')) && scheme.match(target).hasMatch())
        return QUrl(target, QUrl::TolerantMode);
    return QUrl::fromLocalFile(QFileInfo(target).absoluteFilePath());
}

void DesktopDocumentOpener::OpenDocument(const QString& target) {
    // The result is not looked at: a failure to open is not reported to the user.
    QDesktopServices::openUrl(DocumentUrl(target));
}
