// The key PathTrace under [Options]: 1 traces the path and records the path day file all the
// time, with and without a window; anything else (or no key) traces only while the "Strecke"
// window is open. Read at start and again with the other keys (SIGHUP headless); the program
// never writes it. And the session both programs make from it.
#pragma once

#include "PathSession.h"
#include "PathTracer.h"
#include "common/ProfileAccess.h"

#include <memory>

// The key read with the program's number rules (NumberValue, rounded half to even): on for 1.
bool ReadPathTrace(ProfileAccess& profile);

// A session over folder (where the path day files lie, ending in "/") with the given tracer
// (nullptr: MakeSystemPathTracer()), recording when PathTrace=1. The caller sets its target.
std::unique_ptr<PathSession> MakePathSession(const QString& folder, ProfileAccess& profile,
                                             std::unique_ptr<PathTracer> tracer = nullptr,
                                             QObject* parent = nullptr);
