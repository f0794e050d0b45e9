/*
 * Builds the support mail's target. The subject joins the program's name, its version text and the
 * system version. It is percent-encoded once, while the address is put in unchanged.
 */
#include "SupportMail.h"

#include "BuildConfig.h"
#include "common/VersionText.h"
#include "common/WindowsVersionText.h"

#include <QUrl>

QString SupportMailSubject(const QString& versionText, const QString& systemVersion) {
    // versionText is joined without a blank, so it brings its own leading space.
    return QStringLiteral("Echolotse") + versionText + QStringLiteral(" unter Linux ") +
           systemVersion;
}

QString SupportMailTarget(const QString& address, const QString& subject) {
    return QStringLiteral("mailto:") + address + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(subject));
}

QString SupportMailTarget() {
    return SupportMailTarget(QString::fromUtf8(BuildConfig::kMakerMail),
                             SupportMailSubject(VersionText(), WindowsVersionText()));
}
