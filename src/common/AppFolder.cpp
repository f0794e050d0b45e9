#include "AppFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace {

// Without an application object (early start, tools) the kernel still knows the executable.
QString ExecutableFolderFromProc() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    if (exe.isEmpty()) {
        return QString();
    }
    return QFileInfo(exe).absolutePath();
}

} // namespace

QString AppFolder() {
    const QString folder = QCoreApplication::instance() != nullptr
                               ? QCoreApplication::applicationDirPath()
                               : ExecutableFolderFromProc();
    return EnsureTrailingBackslash(folder);
}

QString EnsureTrailingBackslash(const QString& path) {
    if (path.endsWith(QLatin1Char('/'))) {
        return path;
    }
    return path + QLatin1Char('/');
}
