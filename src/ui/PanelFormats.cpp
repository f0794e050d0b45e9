#include "PanelFormats.h"

#include <QRegularExpression>

QString ShortTimeFormat(const QLocale& locale) {
    QString format = locale.timeFormat(QLocale::ShortFormat);
    // Some locales (the C locale among them) keep seconds in their short format.
    static const QRegularExpression seconds(QStringLiteral("[:.]ss?"));
    format.remove(seconds);
    // A twelve-hour clock with its AM/PM marker ("h:mm AP" under en_US) does not fit the
    // 33-pixel panel: such a locale gets the 24-hour clock in its own separator.
    static const QRegularExpression marker(QStringLiteral("\\s*[aA][pP]?\\s*"));
    if (format.contains(marker)) {
        format.remove(marker);
        format.replace(QLatin1Char('h'), QLatin1Char('H'));
    }
    return format.trimmed();
}

QString ShortDateFormat(const QLocale& locale) {
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (format.contains(QLatin1String("MMM")))
        return QStringLiteral("yyyy-MM-dd");
    // A two-digit year becomes a four-digit one; a four-digit year stays.
    static const QRegularExpression shortYear(QStringLiteral("(?<!y)yy(?!y)"));
    format.replace(shortYear, QStringLiteral("yyyy"));
    return format;
}
