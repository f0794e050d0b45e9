// The entry of the program without a window: one program per folder (the same guard as the
// window's), the settings beside the program, measuring until SIGTERM or SIGINT; SIGHUP reads
// the settings file again. Returns the exit status.
#pragma once

#include <QCoreApplication>

int RunHeadless(QCoreApplication& app);
