/*
 * Finds the hosts behind log file names: a pattern picks a name apart, then the name is kept only
 * if PingLog::FileName rebuilds exactly it. HostChoices compares hosts by the file name they
 * produce, not by their spelling.
 */
#include "LoggedHosts.h"

#include "results/PingLog.h"

#include <QDate>
#include <QDir>
#include <QRegularExpression>

QStringList HostsWithLogFiles(const QString& folder) {
    static const QRegularExpression logName(
        QStringLiteral("^(.+)@(\\d{4})\\.(\\d{2})\\.(\\d{2})-PINGPROTOKOLL\\.CSV$"));
    QStringList hosts;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = logName.match(name);
        if (!match.hasMatch())
            continue;
        // A month of 13 or a day of 31 where the month has fewer days gives an invalid date, so
        // that name drops out.
        const QDate day(match.captured(2).toInt(), match.captured(3).toInt(),
                        match.captured(4).toInt());
        const QString host = match.captured(1);
        // Only a name the program itself would give that host's file of that day.
        if (!day.isValid() || PingLog::FileName(host, day) != name)
            continue;
        if (!hosts.contains(host))
            hosts.append(host);
    }
    hosts.sort();
    return hosts;
}

QStringList HostChoices(const QString& current, const QStringList& logged) {
    QStringList choices;
    // Any fixed day works; two hosts count as the same when their file names for that day are
    // equal.
    const QDate probe(2000, 1, 1);
    const QString currentName = PingLog::FileName(current, probe);
    // With an empty current every logged host is offered.
    if (!current.isEmpty())
        choices.append(current);
    for (const QString& host : logged)
        if (current.isEmpty() || PingLog::FileName(host, probe) != currentName)
            choices.append(host);
    return choices;
}
