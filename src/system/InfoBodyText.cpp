/*
 * Builds the info dialog's text by joining fixed German paragraphs with the version, the given
 * year and the maker's name and site from BuildConfig.
 */
#include "InfoBodyText.h"

#include "BuildConfig.h"
#include "common/VersionText.h"

QString InfoBodyText(int year) {
    // Each line break in this text is a single carriage return, so two of them leave one empty
    // line between paragraphs.
    const QString paragraphBreak = QStringLiteral("\r\r");
    const QString maker = QString::fromUtf8(BuildConfig::kMakerName);
    // The site address comes last and in capitals, so the text ends with it.
    return QStringLiteral("Echolotse") + VersionText() +
           QStringLiteral(" \u2013 Die Erreichbarkeit Ihrer Homepage messen ...") + paragraphBreak +
           QStringLiteral("Copyright \u00a9 %1 ").arg(year) + maker + paragraphBreak +
           QStringLiteral(
               "Nutzungsbedingungen: Echolotse ist Freeware. Sie d\u00fcrfen das Programm "
               "kostenlos privat und beruflich nutzen und unver\u00e4ndert weitergeben, "
               "solange kein Geld daf\u00fcr verlangt wird. Die Nutzung geschieht auf eigene "
               "Gefahr: Soweit gesetzlich zul\u00e4ssig, ist jede Gew\u00e4hrleistung und Haftung "
               "f\u00fcr Sch\u00e4den ausgeschlossen, die durch das Programm entstehen.") +
           paragraphBreak +
           QStringLiteral("Verbesserungsvorschl\u00e4ge sind mir immer gern willkommen. Weitere "
                          "interessante Tools und Infos finden Sie auf meiner Web-Site unter ") +
           QString::fromUtf8(BuildConfig::kMakerSite).toUpper();
}
