// Where the info dialog opens: centred on the screen with its outer size (frame and title bar
// included), or in the screen's top left corner on a screen of at most 640 x 480 pixels.
// The info dialog calls it once its frame is known.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// screen: the screen's geometry in pixels; outerSize: the dialog with its frame. The centre
// offset is halved towards zero, also when the dialog is larger than the screen.
QPoint DialogPlacement(const QRect& screen, const QSize& outerSize);
