// The hosts that have log files in a folder, for the history window's host list: the part of
// every "<HOST>@yyyy.MM.dd-PINGPROTOKOLL.CSV" before its last "@" (as the file names spell it,
// upper case), each once. A pure function of the folder: any thread may call it.
#pragma once

#include <QString>
#include <QStringList>

// Sorted; empty when the folder cannot be listed.
QStringList HostsWithLogFiles(const QString& folder);

// The list the window offers: current first (in its own spelling), then every other host of
// logged whose file names are not current's.
QStringList HostChoices(const QString& current, const QStringList& logged);
