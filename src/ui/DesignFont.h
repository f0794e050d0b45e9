// The font of the program's windows: the design's "MS Sans Serif" 8.25 pt where it is installed,
// otherwise its metric stand-in, Liberation Sans (the twin of Arial), narrowed to the design
// font's width. Form1 and the info dialog use it for their controls.
#pragma once

#include <QFont>

// Liberation Sans runs about a tenth wider than the design font; at this share of its width
// the texts keep the room the designed layout gives them ("min:sek" in its 36 px label).
inline constexpr int kStandInStretchPercent = 92;

QFont DesignFont();
