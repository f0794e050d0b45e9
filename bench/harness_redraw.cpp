// Start-up harness for bench_history (not a benchmark of its own): the program's start exactly
// as main() does it, plus a watcher that prints the monotonic clock at the end of the main
// window's first paint and when the day redrawn from today's log is on screen (the end of the
// first paint of the canvas after the redraw), then ends the program.
#include "ui/Application.h"
#include "ui/ChartSamples.h"
#include "ui/RunProgram.h"
#include "ui/SurfaceView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

double MonotonicUs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) / 1e3;
}

class RedrawWatcher final : public QObject {
public:
    void Redrawn(qint64 rows) {
        rows_ = rows;
        redrawnUs_ = MonotonicUs();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return QObject::eventFilter(watched, event);
        // Runs once the paint event (and the flush behind it) has been handled.
        QTimer::singleShot(0, this, [this] {
            const double now = MonotonicUs();
            if (firstPaintUs_ == 0.0)
                firstPaintUs_ = now;
            if (redrawnUs_ != 0.0 && !done_) {
                done_ = true;
                std::printf("painted %.1f redrawn %.1f onscreen %.1f rows %lld\n", firstPaintUs_,
                            redrawnUs_, now, static_cast<long long>(rows_));
                std::fflush(stdout);
                QCoreApplication::exit(0);
            }
        });
        return QObject::eventFilter(watched, event);
    }

private:
    double firstPaintUs_ = 0.0;
    double redrawnUs_ = 0.0;
    qint64 rows_ = 0;
    bool done_ = false;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    RedrawWatcher watcher;
    return RunProgram(app, [&watcher](Application& program) {
        program.MainWindow().installEventFilter(&watcher);
        program.MainWindow().CVP()->installEventFilter(&watcher);
        QObject::connect(&program.ChartDay(), &ChartSamples::Redrawn, &watcher,
                         [&watcher](qint64 rows) { watcher.Redrawn(rows); });
    });
}
