#include "Application.h"

#include "InfoFormFreeware.h" // completes the type InfoDialogLauncher.h points to
#include "SurfaceView.h"

#include "common/FilePlaces.h"
#include "path/PathTraceOption.h"
#include "probe/RealProbe.h"
#include "system/Help.h"
#include "system/LoadSettings.h"
#include "system/SettingsFileProblem.h"

#include <QAction>
#include <QCheckBox>
#include <QPalette>
#include <QTime>

ApplicationSetup ApplicationSetup::ForPlaces(const FilePlaces& places) {
    ApplicationSetup setup;
    setup.appFolder = places.DataFolder();
    setup.appFolderHandle = places.dataHandle;
    setup.settingsFolder = places.SettingsFolder();
    setup.shippedFolders = places.ShippedFolders();
    return setup;
}

Application::Application(ApplicationSetup setup)
    : setup_(std::move(setup)),
      log_(
          state_, clock_, [folder = setup_.appFolder] { return folder; }, setup_.appFolderHandle),
      chart_(surfaces_.labelFrame, surfaces_.canvas, log_),
      form_(std::make_unique<Form1>(surfaces_.labelFrame, surfaces_.canvas, tray_)),
      messages_(form_.get()), autostart_(autostartStore_, messages_), infoDialog_(opener_, clock_) {
    // The canvas in the window colours, the label frame in the colour of the frame around it.
    const QPalette palette = form_->palette();
    // Drawn at the screen's density, so that lines and text stay sharp on a scaled screen.
    surfaces_.labelFrame.SetPixelRatio(form_->devicePixelRatioF());
    surfaces_.canvas.SetPixelRatio(form_->devicePixelRatioF());
    surfaces_.labelFrame.SetBackColor(palette.color(QPalette::Window));
    surfaces_.labelFrame.SetForeColor(palette.color(QPalette::WindowText));
    surfaces_.canvas.SetBackColor(palette.color(QPalette::Base));
    surfaces_.canvas.SetForeColor(palette.color(QPalette::Text));

    std::shared_ptr<EchoProbe> probe = setup_.probe ? setup_.probe : MakeRealProbe();
    cycle_ = std::make_unique<PingCycle>(state_, std::move(probe), form_->StatusBar(), chart_,
                                         clock_, random_);
    scheduler_ = std::make_unique<MonitorScheduler>(
        state_, form_->DoPinkBox(), form_->IntervalChoices(), form_->HostField(), profile_,
        [this] { cycle_->DoPing(); }, [this] { return cycle_->IsRunning(); });
    // The day's samples behind the chart (today's log at start, then every sample) and the
    // readout of them under the pointer.
    chartSamples_ = std::make_unique<ChartSamples>(
        chart_, surfaces_.canvas, [this](QDate day) { return log_.DayFilePath(day); }, clock_);
    chartReadout_ =
        std::make_unique<ChartReadout>(*form_->CVP(), kCanvasSize.width(), *chartSamples_);
    ConnectNotifications();
    // After the window's own notifications, so that it sees measuring already switched.
    trayAlerts_ = std::make_unique<TrayAlerts>(*form_, tray_, state_, profile_,
                                               ShippedFolder(ShippedFolders(), "echolotse.svg"));
    cycle_->AddOutcomeListener(
        [this](const MeasurementOutcome& outcome) { trayAlerts_->Measured(outcome); });
    // The history window: from the tray menu's "Verlauf…" and a double click on the chart.
    history_ = std::make_unique<HistoryLauncher>(
        setup_.appFolder, [this] { return state_.HostName; }, clock_);
    history_->OpenOnDoubleClick(*form_->CVP());
    connect(trayAlerts_->Menu().HistoryItem(), &QAction::triggered, history_.get(),
            &HistoryLauncher::Open);
    // The path to the host: one session for the "Strecke" window and the recording. The window
    // opens from the tray menu's "Strecke…" and, in the main window (whose layout gets no new
    // control), by Ctrl+T and from the day chart's context menu beside "Verlauf…".
    path_ = std::make_unique<PathSession>(setup_.pathTracer ? setup_.pathTracer()
                                                            : MakeSystemPathTracer(),
                                          setup_.appFolder, nullptr, setup_.appFolderHandle);
    pathWindows_ = std::make_unique<PathLauncher>(*path_, [this] { return state_.HostName; });
    connect(trayAlerts_->Menu().PathItem(), &QAction::triggered, pathWindows_.get(),
            &PathLauncher::Open);
    QWidget* chart = form_->CVP();
    auto* historyItem = new QAction(QStringLiteral("Verlauf…"), chart);
    connect(historyItem, &QAction::triggered, history_.get(), &HistoryLauncher::Open);
    auto* pathItem = new QAction(QStringLiteral("Strecke…"), chart);
    pathItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    pathItem->setShortcutContext(Qt::WindowShortcut);
    connect(pathItem, &QAction::triggered, pathWindows_.get(), &PathLauncher::Open);
    chart->addActions({historyItem, pathItem});
    chart->setContextMenuPolicy(Qt::ActionsContextMenu);
    // After the scheduler's own handlers: the monitor state holds the new host or interval.
    connect(form_.get(), &Form1::ServerNameTBChange, this, &Application::AimPath);
    connect(form_.get(), &Form1::IntervalListClick, this, &Application::AimPath);
}

