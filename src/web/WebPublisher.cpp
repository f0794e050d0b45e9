/*
 * Keeps the live stand current from two sides: each measurement outcome from the ping cycle
 * (Measured), and a one-second timer (Refresh) that picks up host and on/off changes between
 * measurements. Both start from the last published figures_, change their own part and go through
 * Put. Put adds the line's outage rule, keeps the result as figures_ and copies it into the
 * LiveStand that the site reads on the server's thread.
 */
#include "WebPublisher.h"

#include "WebPageServer.h"
#include "alerts/AlertTexts.h"
#include "alerts/NotifyAfterSetting.h"
#include "quality/LineTexts.h"

namespace {
const QString kProgramName = QStringLiteral("Echolotse");
constexpr int kRefreshMs = 1000;
constexpr qsizetype kNoLimit = 10'000;
} // namespace

WebPublisher::WebPublisher(QString folder, PingCycle& cycle, const LineWatch& line,
                           BasicsSource basics, WebSite::PathSource path)
    : line_(line), basics_(std::move(basics)),
      site_(std::make_shared<WebSite>(std::move(folder), stand_, std::move(path))) {
    // The cycle may outlive this publisher: its listener then finds it gone and does nothing.
    cycle.AddOutcomeListener(
        [this, alive = std::weak_ptr<bool>(alive_)](const MeasurementOutcome& outcome) {
            // lock succeeds only while alive_ exists, that is while this publisher lives, so the
            // captured this is never used after destruction.
            if (alive.lock())
                Measured(outcome);
        });
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &WebPublisher::Refresh);
    refresh_.start();
    Refresh();
}

PageServer WebPublisher::Pages() const {
    return ServeWebSite(site_);
}

void WebPublisher::Put(StandFigures figures) {
    // The rule is taken from the line at every publish, so ranges the site reads use its current
    // settings.
    figures.rule = {line_.NotifyAfter(), line_.Options()};
    figures_ = figures;
    stand_->Set(figures_);
}

void WebPublisher::Refresh() {
    const Basics now = basics_();
    StandFigures figures = figures_;
    figures.host = now.host;
    figures.measuring = now.measuring;
    // Off gives the off sentence. Just switched on (the last published figures were off) gives the
    // bare program name until the first outcome. Otherwise the last outcome's sentence stays.
    if (!now.measuring)
        figures.stateText = MeasuringOffToolTipText(kProgramName);
    else if (!figures_.measuring)
        figures.stateText = kProgramName; // switched on, nothing measured yet
    Put(figures);
}

void WebPublisher::Measured(const MeasurementOutcome& outcome) {
    const Basics now = basics_();
    // An outcome that arrives after measuring was switched off belongs to no watch any more.
    if (!now.measuring)
        return;
    StandFigures figures = figures_;
    figures.host = outcome.host;
    figures.measuring = true;
    figures.state = line_.State();
    const WindowFigures window = line_.Figures();
    figures.lossPercent = window.lossPercent;
    figures.stateText =
        figures.state == LineState::Down
            ? DownToolTipText(kProgramName, outcome.host, line_.DownSince(), outcome.time, kNoLimit)
            : TrayToolTipText(kProgramName, outcome.statusText,
                              LineStateNote(figures.state, window, line_.Options()));
    figures.hasLast = true;
    figures.lastTime = outcome.time;
    figures.lastOk = outcome.GotReply();
    figures.lastMs = outcome.roundTripMs;
    figures.lastStatus = outcome.statusText;
    // The number grows only here, so a Refresh alone never changes picture versions or ETags built
    // from it.
    ++figures.number;
    Put(figures);
}
