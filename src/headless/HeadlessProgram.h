// The program without a window (--headless): the same settings file, schedule, probe, status
// texts and log files as the window, measuring from the start; the status texts go to
// standard output, each change of the line's state ("schlecht", "antwortet nicht", and back)
// as a line of its own, and the metrics page and the web page are served when the settings ask
// for them. With PathTrace=1 the path to the host is traced and recorded all the time, each new
// verdict over it is a line of its own, and both pages show the hops. Everything here runs on
// the main thread of the application (a QGuiApplication on the offscreen platform, for the web
// page's pictures); the lookup and the echo wait on the ping
// cycle's worker thread, so a signal is answered at once even while a lookup hangs.
#pragma once

#include "JournalStatusLine.h"
#include "LogOnlyRecorder.h"
#include "PlainControls.h"
#include "common/Clock.h"
#include "common/FolderHandle.h"
#include "common/ProfileSettings.h"
#include "common/RandomSource.h"
#include "metrics/MetricsPublisher.h"
#include "monitor/MonitorScheduler.h"
#include "monitor/MonitorState.h"
#include "monitor/PingCycle.h"
#include "path/PathSession.h"
#include "path/PathTracer.h"
#include "probe/EchoProbe.h"
#include "quality/LineWatch.h"
#include "results/PingLog.h"
#include "web/WebPathFeed.h"
#include "web/WebPublisher.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>

struct HeadlessSetup {
    QString appFolder;                // logs, ending in "/"
    std::shared_ptr<EchoProbe> probe; // nullptr: the real one
    const Clock* clock = nullptr;     // nullptr: the system clock
    std::FILE* out = stdout;
    std::FILE* err = stderr; // what the program has to say about its settings file
    QString settingsFolder;  // Echolotse.ini's folder, ending in "/"; empty: appFolder
    // Makes the path tracer when PathTrace=1; empty: MakeSystemPathTracer.
    std::function<std::unique_ptr<PathTracer>()> pathTracer;
    FolderHandle appFolderHandle; // appFolder opened: the logs are written relative to it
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
    // The metrics page while it is served, else nullptr.
    const MetricsPublisher* Metrics() const { return metrics_.get(); }
    // The path session while PathTrace=1, else nullptr.
    const PathSession* Path() const { return path_.get(); }

private:
    void LoadFromSettingsFile();
    void Measured(const MeasurementOutcome& outcome);
    // Starts, retargets or ends the path trace as PathTrace and the host say.
    void ApplyPathTrace();
    void PathChanged(const PathSnapshot& snapshot);
    void SayPathLine(const QString& text);
    void SayRouteChange(const PathSnapshot& snapshot);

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
    WebPathFeed webPath_;               // the path as the web page's thread reads it
    std::unique_ptr<WebPublisher> web_; // the web page beside the metrics
    std::unique_ptr<MetricsPublisher> metrics_;
    bool pathTrace_ = false;
    std::unique_ptr<PathSession> path_;
    QString pathSaid_;       // the last verdict or problem said, so that each is said once
    qint64 routeSaidMs_ = 0; // the latest route change said
};