void Application::AimPath() {
    path_->SetTarget(state_.HostName, std::max(1, int(state_.IntervalSeconds)) * 1000);
}

Application::~Application() {
    chartReadout_.reset(); // watches the window's canvas
    pathWindows_.reset();  // before the session its window tells
    path_.reset();
    history_.reset(); // so does the history launcher
    // The window goes first, while the tray module it was hooked to still exists; what is
    // wired to the window before it.
    trayAlerts_.reset();
    form_.reset();
}

QString Application::SettingsFile() const {
    return (setup_.settingsFolder.isEmpty() ? setup_.appFolder : setup_.settingsFolder) +
           SettingsFileName();
}

QStringList Application::ShippedFolders() const {
    return setup_.shippedFolders.isEmpty() ? QStringList{setup_.appFolder} : setup_.shippedFolders;
}

void Application::ConnectNotifications() {
    Form1* form = form_.get();
    connect(form, &Form1::TickFired, this, [this] { scheduler_->Tick(); });
    connect(form, &Form1::DoPinkChkClick, this, [this] { scheduler_->ToggleMeasuring(true); });
    connect(form, &Form1::IntervalListClick, this, [this] { scheduler_->IntervalSelected(); });
    connect(form, &Form1::ServerNameTBChange, this, [this] { scheduler_->HostChanged(); });
    connect(form, &Form1::AutoStartChkClick, this,
            [this] { autostart_.ToggleAutostart(form_->AutoStartBox()); });
    connect(form, &Form1::InfoRequested, this, [this] { infoDialog_.ShowInfoDialog(); });
    connect(form, &Form1::HelpRequested, this,
            [this] { ShowHelp(ShippedFolders(), messages_, opener_); });
    connect(form, &Form1::BannerClicked, this, [this] { OpenMakerSite(opener_); });
    connect(form, &Form1::Unloaded, this, &Application::EndWhenNoWindowLeft);
    // Only the end of the desktop session closes the window for good (reason 2); the session
    // manager's save requests, a checkpoint or the save before a logout, change nothing.
    connect(&sessionEnd_, &SessionEndWatcher::SessionEnding, this,
            [this] { form_->Unload(kUnloadBySessionEnd); });
}

void Application::Form_Load() {
    Form1& form = *form_;
    form.setWindowTitle(QStringLiteral("Echolotse"));                        // 1
    programName_ = QStringLiteral("Echolotse");                              // 2
    LoadSettings(state_, form.IntervalChoices(), form.HostField(), profile_, // 3
                 SettingsFile());
    // A settings file that is there but refused: said once the window is on screen.
    const QString problem =
        SettingsFileProblemText(profile_.FileStatus(), SettingsInForce::Defaults);
    if (!problem.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, problem] { messages_.ShowMessage(problem, MessageIcon::Warning); },
            Qt::QueuedConnection);
    }
    autostart_.SyncAutostartBox(form.AutoStartBox());                  // 4
    random_.Seed(clock_.Now().time().msecsSinceStartOfDay() / 1000.0); // 5
    tray_.HookWindow(&form);                                           // 6
    tray_.AddTrayIcon(0, form.windowIcon(), programName_);             // 7
    if (PingOnStartupRequested(profile_))                              // 8
        scheduler_->ToggleMeasuring(false);
    trayAlerts_->LoadSettings(); // NotifyAfter, from the same file
    AimPath();
    path_->SetRecording(ReadPathTrace(profile_));
    form.show();                  // 9
    chart_.DrawChartAxes();       // 10
    chartSamples_->RedrawToday(); //    the day so far, from today's log file
    form.DoPinkChk()->setFocus(); // 11
    // The web page only where the server runs that serves it.
    if (ReadMetricsOptions(profile_).Enabled()) {
        webPath_ = std::make_unique<WebPathFeed>();
        webPath_->Follow(path_.get());
        web_ = std::make_unique<WebPublisher>(
            setup_.appFolder, *cycle_, trayAlerts_->Alerts().Watch(),
            [this] {
                return WebPublisher::Basics{state_.HostName, state_.MeasuringOn};
            },
            webPath_->Source());
    }
    // A server that cannot start as set, or that anyone may read, is said in a message box.
    metrics_ = MetricsPublisher::Start(
        profile_, *cycle_, &trayAlerts_->Alerts().Watch(), web_ ? web_->Pages() : PageServer(),
        setup_.settingsFolder.isEmpty() ? setup_.appFolder : setup_.settingsFolder,
        [this](const QString& text) {
            QMetaObject::invokeMethod(
                this, [this, text] { messages_.ShowMessage(text, MessageIcon::Warning); },
                Qt::QueuedConnection);
        });
    if (metrics_)
        metrics_->ShowPath(*path_); // the hop families while the path is traced
}

void Application::BringToFront() {
    if (form_->IsUnloaded())
        return;
    tray_.ShowMainWindow();
}

void Application::EndWhenNoWindowLeft() {
    if (ended_ || !form_->IsUnloaded())
        return;
    if (infoDialog_.IsOpen()) {
        // The open info dialog keeps the program alive until it is closed; with the window and
        // the tray icon gone it is the only way to the program, so it must be in sight. Queued:
        // the program ends only after the dialog's destruction has run to its end.
        infoDialog_.ShowInFront();
        connect(&infoDialog_, &InfoDialogLauncher::Closed, this, &Application::EndWhenNoWindowLeft,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
        return;
    }
    ended_ = true;
    emit Finished();
}
