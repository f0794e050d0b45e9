// German words for the system's error numbers, so that a message about a file never shows the
// C library's English ("No such file or directory"). The output file writer and the command
// line's messages use it.
#pragma once

#include <QString>

// A short German phrase for errno value error ("Ordner nicht vorhanden", "keine Berechtigung");
// an unknown number as "Systemfehler <n>".
QString SystemErrorText(int error);
