#include "RunProgram.h"

#include "Application.h"
#include "SingleInstance.h"
#include "common/AppFolder.h"
#include "common/FileSizeLimitSignal.h"
#include "common/SettingsLeftovers.h"
#include "system/LoadSettings.h"

int RunProgram(QApplication& app, const std::function<void(Application&)>& beforeLoad) {
    QApplication::setApplicationName(QStringLiteral("Echolotse"));
    QApplication::setDesktopFileName(QStringLiteral("echolotse"));
    // The tray keeps the program alive while its window is hidden; it ends itself.
    QApplication::setQuitOnLastWindowClosed(false);
    IgnoreFileSizeLimitSignal(); // a log at the file-size limit loses its row, not the program

    SingleInstance instance(AppFolder());
    if (!instance.BecomePrimary())
        return 0; // the running program shows its window instead
    // Only while the folder's guard is held can no save of another instance be under way.
    RemoveLeftoverSettingsCopies(AppFolder() + SettingsFileName());

    Application program;
    QObject::connect(&instance, &SingleInstance::ShowRequested, &program,
                     &Application::BringToFront);
    QObject::connect(&program.MainWindow(), &Form1::Unloaded, &instance, &SingleInstance::Close);
    // exit(), not quit(): quit() would first try to close the windows again.
    QObject::connect(&program, &Application::Finished, &app, [] { QCoreApplication::exit(0); });
    if (beforeLoad)
        beforeLoad(program);
    program.Form_Load();
    return QApplication::exec();
}
