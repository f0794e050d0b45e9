#include "RunProgram.h"

#include "Application.h"
#include "EndOnSignal.h"
#include "QtGermanTexts.h"
#include "common/AppFolder.h"
#include "common/FilePlaces.h"
#include "common/FileSizeLimitSignal.h"
#include "common/SettingsLeftovers.h"
#include "system/LoadSettings.h"
#include "system/SignalWatcher.h"
#include "system/SingleInstance.h"

#include <QMessageBox>

#include <csignal>
#include <cstdio>

namespace {
constexpr int kExitAlreadyRunning = 1;

void SayOnStderr(const QString& text) {
    if (!text.isEmpty())
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// A program started from the menu has nobody reading its stderr: the reason is shown as well.
int RefuseToStart(const QString& why) {
    SayOnStderr(why);
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Echolotse"), why, QMessageBox::Ok);
    box.exec();
    return kExitAlreadyRunning;
}
} // namespace

int RunProgram(QApplication& app, const std::function<void(Application&)>& beforeLoad) {
    QApplication::setApplicationName(QStringLiteral("Echolotse"));
    QApplication::setDesktopFileName(QStringLiteral("echolotse"));
    // The tray keeps the program alive while its window is hidden; it ends itself.
    QApplication::setQuitOnLastWindowClosed(false);
    LoadQtGermanTexts(app);      // Qt's dialogs speak German as the program does
    IgnoreFileSizeLimitSignal(); // a log at the file-size limit loses its row, not the program
    // Caught from here on; a signal that comes during the start is acted on once it runs.
    // SIGHUP ends the window program as SIGTERM does, unless it was started under nohup.
    SignalWatcher stopSignals({SIGTERM, SIGINT, SIGHUP}, {SIGHUP});

    const FilePlaces& places = ThisProgramsPlaces();
    if (!places.CanRun())
        return RefuseToStart(places.problem);
    SingleInstance instance(places.dataFolder);
    switch (instance.BecomePrimaryOrForward()) {
    case SingleInstance::Start::Forwarded:
        return 0; // the running program shows its window instead
    case SingleInstance::Start::Unreachable:
        SayOnStderr(instance.Message());
        return kExitAlreadyRunning;
    case SingleInstance::Start::Refused:
        return RefuseToStart(instance.Message());
    case SingleInstance::Start::Primary:
        SayOnStderr(instance.Message()); // runs, but says what it could not set up
        break;
    }
    // Only while the folder's guard is held can no save of another instance be under way.
    RemoveLeftoverSettingsCopies(places.SettingsFolder() + SettingsFileName());

    Application program(ApplicationSetup::ForPlaces(places));
    QObject::connect(&instance, &SingleInstance::ShowRequested, &program,
                     &Application::BringToFront);
    QObject::connect(&program.MainWindow(), &Form1::Unloaded, &instance, &SingleInstance::Close);
    QObject::connect(&stopSignals, &SignalWatcher::Received, &program,
                     [&program] { EndOnSignal(program); });
    // exit(), not quit(): quit() would first try to close the windows again.
    QObject::connect(&program, &Application::Finished, &app, [] { QCoreApplication::exit(0); });
    if (beforeLoad)
        beforeLoad(program);
    program.Form_Load();
    return QApplication::exec();
}
