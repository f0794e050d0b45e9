// The program's version for display, " (V1.0 A)": the info dialog's first line and the
// support mail's subject.
#pragma once

#include <QString>

// The version of this build (BuildConfig).
QString VersionText();

// " (Vmajor.minor)" and, from revision 100 on, a blank and the letter 64 + revision / 100
// (rounded half to even: 150 gives "B", 250 "B", 251 "C").
QString VersionText(int major, int minor, int revision);
