#include "MetricsPublisher.h"

#include <cstdio>

MetricsPublisher::MetricsPublisher(const MetricsOptions& options, PingCycle& cycle,
                                   const LineWatch* line, PageServer pages,
                                   const ServerAccess& access) {
    listening_ = server_.Start(options.address, options.port, options.webHostNames,
                               std::move(pages), access);
    if (!listening_)
        return;
    // The board is shared with the listener, so that a listener call never finds it gone.
    cycle.AddOutcomeListener([board = board_, line](const MeasurementOutcome& outcome) {
        board->Record(outcome);
        if (!line)
            return;
        const WindowFigures figures = line->Figures();
        board->SetLine(line->State(), figures.measurements, figures.lossPercent / 100.0);
    });
}

void MetricsPublisher::ShowPath(PathSession& session) {
    // The board is shared with the connections, so that a late call never finds it gone.
    QObject::connect(&session, &PathSession::RoundAdded, &session,
                     [board = board_](const PathRound& round) { board->RecordPathRound(round); });
    QObject::connect(&session, &QObject::destroyed, [board = board_] { board->ClearPath(); });
}

std::unique_ptr<MetricsPublisher>
MetricsPublisher::Start(ProfileAccess& profile, PingCycle& cycle, const LineWatch* line,
                        PageServer pages, const QString& folder,
                        const std::function<void(const QString&)>& say) {
    const auto tell = [&say](const QString& text) {
        std::fprintf(stderr, "Echolotse: %s\n", text.toLocal8Bit().constData());
        if (say)
            say(text);
    };
    const MetricsOptions options = ReadMetricsOptions(profile);
    if (options.port == 0)
        return nullptr;
    const QByteArray where =
        options.address.toString().toUtf8() + ':' + QByteArray::number(options.port);
    if (!options.addressValid) {
        std::fprintf(stderr, "Echolotse: MetricsAddress ist keine IP-Adresse; keine Metriken.\n");
        return nullptr;
    }
    // Settings for TLS or login that cannot be used keep the server off: it never serves
    // openly what was meant to be closed.
    const ServerAccessReading access = ReadServerAccess(profile, folder);
    if (!access.problem.isEmpty()) {
        tell(access.problem +
             QStringLiteral(" Der Server für Metriken und Webseite startet nicht."));
        return nullptr;
    }
    auto publisher =
        std::make_unique<MetricsPublisher>(options, cycle, line, std::move(pages), access.access);
    if (!publisher->Listening()) {
        std::fprintf(stderr, "Echolotse: Metriken auf %s nicht möglich (Port belegt?).\n",
                     where.constData());
        return nullptr;
    }
    const QString warning = OpenListenerWarning(options.address, options.port, access.access);
    if (!warning.isEmpty())
        tell(warning);
    return publisher;
}
