/*
 * Runs the monitor without a window. The constructor builds the parts in dependency order and
 * wires the plain controls to the scheduler, the scheduler to the ping cycle, and the cycle's
 * outcomes to the line watch. Start loads the settings and turns measuring on. It then starts the
 * metrics publisher, the web page when metrics are enabled, the path trace as asked, and finally
 * the one-second tick that drives everything. ReloadSettings repeats the loading and the path
 * step.
 */
#include "HeadlessProgram.h"

#include "alerts/NotifyAfterSetting.h"
#include "path/PathTraceOption.h"
#include "probe/RealProbe.h"
#include "quality/LineAlerts.h"
#include "system/LoadSettings.h"
#include "system/SettingsFileProblem.h"

// Members are initialised in declaration order: setup_ is moved in first, so clock_ reads the
// moved copy, and systemClock_ already exists when clock_ binds to it.
HeadlessProgram::HeadlessProgram(HeadlessSetup setup)
    : setup_(std::move(setup)), clock_(setup_.clock ? *setup_.clock : systemClock_),
      log_(
          state_, clock_, [folder = setup_.appFolder] { return folder; }, setup_.appFolderHandle),
      recorder_(log_), statusLine_(clock_, setup_.out) {
    std::shared_ptr<EchoProbe> probe = setup_.probe ? setup_.probe : MakeRealProbe();
    cycle_ = std::make_unique<PingCycle>(state_, std::move(probe), statusLine_, recorder_, clock_,
                                         random_);
    scheduler_ = std::make_unique<MonitorScheduler>(
        state_, onOffBox_, intervalList_, hostField_, profile_, [this] { cycle_->DoPing(); },
        [this] { return cycle_->IsRunning(); });
    onOffBox_.onClick = [this] { scheduler_->ToggleMeasuring(true); };
    intervalList_.onSelect = [this] { scheduler_->IntervalSelected(); };
    hostField_.onChange = [this] { scheduler_->HostChanged(); };
    // Before the metrics' listener, which reads the state this one leaves.
    cycle_->AddOutcomeListener([this](const MeasurementOutcome& outcome) { Measured(outcome); });
    // Each second the scheduler decides whether a measurement is due; the timer runs only once
    // Start has started it.
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] { scheduler_->Tick(); });
}

HeadlessProgram::~HeadlessProgram() = default;

QString HeadlessProgram::SettingsPath() const {
    const QString& folder =
        setup_.settingsFolder.isEmpty() ? setup_.appFolder : setup_.settingsFolder;
    return folder + SettingsFileName();
}

void HeadlessProgram::SayProblem(const QString& text) {
    // An empty text is not written, and without an err stream nothing is written; fflush sends the
    // line at once even when err is buffered.
    if (text.isEmpty() || !setup_.err)
        return;
    std::fprintf(setup_.err, "%s\n", text.toLocal8Bit().constData());
    std::fflush(setup_.err);
}

void HeadlessProgram::LoadFromSettingsFile() {
    intervalList_.Reset();
    LoadSettings(state_, intervalList_, hostField_, profile_, SettingsPath());
    // The line watch's settings and the path flag are taken from the profile only after
    // LoadSettings has read the file.
    line_.SetNotifyAfter(ReadNotifyAfter(profile_));
    line_.SetOptions(ReadLineQualityOptions(profile_));
    pathTrace_ = ReadPathTrace(profile_);
}

void HeadlessProgram::ApplyPathTrace() {
    // When switched off, the session is destroyed and the web feed stops following it; switching
    // on later makes a fresh session.
    if (!pathTrace_) {
        path_.reset(); // stops the trace; the minute gathered so far is written
        webPath_.Follow(nullptr);
        return;
    }
    if (!path_) {
        path_ = std::make_unique<PathSession>(setup_.pathTracer ? setup_.pathTracer()
                                                                : MakeSystemPathTracer(),
                                              setup_.appFolder, nullptr, setup_.appFolderHandle);
        connect(path_.get(), &PathSession::Changed, this, &HeadlessProgram::PathChanged);
        connect(path_.get(), &PathSession::Problem, this, &HeadlessProgram::SayPathLine);
        if (metrics_)
            metrics_->ShowPath(*path_);
        path_->SetRecording(true);
        webPath_.Follow(path_.get());
    }
    // Every call retargets the trace, so a new host or interval reaches a running trace: 60
    // seconds become 60000 ms.
    path_->SetTarget(state_.HostName, state_.IntervalSeconds * 1000);
}

