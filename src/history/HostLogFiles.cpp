#include "HostLogFiles.h"

#include "results/PingLog.h"

#include <QDirIterator>
#include <QFileInfo>
#include <algorithm>

namespace {

// Any day does: only where the date stands in a name and what surrounds it are taken from it.
const QDate kProbeDay(2001, 2, 3);
constexpr char kDateFormat[] = "yyyy.MM.dd";

} // namespace

std::vector<HostLogFile> ListHostLogFiles(const QString& folder, const QString& host) {
    std::vector<HostLogFile> files;
    // Where the date stands in the host's names, and what must come before and after it.
    const QString probe = PingLog::FileName(host, kProbeDay);
    const QString probeDate = kProbeDay.toString(QLatin1String(kDateFormat));
    const qsizetype datePos = probe.lastIndexOf(probeDate);
    if (host.isEmpty() || datePos < 0 || !PingLog::IsSafeFileName(probe))
        return files;
    const QString before = probe.left(datePos);
    const QString after = probe.mid(datePos + probeDate.size());
    const QString base = folder.isEmpty() || folder.endsWith(u'/') ? folder : folder + u'/';

    QDirIterator entries(folder,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        if (name.size() != probe.size() || !name.startsWith(before) || !name.endsWith(after))
            continue;
        const QDate day =
            QDate::fromString(name.mid(datePos, probeDate.size()), QLatin1String(kDateFormat));
        // The name must be exactly the one the log writes for that day: no other host's file
        // and no look-alike passes.
        if (!day.isValid() || PingLog::FileName(host, day) != name)
            continue;
        const QFileInfo info(base + name);
        if (!info.isFile())
            continue; // a directory, a pipe, a broken link
        files.push_back({day, base + name, info.size(), info.lastModified()});
    }
    std::sort(files.begin(), files.end(),
              [](const HostLogFile& a, const HostLogFile& b) { return a.day < b.day; });
    return files;
}
