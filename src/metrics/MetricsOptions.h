// Where the metrics page is served, from the settings file's [Options]: MetricsPort (absent,
// 0 or not a port: off), MetricsAddress (absent or empty: 127.0.0.1) and WebHostNames (names,
// comma-separated, under which pages other than /metrics answer beside the machine's own).
// The program only reads these keys; the user writes them.
#pragma once

#include "common/ProfileAccess.h"

#include <QHostAddress>
#include <QStringList>
#include <QtGlobal>

struct MetricsOptions {
    quint16 port = 0; // 0: no metrics page
    QHostAddress address = QHostAddress(QHostAddress::LocalHost);
    bool addressValid = true; // false when MetricsAddress is set but no address
    QStringList webHostNames; // lower case, without a trailing dot

    bool Enabled() const { return port != 0 && addressValid; }
};

// Reads the two keys with the program's number rules. Call after the settings path is known.
MetricsOptions ReadMetricsOptions(ProfileAccess& profile);
