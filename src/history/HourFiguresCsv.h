// The history window's export of figures ("Zahlen speichern…"): the header
// "Datum,Stunde,Messungen,Fehlschläge,Verlust %,Min,Median,Mittelwert,Max", then for every day
// given (in the order given) its hours 0 to 23 in order. The date is yyyy-MM-dd; numbers always
// with
// "." as the decimal point, whatever the locale; loss, median and mean with one decimal, least
// and largest in whole ms. An hour without measurements gives "0,0" and empty remaining fields;
// an hour with only failures gives its counts, "100.0" and empty round-trip fields. UTF-8
// without byte-order mark, each line ending in LF. Days without a file are not handed in and
// so have no rows at all (never empty rows). Of the day of now only the hours that have begun
// are written (the current one included), none of the hours still to come; an invalid now
// writes every hour. A pure function: any thread may call it.
#pragma once

#include "HourFigures.h"

#include <QByteArray>
#include <QDateTime>
#include <vector>

QByteArray HourFiguresCsv(const std::vector<DayHourFigures>& days, const QDateTime& now = {});
