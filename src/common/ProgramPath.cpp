#include "ProgramPath.h"

#include <QCoreApplication>
#include <QFile>

#include <climits>
#include <unistd.h>

QString ProgramPath() {
    // /proc/self/exe names the file the kernel started, whatever argv[0] says.
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length > 0 && static_cast<size_t>(length) < sizeof buffer)
        return QFile::decodeName(QByteArray(buffer, static_cast<int>(length)));
    return QCoreApplication::applicationFilePath();
}
