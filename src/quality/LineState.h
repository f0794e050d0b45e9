// The three states of the measured line, as the tray, the status lines and the metrics name
// them: "gut", "schlecht" (loss or round trip over the window at a threshold) and "antwortet
// nicht" (an outage).
#pragma once

#include <QString>

enum class LineState { Good, Bad, Down };

// "gut", "schlecht", "antwortet nicht".
QString LineStateName(LineState state);
// The label value of the metrics: "gut", "schlecht", "antwortet_nicht".
QString LineStateLabel(LineState state);
