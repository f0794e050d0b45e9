#include "ReportCommand.h"

#include "ReportPdf.h"
#include "common/TrimBlanks.h"
#include "history/HostLogFiles.h"
#include "quality/OutageRule.h"
#include "system/LoadSettings.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

std::optional<QDate> ParseDay(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDate day = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return day;
}

QString DayText(QDate day) {
    return day.toString(QStringLiteral("dd.MM.yyyy"));
}

// A target that would replace one of the program's own files in its folder: a day log, the
// settings file or the program itself.
bool IsProgramFile(const QString& target, const QString& folder) {
    const QFileInfo info(target);
    const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (dir.isEmpty() || dir != QFileInfo(folder).canonicalFilePath())
        return false;
    const QString name = info.fileName();
    return name.toUpper().endsWith(QStringLiteral("-PINGPROTOKOLL.CSV")) ||
           name == SettingsFileName() ||
           QFileInfo(info.absoluteFilePath()).canonicalFilePath() ==
               QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

ReportOutcome RunReportCommand(const ReportRequest& request, const QString& folder,
                               ProfileAccess& profile, const QString& settingsPath) {
    const auto from = ParseDay(request.from);
    const auto to = ParseDay(request.to);
    for (const auto& [text, day] : {std::pair{request.from, from}, std::pair{request.to, to}})
        if (!day)
            return {kReportExitUsage,
                    QStringLiteral("„%1“ ist kein Datum der Form JJJJ-MM-TT.").arg(text)};
    if (*to < *from)
        return {kReportExitUsage, QStringLiteral("Der Zeitraum endet (%1) vor seinem Anfang (%2).")
                                      .arg(DayText(*to), DayText(*from))};
    if (request.target.isEmpty())
        return {kReportExitUsage, QStringLiteral("Es fehlt die Datei, in die der Bericht soll.")};
    if (IsProgramFile(request.target, folder))
        return {kReportExitUsage,
                QStringLiteral("„%1“ ist eine Datei des Programms; der Bericht ersetzt sie nicht.")
                    .arg(QFileInfo(request.target).fileName())};

    // The first read names the settings file; NotifyAfter is read from the same.
    const QString settingsHost = TrimBlanks(
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Server"),
                                  QString::fromLatin1(kPlaceholderHostName), settingsPath));
    const QString host = request.host.isEmpty() ? settingsHost : TrimBlanks(request.host);
    const OutageRule rule = ReadOutageRule(profile);

    bool anyFile = false;
    for (const HostLogFile& file : ListHostLogFiles(folder, host))
        anyFile = anyFile || (file.day >= *from && file.day <= *to);
    if (!anyFile)
        return {kReportExitFailed,
                QStringLiteral("Keine Protokolldatei von %1 vom %2 bis %3 in %4.")
                    .arg(host, DayText(*from), DayText(*to), folder)};

    const ReportContent content = ReadReportContent(folder, host, *from, *to, rule);
    const QString error = WriteReportPdf(request.target, content);
    if (!error.isEmpty())
        return {kReportExitFailed, error};
    return {};
}
