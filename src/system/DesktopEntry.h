// The text of a desktop entry (Desktop Entry Specification 1.5) that starts a program at
// login. Used by XdgAutostartStore.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The value of the Exec key for these arguments: an argument with a reserved character (or
// an empty one) is put in double quotes with '"', '`', '$' and '\' escaped, "%" is doubled,
// and then the string-value escapes (\\, \n, \t, \r) are applied.
QString DesktopExecValue(const QStringList& arguments);

// The whole entry, UTF-8: Type=Application, Name=name, Exec=..., Icon=..., and
// X-GNOME-Autostart-enabled=true.
QByteArray DesktopEntryText(const QString& name, const QStringList& command);
