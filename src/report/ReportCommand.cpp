/*
 * Runs the command-line report. It checks both dates and the target, opens the output through
 * OutputFile before any log is read, and takes the host from the request or the settings. It
 * narrows the range to the days with log files and refuses one that is too long, then reads the
 * content, writes the PDF to the target and commits it. Each early return carries an exit status
 * and a German message; success returns the default outcome.
 */
#include "ReportCommand.h"

#include "ReportPdf.h"
#include "common/TrimBlanks.h"
#include "history/HostLogFiles.h"
#include "quality/OutageRule.h"
#include "system/LoadSettings.h"
#include "system/OutputFile.h"

#include <QRegularExpression>

namespace {

std::optional<QDate> ParseDay(const QString& text) {
    // The pattern demands four, two and two digits, so fromString sees exactly the expected form;
    // a calendar date that does not exist still fails isValid.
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

} // namespace

ReportOutcome RunReportCommand(const ReportRequest& request, const QString& folder,
                               ProfileAccess& profile, const QString& settingsPath,
                               const ProgramOwnFiles& own) {
    const auto from = ParseDay(request.from);
    const auto to = ParseDay(request.to);
    // Both dates are checked in turn, so the message names the first text that is not a date.
    for (const auto& [text, day] : {std::pair{request.from, from}, std::pair{request.to, to}})
        if (!day)
            return {kReportExitUsage,
                    QStringLiteral("„%1“ ist kein Datum der Form JJJJ-MM-TT.").arg(text)};
    // A reversed range is refused here, not swapped.
    if (*to < *from)
        return {kReportExitUsage, QStringLiteral("Der Zeitraum endet (%1) vor seinem Anfang (%2).")
                                      .arg(DayText(*to), DayText(*from))};
    if (request.target.isEmpty())
        return {kReportExitUsage, QStringLiteral("Es fehlt die Datei, in die der Bericht soll.")};
    // The target first: a name that is refused costs no reading.
    OutputFile target(request.target, own);
    if (const QString error = target.Open(); !error.isEmpty())
        return {target.Refused() ? kReportExitUsage : kReportExitFailed, error};

    // The first read names the settings file; NotifyAfter is read from the same.
    const QString settingsHost = TrimBlanks(
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Server"),
                                  QString::fromLatin1(kPlaceholderHostName), settingsPath));
    const QString host = request.host.isEmpty() ? settingsHost : TrimBlanks(request.host);
    const OutageRule rule = ReadOutageRule(profile);

    // However long the range asked for, the report covers the days from the first to the last
    // file in it, and at most kReportMaxDays of them.
    const std::optional<ReportRange> range = DaysWithFiles(folder, host, *from, *to);
    // No file of the host in from..to means there is nothing to report.
    if (!range)
        return {kReportExitFailed,
                QStringLiteral("Keine Protokolldatei von %1 vom %2 bis %3 in %4.")
                    .arg(host, DayText(*from), DayText(*to), folder)};
    // Days counts both ends, so a range of one day gives 1.
    if (range->Days() > kReportMaxDays)
        return {kReportExitUsage,
                QStringLiteral("Die Protokolldateien von %1 in diesem Zeitraum reichen vom %2 bis "
                               "%3, über %4 Tage; ein Bericht umfasst höchstens %5 Tage. Bitte "
                               "einen kürzeren Zeitraum wählen.")
                    .arg(host, DayText(range->first), DayText(range->last))
                    .arg(range->Days())
                    .arg(kReportMaxDays)};

    ReportContent content = ReadReportContent(folder, host, range->first, range->last, rule);
    // The narrowed range is read while the range asked for is kept, so the report can show both.
    content.asked = {*from, *to};
    if (const QString error = WriteReportPdf(target.Device(), target.ShownName(), content);
        !error.isEmpty())
        return {kReportExitFailed, error};
    // The target is committed only after the PDF was written without error.
    if (const QString error = target.Commit(); !error.isEmpty())
        return {kReportExitFailed, error};
    return {};
}
