#include "HeadlessProgram.h"

#include "probe/RealProbe.h"
#include "system/LoadSettings.h"

HeadlessProgram::HeadlessProgram(HeadlessSetup setup)
    : setup_(std::move(setup)), clock_(setup_.clock ? *setup_.clock : systemClock_),
      log_(state_, clock_, [folder = setup_.appFolder] { return folder; }), recorder_(log_),
      statusLine_(clock_, setup_.out) {
    std::shared_ptr<EchoProbe> probe = setup_.probe ? setup_.probe : MakeRealProbe();
    cycle_ = std::make_unique<PingCycle>(state_, std::move(probe), statusLine_, recorder_, clock_,
                                         random_);
    scheduler_ = std::make_unique<MonitorScheduler>(
        state_, onOffBox_, intervalList_, hostField_, profile_, [this] { cycle_->DoPing(); },
        [this] { return cycle_->IsRunning(); });
    onOffBox_.onClick = [this] { scheduler_->ToggleMeasuring(true); };
    intervalList_.onSelect = [this] { scheduler_->IntervalSelected(); };
    hostField_.onChange = [this] { scheduler_->HostChanged(); };
    tick_.setInterval(1000);
    connect(&tick_, &QTimer::timeout, this, [this] { scheduler_->Tick(); });
}

HeadlessProgram::~HeadlessProgram() = default;

void HeadlessProgram::LoadFromSettingsFile() {
    intervalList_.Reset();
    const QString& folder =
        setup_.settingsFolder.isEmpty() ? setup_.appFolder : setup_.settingsFolder;
    LoadSettings(state_, intervalList_, hostField_, profile_, folder + SettingsFileName());
}

void HeadlessProgram::Start() {
    LoadFromSettingsFile();
    random_.Seed(clock_.Now().time().msecsSinceStartOfDay() / 1000.0);
    // Measuring is on from the start, whatever PingOnStartup says.
    if (!state_.MeasuringOn)
        scheduler_->ToggleMeasuring(false);
    metrics_ = MetricsPublisher::Start(profile_, *cycle_);
    tick_.start();
}

void HeadlessProgram::ReloadSettings() {
    LoadFromSettingsFile();
}
