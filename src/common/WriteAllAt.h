// Writes a whole buffer into an opened file from its start, going on after short writes and
// interrupted calls. The settings writer and the folder lock's note use it.
#pragma once

#include <QByteArray>

// True when every byte went into the file from offset 0; false at the first failed write.
bool WriteAllAt(int fd, const QByteArray& content);
