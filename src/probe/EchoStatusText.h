// The status-bar text of an echo status, e.g. "11010   [ ip req timed out ]".
// Called by the ping cycle for every echo that did not come back.
#pragma once

#include <QString>
#include <QtGlobal>

QString EchoStatusText(qint32 status);