void HeadlessProgram::PathChanged(const PathSnapshot& snapshot) {
    if (snapshot.rounds == 0)
        return; // nothing measured yet: nothing to say
    SayRouteChange(snapshot);
    SayPathLine(QStringLiteral("Strecke zu %1: %2").arg(snapshot.host, snapshot.verdict));
}

void HeadlessProgram::SayRouteChange(const PathSnapshot& snapshot) {
    // Changes found in the last minutes, each said once; older ones (read back from today's
    // file after a restart) were said before.
    constexpr qint64 kRecentMs = 5 * 60 * 1000;
    QStringList hops;
    for (const RouteChange& change : snapshot.changes) {
        // routeSaidMs_ holds the newest change already said. Example: with untilMs at 1,000,000, a
        // change at 650,000 is older than 700,000 and is skipped, as is any change at or before
        // the one last said.
        if (change.atMs <= routeSaidMs_ || change.atMs < snapshot.untilMs - kRecentMs)
            continue;
        hops << QStringLiteral("Hop %1 %2 → %3")
                    .arg(change.hop)
                    .arg(change.fromAddress, change.toAddress);
        routeSaidMs_ = std::max(routeSaidMs_, change.atMs);
    }
    if (!hops.isEmpty())
        statusLine_.SetText(QStringLiteral("Strecke zu %1: die Route hat sich geändert: %2")
                                .arg(snapshot.host, hops.join(QStringLiteral(", "))));
}

void HeadlessProgram::SayPathLine(const QString& text) {
    // Repeated verdicts and problems are dropped, so the journal shows only changes.
    if (text == pathSaid_)
        return;
    pathSaid_ = text;
    statusLine_.SetText(text);
}

void HeadlessProgram::Measured(const MeasurementOutcome& outcome) {
    // Every change of state, whether or not NotifyAfter asks for messages: the journal is
    // where a server's user looks for them.
    for (const HostAlert& alert : AlertsOf(outcome.host, line_.Feed(outcome), true))
        statusLine_.SetText(alert.summary);
}

void HeadlessProgram::Start() {
    LoadFromSettingsFile();
    SayProblem(SettingsFileProblemText(profile_.FileStatus(), SettingsInForce::Defaults));
    // Seconds since midnight, with the milliseconds as a fraction: 12:00:00.500 gives 43200.5.
    random_.Seed(clock_.Now().time().msecsSinceStartOfDay() / 1000.0);
    // Measuring is on from the start, whatever PingOnStartup says.
    if (!state_.MeasuringOn)
        scheduler_->ToggleMeasuring(false);
    // The web page only where the server runs that serves it.
    if (ReadMetricsOptions(profile_).Enabled())
        web_ = std::make_unique<WebPublisher>(
            setup_.appFolder, *cycle_, line_,
            [this] {
                // Read anew on each call, so the page shows the host and the on/off state as they
                // are now.
                return WebPublisher::Basics{state_.HostName, state_.MeasuringOn};
            },
            webPath_.Source());
    // Its problems and warnings go to stderr, the journal's.
    metrics_ = MetricsPublisher::Start(
        profile_, *cycle_, &line_, web_ ? web_->Pages() : PageServer(),
        setup_.settingsFolder.isEmpty() ? setup_.appFolder : setup_.settingsFolder);
    // Runs only after metrics_ is set, so that ApplyPathTrace can show a new session on the
    // metrics page.
    ApplyPathTrace();
    // The tick starts last, once the settings, servers and trace are in place.
    tick_.start();
}

void HeadlessProgram::ReloadSettings() {
    const IniReadStatus status = profile_.FileStatus(SettingsPath());
    // A refused file leaves every value, and the trace, as they are.
    if (IniFileRefused(status)) {
        SayProblem(SettingsFileProblemText(status, SettingsInForce::Kept));
        return;
    }
    LoadFromSettingsFile();
    ApplyPathTrace();
}
