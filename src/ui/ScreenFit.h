// Fits a top-level window into its screen's free area: made no larger than the room left
// there (frame included), and moved no further than needed to lie whole on it. The history and
// "Strecke" windows call it at their first show and once more when the window manager's frame
// is known. Window thread only.
#pragma once

class QWidget;

void FitWindowToScreen(QWidget& window);

// Shows the window, a minimised one too, above the others and with the keyboard focus.
void BringWindowToFront(QWidget& window);
