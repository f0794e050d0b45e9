#include "RunHeadless.h"

#include "HeadlessProgram.h"
#include "common/FilePlaces.h"
#include "common/FileSizeLimitSignal.h"
#include "common/SettingsLeftovers.h"
#include "system/LoadSettings.h"
#include "system/SignalWatcher.h"
#include "system/SingleInstance.h"

#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {
constexpr int kExitCannotRun = 1;
constexpr qint64 kReloadSpacingMs = 1000; // the least time between two reloads

void SayOnStderr(const QString& text) {
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

int RunHeadless(QCoreApplication& app) {
    Q_UNUSED(app);
    QCoreApplication::setApplicationName(QStringLiteral("Echolotse"));
    IgnoreFileSizeLimitSignal(); // a log at the file-size limit loses its row, not the program
    // A reader of standard output or standard error that went away (`| head -1`) costs lines,
    // never the program: writes to it fail with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    // Caught before the guard is taken, so that an early SIGTERM still ends the program cleanly.
    SignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});

    const FilePlaces& places = ThisProgramsPlaces();
    if (!places.CanRun()) {
        SayOnStderr(places.problem);
        return kExitCannotRun;
    }
    SingleInstance instance(places.dataFolder);
    const bool runs = instance.BecomePrimary();
    SayOnStderr(instance.Message()); // why it does not run, or what it runs without
    if (!runs)
        return kExitCannotRun;
    RemoveLeftoverSettingsCopies(places.SettingsFolder() + SettingsFileName());

    HeadlessSetup setup;
    setup.appFolder = places.DataFolder();
    setup.appFolderHandle = places.dataHandle;
    setup.settingsFolder = places.SettingsFolder();
    HeadlessProgram program(setup);
    // SIGTERM and SIGINT come before a SIGHUP that arrived with them (the watcher's order), and
    // once the end is asked for, no reload runs any more.
    bool ending = false;
    // A storm of SIGHUPs reads the file at most once a second: one that comes sooner is folded
    // into a single reload at the end of that second, so that reading a large file again and
    // again never starves measuring.
    QElapsedTimer sinceReload;
    QTimer pendingReload;
    pendingReload.setSingleShot(true);
    const auto reload = [&program, &ending, &sinceReload] {
        if (ending)
            return;
        sinceReload.start();
        program.ReloadSettings();
    };
    QObject::connect(&pendingReload, &QTimer::timeout, &program, reload);
    QObject::connect(&signalWatcher, &SignalWatcher::Received, &program,
                     [&ending, &sinceReload, &pendingReload, reload](int signalNumber) {
                         if (signalNumber != SIGHUP) {
                             ending = true;
                             QCoreApplication::exit(0);
                         } else if (ending || pendingReload.isActive()) {
                             return;
                         } else if (!sinceReload.isValid() ||
                                    sinceReload.elapsed() >= kReloadSpacingMs) {
                             reload();
                         } else {
                             pendingReload.start(int(kReloadSpacingMs - sinceReload.elapsed()));
                         }
                     });
    program.Start();
    const int status = QCoreApplication::exec();
    instance.Close();
    return status;
}
