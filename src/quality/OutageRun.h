// When a run of failures in a row is an outage of its own and not part of the line's loss.
// On a clean line NotifyAfter failures in a row are an outage, as ever. On a line that loses
// echoes anyway, runs of that length come by chance (at 40 % loss three in a row come about
// every 25 measurements), so the run must be longer than the loss makes likely: so long that
// chance would make it less often than once in a million runs (loss^run <= 1e-6). At 5 % loss
// that is 5, at 25 % 10, at 40 % 16, at 60 % 28 failures in a row; never more than the window
// holds, so that a host that stops answering is reported at the latest when the window is all
// failures. Pure function, used by LineWatch.
#pragma once

#include <QtGlobal>

// loss: 0 to 1, measured before the run. cap: the most it may ask for (at least 1).
// Returns the run length that makes an outage beside NotifyAfter (the larger one counts).
qint32 OutageRunLength(double loss, qint32 cap);
