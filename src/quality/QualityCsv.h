// The history window's figures export with the quality columns: the hour rows of
// HourFiguresCsv ("Datum,Stunde,…") each get "Verfügbarkeit %,P95,Jitter,Ausfall s,Schlecht s"
// appended from the range's day summaries (availability in per cent with two decimals, p95 in
// whole ms, jitter with one decimal; empty where the hour has no measurement, no reply or no
// pair) and from its outages and bad stretches (the hour's seconds inside them; empty where
// the hour has no measurement). Rows whose
// day the range does not hold get empty fields. A pure function.
#pragma once

#include "RangeQuality.h"

#include <QByteArray>

QByteArray AddQualityColumns(const QByteArray& hourCsv, const RangeQuality& range);
