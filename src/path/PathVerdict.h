// The verdict over a path snapshot: one German sentence that says where the path loses requests
// and whether that reaches the host ("Verlust ab Hop 3 (10.99.2.2), er reicht bis zum Ziel: die
// Strecke hinter Ihrem Router"), or that a hop's loss stops there and is only that router
// answering some requests ("Hop 1 beantwortet nur einen Teil der Anfragen; das Ziel ist nicht
// betroffen"). The window, the headless status line and the web page show it. Pure.
#pragma once

#include "PathSnapshot.h"

#include <QString>

// Whether a hop's loss is more than noise (see kMinLostRequests and kMinLossPercent).
bool HopLosesRequests(const HopRow& row);

QString PathVerdict(const PathSnapshot& snapshot);
