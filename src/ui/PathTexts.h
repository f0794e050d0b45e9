// The German texts of the path's figures, as the "Strecke" window and the history window's
// past path show them: the table's headers and cells, the route changes and earlier routes,
// the line of rounds. Pure functions.
#pragma once

#include "path/PathSnapshot.h"

#include <QString>
#include <QStringList>

// "Hop", "Adresse", "Name", "Verlust", "Gesendet", "Letzte", "Mittelwert", "Beste",
// "Schlechteste", "Jitter".
const QStringList& HopTableHeaders();
// The row's cells in the headers' order: "3", "10.99.2.2", "router.lab", "10,0 %", "120",
// "1,5 ms" …; a figure that has no value (no answer yet) is "–", a silent hop's loss
// "keine Antwort".
QStringList HopTableCells(const HopRow& row);

// "14:05:09  Hop 3: 10.99.2.2 → 10.99.7.2"
QString RouteChangeText(const RouteChange& change);
// "13:02:11 bis 14:05:09: 10.99.1.1 → 10.99.2.2 → ???"
QString KnownRouteText(const KnownRoute& route);
// "120 Runden seit 13:05:00 · Stand 14:05:09", or that no round has been made yet.
QString RoundsText(const PathSnapshot& snapshot);
// The verdict, or what is said while there is none yet.
QString VerdictText(const PathSnapshot& snapshot);
