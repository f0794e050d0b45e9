// Start-up harness for bench_startup (not a benchmark of its own): the program's start exactly
// as main() does it, plus a watcher that prints the monotonic clock when the main window is
// shown and when its first paint is done, then ends the program. With --bare-window it shows
// an empty QWidget instead: what Qt alone costs on the same platform.
#include "ui/Application.h"
#include "ui/RunProgram.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace {

double MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

// Stamps the first Show and the end of the first Paint of a window, then ends the program.
class ShowWatcher final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && shownUs_ == 0.0)
            shownUs_ = MonotonicUs();
        if (event->type() == QEvent::Paint && shownUs_ != 0.0 && !paintSeen_) {
            paintSeen_ = true;
            // Runs once the paint event (and the flush behind it) has been handled.
            QTimer::singleShot(0, this, [this] {
                std::printf("shown %.1f painted %.1f\n", shownUs_, MonotonicUs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    double shownUs_ = 0.0;
    bool paintSeen_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    ShowWatcher watcher;
    if (argc > 1 && QByteArray(argv[1]) == "--bare-window") {
        QWidget window;
        window.resize(595, 352);
        window.installEventFilter(&watcher);
        window.show();
        return QApplication::exec();
    }

    // From here on the program's own run, with the watcher on its main window.
    return RunProgram(app, [&watcher](Application& program) {
        program.MainWindow().installEventFilter(&watcher);
    });
}
