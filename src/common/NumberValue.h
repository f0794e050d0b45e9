// Reading a number out of a settings text, the same under every locale, and the rounding of
// such a number to a whole one. Used by the settings loader and the start-up switch.
#pragma once

#include <QString>
#include <QtGlobal>

// Leading blanks (U+0020) are skipped; then the longest leading decimal number is the value:
// an optional "+" or "-", digits, optionally "." and digits. The point always means the
// decimal point, whatever the user's locale. A text without such a number gives 0.
// Finer points: digits may stand on one side of the point only (".5" and "+.5" give 0.5,
// "5." gives 5), a point or sign alone gives 0, a blank ends the number ("1 2" gives 1),
// there is no exponent ("1e30" gives 1) and no base prefix ("0x10" gives 0). A number too
// large for a double gives plus or minus infinity.
double NumberValue(const QString& text);

// Rounds half to the even neighbour (2.5 gives 2, 3.5 gives 4, -2.5 gives -2) and converts to
// a signed 32-bit integer. A value beyond that range, infinity included, gives the nearest
// limit, so that it stays out of any smaller range; NaN gives 0.
qint32 RoundHalfEvenToInt32(double value);
