// The formats of the status bar's time and date panels, taken from the user's locale: the
// short time without seconds, the short date with a four-digit year. Used by StatusBar1.
#pragma once

#include <QLocale>
#include <QString>

// The locale's short time format, hours and minutes only ("HH:mm" under de_DE), on the
// 24-hour clock ("H:mm" under en_US, whose "h:mm AP" would not fit the panel).
QString ShortTimeFormat(const QLocale& locale);

// The locale's short date format with the year widened to four digits ("dd.MM.yyyy" under
// de_DE); a locale whose short date spells out the month name (the C locale) gets the ISO
// order "yyyy-MM-dd" instead, which fits the 60-pixel panel.
QString ShortDateFormat(const QLocale& locale);
