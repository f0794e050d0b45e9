#include "AppFolder.h"

#include "ProgramPath.h"

#include <QFile>
#include <QHash>
#include <QMutex>

#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Handles kept open on folders whose names do not survive decoding, by folder bytes; a child
// made by fork() opens its own (the numbers it inherited name its parent's /proc entry).
struct FolderHandles {
    QMutex mutex;
    pid_t owner = 0;
    QHash<QByteArray, int> handles;
};

FolderHandles& Handles() {
    static FolderHandles handles;
    return handles;
}

} // namespace

QByteArray AppFolderBytes(int* error) {
    const QByteArray exe = ProgramPathBytes(error);
    const qsizetype slash = exe.lastIndexOf('/');
    if (slash < 0)
        return QByteArray();
    return exe.left(slash + 1);
}

QString FolderPathFromBytes(const QByteArray& folder) {
    if (folder.isEmpty())
        return QString();
    const QString decoded = QFile::decodeName(folder);
    if (QFile::encodeName(decoded) == folder)
        return decoded;
    FolderHandles& state = Handles();
    const QMutexLocker lock(&state.mutex);
    if (state.owner != getpid()) {
        state.owner = getpid();
        state.handles.clear(); // the parent's handles stay open here, unused
    }
    int handle = state.handles.value(folder, -1);
    if (handle < 0) {
        handle = open(folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (handle < 0)
            return QString();
        state.handles.insert(folder, handle);
    }
    // The pid, not "self": a document opened by another program of the user (the help page in
    // a browser) must reach the same folder.
    return QStringLiteral("/proc/%1/fd/%2/").arg(getpid()).arg(handle);
}

QString AppFolder() {
    const QString folder = FolderPathFromBytes(AppFolderBytes());
    // A folder the kernel cannot name is no folder: never "/" in its place.
    return folder.isEmpty() ? QString() : EnsureTrailingBackslash(folder);
}

QString EnsureTrailingBackslash(const QString& path) {
    if (path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path + QLatin1Char('/');
}
