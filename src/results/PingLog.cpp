#include "PingLog.h"

#include "common/AppendLine.h"
#include "common/FillTemplate.h"
#include "probe/IpAddress.h"

#include <QByteArray>
#include <ctime>
#include <langinfo.h>

namespace {

// The locale's time format with any time-zone conversion (%Z, %z) and the blank before it
// removed: the fake or real clock gives a local time of day, not a zone. Made again only when
// the locale's format differs from the last one this thread saw (a row is written every second).
const QByteArray& TimeFormatWithoutZone() {
    struct Made {
        QByteArray locale;
        QByteArray format;
        bool valid = false;
    };
    thread_local Made made;
    const char* locale = nl_langinfo(T_FMT);
    if (made.valid && made.locale == locale)
        return made.format;
    made.locale = locale;
    made.format = made.locale.isEmpty() ? QByteArray("%H:%M:%S") : made.locale;
    for (const char* zone : {" %Z", " %z", "%Z", "%z"}) {
        made.format.replace(zone, "");
    }
    made.valid = true;
    return made.format;
}

} // namespace

PingLog::PingLog(const MonitorState& state, const Clock& clock, std::function<QString()> appFolder,
                 FolderHandle rowsFolder)
    : state_(state), clock_(clock), appFolder_(std::move(appFolder)),
      rowsFolder_(std::move(rowsFolder)) {}

QString PingLog::FileName(const QString& hostName, const QDate& day) {
    return FileName(hostName, day, QString::fromLatin1(kPingLogNameTemplate));
}

QString PingLog::FileName(const QString& hostName, const QDate& day, const QString& nameTemplate) {
    const QString dateText = day.toString(QStringLiteral("yyyy.MM.dd"));
    // A typed IPv6 address holds ":", which no file name may: each becomes "-".
    const QString host =
        LooksLikeIpv6Address(hostName) ? QString(hostName).replace(u':', u'-') : hostName;
    return FillTemplate(nameTemplate, {host, dateText}).toUpper();
}

QString PingLog::DayFilePath(const QDate& day) const {
    const QString name = FileName(state_.HostName, day);
    return IsSafeFileName(name) ? appFolder_() + name : QString();
}

bool PingLog::IsSafeFileName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    static const QString kRefused = QStringLiteral("\\/:*?\"<>|");
    for (const QChar ch : name) {
        const char16_t code = ch.unicode();
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f) || kRefused.contains(ch)) {
            return false;
        }
    }
    return true;
}

QString PingLog::LocaleTimeText(const QTime& time) {
    std::tm parts{};
    parts.tm_hour = time.hour();
    parts.tm_min = time.minute();
    parts.tm_sec = time.second();
    parts.tm_mday = 1;
    parts.tm_year = 100;
    char buffer[128] = {};
    const QByteArray& format = TimeFormatWithoutZone();
    const size_t length = std::strftime(buffer, sizeof buffer, format.constData(), &parts);
    if (length == 0) {
        return time.toString(QStringLiteral("HH:mm:ss"));
    }
    return QString::fromLocal8Bit(buffer, qsizetype(length)).trimmed();
}

QString PingLog::DayFilePath(const QString& folder, const QString& hostName, const QDate& day) {
    const QString name = FileName(hostName, day);
    if (!IsSafeFileName(name))
        return {}; // would leave the program's folder or cannot be a file name
    return folder + name;
}

const PingLog::LastPath& PingLog::RowFile(const QString& folder, const QString& hostName,
                                          const QDate& day) {
    if (day != lastPath_.day || hostName != lastPath_.host || folder != lastPath_.folder ||
        !lastPath_.day.isValid())
        lastPath_ = {folder, hostName, day, DayFilePath(folder, hostName, day),
                     FileName(hostName, day)};
    return lastPath_;
}

void PingLog::AppendPingLog(qint32 secondsOfDay, qint32 intervalSeconds, qint32 milliseconds) {
    // One reading of the clock: the row's time and the file's day always belong together.
    const QDateTime now = clock_.Now();
    const LastPath& file =
        RowFile(appFolder_(), state_.RecordingHost.value_or(state_.HostName), now.date());
    if (file.path.isEmpty())
        return; // nothing written, nothing shown
    const QString row =
        FillTemplate(QString::fromLatin1(kPingLogRowTemplate),
                     {LocaleTimeText(now.time()), QString::number(secondsOfDay),
                      QString::number(intervalSeconds), QString::number(milliseconds)});
    // The file is found again by its own name for every row, hidden name or not: a missing or
    // empty file gets the header in the same write as the row, so no row stands without it.
    static const QString header = FillTemplate(QString::fromLatin1(kPingLogHeader));
    if (rowsFolder_.Valid())
        AppendLineAfterHeaderIn(rowsFolder_.Fd(), header, row, file.name);
    else
        AppendLineAfterHeader(header, row, file.path);
}
