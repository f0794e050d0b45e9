// The target of the info dialog's mail button: "mailto:" the support address with a subject
// naming the program, its version and the running system's version.
#pragma once

#include <QString>

// "mailto:" + address + "?subject=" + the subject percent-encoded once (blanks, parentheses
// and every other character outside A-Z a-z 0-9 - . _ ~), so that a mail program reads it
// back exactly.
QString SupportMailTarget(const QString& address, const QString& subject);

// "Echolotse" + VersionText() + " unter Linux " + the kernel's version.
QString SupportMailSubject(const QString& versionText, const QString& systemVersion);

// The target for this build on this machine.
QString SupportMailTarget();
