// The info dialog's body text: the program line, the copyright line, the terms of use and
// the invitation to the maker's web site, separated by empty lines (each line break is a
// carriage return, U+000D).
#pragma once

#include <QString>

// year: the copyright year, the current year of the program's clock.
QString InfoBodyText(int year);
