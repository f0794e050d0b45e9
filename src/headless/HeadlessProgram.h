// The program without a window (--headless): the same settings file, schedule, probe, status
// texts and log files as the window, measuring from the start; the status texts go to
// standard output, each change of the line's state ("schlecht", "antwortet nicht", and back)
// as a line of its own, and the metrics page and the web page are served when the settings ask
// for them. Everything here runs on the main thread of the application (a QGuiApplication on
// the offscreen platform, for the web page's pictures); the lookup and the echo wait on the ping
// cycle's worker thread, so a signal is answered at once even while a lookup hangs.
#pragma once

#include "JournalStatusLine.h"
#include "LogOnlyRecorder.h"
#include "PlainControls.h"
#include "common/Clock.h"
#include "common/ProfileSettings.h"
#include "common/RandomSource.h"
#include "metrics/MetricsPublisher.h"
#include "monitor/MonitorScheduler.h"
#include "monitor/MonitorState.h"
#include "monitor/PingCycle.h"
#include "probe/EchoProbe.h"
#include "quality/LineWatch.h"
#include "results/PingLog.h"
#include "web/WebPublisher.h"

#include <QObject>
#include <QTimer>

#include <memory>

struct HeadlessSetup {
    QString appFolder;                // logs, ending in "/"
    std::shared_ptr<EchoProbe> probe; // nullptr: the real one
    const Clock* clock = nullptr;     // nullptr: the system clock
    std::FILE* out = stdout;
    std::FILE* err = stderr; // what the program has to say about its settings file
    QString settingsFolder;  // Echolotse.ini's folder, ending in "/"; empty: appFolder
};

class HeadlessProgram final : public QObject {
    Q_OBJECT
public:
    explicit HeadlessProgram(HeadlessSetup setup);
    ~HeadlessProgram() override;

    // Loads the settings, switches measuring on and starts the one-second timer.
    void Start();
    // Reads the settings file again: host and interval as at start (SIGHUP). A file that is
    // there but refused (unreadable, no regular file, too large) changes nothing and is said
    // on err. Writes nothing unless a value changed.
    void ReloadSettings();

    const MonitorState& State() const { return state_; }
    const LineWatch& Line() const { return line_; }
    const ProfileSettings& Profile() const { return profile_; }

private:
    void LoadFromSettingsFile();
    void Measured(const MeasurementOutcome& outcome);

    QString SettingsPath() const;
    void SayProblem(const QString& text);

    HeadlessSetup setup_;
    SystemClock systemClock_;
    const Clock& clock_;
    MonitorState state_;
    ProfileSettings profile_;
    RandomSource random_;
    PingLog log_;
    LogOnlyRecorder recorder_;
    JournalStatusLine statusLine_;
    PlainBox onOffBox_;
    PlainList intervalList_;
    PlainField hostField_;
    std::unique_ptr<PingCycle> cycle_;
    std::unique_ptr<MonitorScheduler> scheduler_;
    LineWatch line_;
    QTimer tick_;
    std::unique_ptr<WebPublisher> web_; // the web page beside the metrics
    std::unique_ptr<MetricsPublisher> metrics_;
};
