// Program entry: one program per folder, then the main window and its start sequence; the
// program ends when the main window is unloaded and no other window of it is left.
#include "common/AppFolder.h"
#include "ui/Application.h"
#include "ui/SingleInstance.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Echolotse"));
    QApplication::setDesktopFileName(QStringLiteral("echolotse"));
    // The tray keeps the program alive while its window is hidden; it ends itself.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance(AppFolder());
    if (!instance.BecomePrimary())
        return 0; // the running program shows its window instead

    Application program;
    QObject::connect(&instance, &SingleInstance::ShowRequested, &program,
                     &Application::BringToFront);
    QObject::connect(&program.MainWindow(), &Form1::Unloaded, &instance, &SingleInstance::Close);
    // exit(), not quit(): quit() would first try to close the windows again.
    QObject::connect(&program, &Application::Finished, &app, [] { QCoreApplication::exit(0); });
    program.Form_Load();
    return QApplication::exec();
}
