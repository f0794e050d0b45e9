// The host that a text names: one rule for the host field and the settings file, so that what
// is measured is what is stored and what the next start measures. MonitorScheduler applies it
// to the host field's text, LoadSettings to the stored value.
#pragma once

#include <QString>

// The text up to its first line break (CR or LF) or NUL, without the blanks around it. A pasted
// "host\r\nmore" measures and stores "host": the settings file cuts a value at the same place,
// so a text with a line break could never be stored whole.
QString HostFromText(const QString& text);
