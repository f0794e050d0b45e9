// The program's composition root: owns the monitor state, the settings, the probe, the chart
// and its log, the tray module and the main window, connects the window's notifications to
// the monitor, runs the window's start sequence (Form_Load) and reports when the program may
// end. main() makes one; tests make one against a temp folder.
#pragma once

#include "ChartReadout.h"
#include "ChartSamples.h"
#include "Form1.h"
#include "HistoryLauncher.h"
#include "InfoDialogLauncher.h"
#include "MessageBoxSink.h"
#include "NI_Private.h"
#include "PathLauncher.h"
#include "SessionEndWatcher.h"
#include "TrayAlerts.h"
#include "common/Clock.h"
#include "common/FilePlaces.h"
#include "common/ProfileSettings.h"
#include "common/RandomSource.h"
#include "metrics/MetricsPublisher.h"
#include "monitor/MonitorScheduler.h"
#include "monitor/MonitorState.h"
#include "monitor/PingCycle.h"
#include "path/PathSession.h"
#include "path/PathTracer.h"
#include "probe/GenericWinsockModule.h"
#include "results/DayChart.h"
#include "results/PingLog.h"
#include "system/Autostart.h"
#include "system/DesktopDocumentOpener.h"
#include "system/XdgAutostartStore.h"
#include "web/WebPathFeed.h"
#include "web/WebPublisher.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

struct ApplicationSetup {
    // The folder of the logs, ending in "/"; also of the settings file and the help page
    // unless the two at the end name others.
    QString appFolder = ThisProgramsPlaces().DataFolder();
    // The probe the ping cycle uses; nullptr: the real one (getaddrinfo and ICMP echo). The
    // measurement's worker thread shares it and may hold it past the Application's end.
    std::shared_ptr<EchoProbe> probe;
    QString settingsFolder;     // Echolotse.ini's folder, ending in "/"; empty: appFolder
    QStringList shippedFolders; // where hilfe.htm and the icon are looked for; empty: appFolder
    // Makes the path's tracer; empty: the system's (ICMP with growing hop limits).
    std::function<std::unique_ptr<PathTracer>()> pathTracer;
    // appFolder opened, when the logs are written relative to it (the user's data folder).
    FolderHandle appFolderHandle;

    // The running program's places (FilePlaces), its real probe.
    static ApplicationSetup ForPlaces(const FilePlaces& places);
};

class Application final : public QObject {
    Q_OBJECT
public:
    explicit Application(ApplicationSetup setup = {});
    ~Application() override;

    // The main window's load: the start sequence, from the title to the focus on the on/off box.
    void Form_Load();
    // A second start of the program asks the running one to come to the front.
    void BringToFront();

    Form1& MainWindow() { return *form_; }
    TrayModule& Tray() { return tray_; }
    MonitorState& State() { return state_; }
    const PingCycle& Cycle() const { return *cycle_; }
    const QString& ProgramName() const { return programName_; }
    InfoDialogLauncher& InfoDialog() { return infoDialog_; }
    TrayAlerts& Alerts() { return *trayAlerts_; }
    ChartSamples& ChartDay() { return *chartSamples_; }
    HistoryLauncher& History() { return *history_; }
    PathSession& Path() { return *path_; }
    PathLauncher& PathWindows() { return *pathWindows_; }
    const ProfileSettings& Profile() const { return profile_; }
    bool HasEnded() const { return ended_; }

signals:
    // The main window is unloaded and no other window of the program is left: time to end.
    void Finished();

private:
    void ConnectNotifications();
    QString SettingsFile() const;
    QStringList ShippedFolders() const;
    void EndWhenNoWindowLeft();
    // The path follows the measured host and interval.
    void AimPath();

    ApplicationSetup setup_;
    QString programName_;
    MonitorState state_;
    ProfileSettings profile_;
    SystemClock clock_;
    RandomSource random_;
    DayChartSurfaces surfaces_;
    PingLog log_;
    DayChart chart_;
    TrayModule tray_;
    DesktopDocumentOpener opener_;
    std::unique_ptr<Form1> form_;
    MessageBoxSink messages_;
    XdgAutostartStore autostartStore_;
    Autostart autostart_;
    std::unique_ptr<PingCycle> cycle_;
    std::unique_ptr<MonitorScheduler> scheduler_;
    InfoDialogLauncher infoDialog_;
    std::unique_ptr<TrayAlerts> trayAlerts_;
    std::unique_ptr<WebPathFeed> webPath_;      // the path as the web page's thread reads it
    std::unique_ptr<WebPublisher> web_;         // the web page beside the metrics
    std::unique_ptr<MetricsPublisher> metrics_; // the metrics page, when the settings ask for it
    SessionEndWatcher sessionEnd_;
    std::unique_ptr<ChartSamples> chartSamples_;
    std::unique_ptr<ChartReadout> chartReadout_;
    std::unique_ptr<HistoryLauncher> history_;  // the history window and its store
    std::unique_ptr<PathSession> path_;         // the path to the host, for every face
    std::unique_ptr<PathLauncher> pathWindows_; // the "Strecke" window
    bool ended_ = false;
};
