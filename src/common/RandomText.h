// The echo's payload: a text of random capital letters drawn from the program's random source.
// Called by the ping cycle for every echo.
#pragma once

#include "RandomSource.h"

#include <QString>

// length letters "A".."Z"; a length of 0 or less gives the empty text.
QString RandomText(RandomSource& random, qint32 length);
