// The running executable's full path. The autostart entry names it; read anew on every call,
// so the file name is the one the program actually runs under.
#pragma once

#include <QString>

QString ProgramPath();
