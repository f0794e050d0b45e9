// The history window's export of figures ("Zahlen speichern…"): the header
// "Datum,Stunde,Messungen,Fehlschläge,Verlust %,Min,Median,Mittel,Max", then for every day given
// (in the order given) its hours 0 to 23 in order. The date is yyyy-MM-dd; numbers always with
// "." as the decimal point, whatever the locale; loss, median and mean with one decimal, least
// and largest in whole ms. An hour without measurements gives "0,0" and empty remaining fields;
// an hour with only failures gives its counts, "100.0" and empty round-trip fields. UTF-8
// without byte-order mark, each line ending in LF. Days without a file are simply not handed
// in. A pure function: any thread may call it.
#pragma once

#include "HourFigures.h"

#include <QByteArray>
#include <vector>

QByteArray HourFiguresCsv(const std::vector<DayHourFigures>& days);
