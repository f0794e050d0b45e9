// The floor of an idle windowed Qt program, the peer of bench_running_cost's idle figures: a
// bare QWidget of the main window's size (shown, or never shown with "hidden") and a one-second
// QTimer that does nothing, on the same desktop. What it costs is what any Qt window ticking once
// a second costs on this machine, before any work of ours.
//   floor_qt_window <seconds> [hidden]
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const bool hidden = argc > 2 && std::strcmp(argv[2], "hidden") == 0;
    QWidget window;
    window.setWindowTitle(QStringLiteral("floor_qt_window"));
    window.resize(595, 352);
    if (!hidden)
        window.show();
    QTimer tick;
    tick.setInterval(1000);
    QObject::connect(&tick, &QTimer::timeout, [] {});
    tick.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    return app.exec();
}
