// The day's chart at start and its readout: the time from the program's start to a full day at
// one second (86,400 rows, 1.8 MB) redrawn on screen, next to the same start without a log;
// the memory of the day's 86,400 samples; the cost of one tool tip over a full day.
#include "BenchSupport.h"

#include "common/Clock.h"
#include "history/DayLogReader.h"
#include "ui/ChartReadout.h"
#include "ui/ChartSamples.h"
#include "ui/SurfaceView.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

namespace {

// The host names both the server in the ini and the log file's name, so the started program and
// this process read the same day's file.
constexpr char kHost[] = "bench.example";

// A day at one second as the program writes it: mostly 0-39 ms, every 97th row lost.
QByteArray FullDayLog() {
    QByteArray content = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";
    // A fixed seed writes the same bytes on every run, so the log's size and the figures stay
    // comparable between runs.
    QRandomGenerator random(14);
    for (int s = 0; s < kDaySeconds; ++s) {
        const int ms = s % 97 == 0 ? 1000 : int(random.bounded(40));
        // A row such as second 3661 with 12 ms reads "01:01:01,3661,1,12\r\n"; s stays below a
        // day, so the time never wraps past midnight.
        content += QTime(0, 0).addSecs(s).toString(QStringLiteral("HH:mm:ss")).toLatin1() + ',' +
                   QByteArray::number(s) + ",1," + QByteArray::number(ms) + "\r\n";
    }
    return content;
}

// True only if the file opened and every byte was written; Truncate lets the start-up loop rewrite
// the log in place instead of appending to it.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

// The times count from just before the child was spawned; ok stays false unless the child's output
// parsed.
struct StartTimes {
    bool ok = false;
    double paintedMs = 0.0;  // spawn to the end of the window's first paint
    double onScreenMs = 0.0; // spawn to the redrawn day painted
    qint64 rows = 0;
};

// The child must print one line of exactly 8 words starting with "painted"; words 1 and 5 are
// taken as stamps on the same microsecond clock as spawnedUs, so subtracting and dividing by 1000
// gives ms, and word 7 is the rows drawn.
StartTimes StartOnce(const QString& program) {
    const double spawnedUs = Bench::MonotonicUs();
    const Bench::ChildRun run = Bench::RunChild({program.toStdString()}, true);
    StartTimes times;
    const QList<QByteArray> w = run.output.trimmed().split(' ');
    // Any other output or a non-zero exit leaves ok false, which the caller counts as a failed
    // start.
    if (run.exitStatus == 0 && w.size() == 8 && w[0] == "painted") {
        times.ok = true;
        times.paintedMs = (w[1].toDouble() - spawnedUs) / 1000.0;
        times.onScreenMs = (w[5].toDouble() - spawnedUs) / 1000.0;
        times.rows = w[7].toLongLong();
    }
    return times;
}

void StartUpFigures(const QByteArray& log) {
    const int starts = Bench::EnvInt("BENCH_STARTS", 10);
    // The harness is looked for beside this bench's own executable, found through Linux's
    // /proc/self/exe.
    const QString harness =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath() +
        QStringLiteral("/harness_redraw");
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/Echolotse/");
    const QString home = temp.path() + QStringLiteral("/home");
    QDir().mkpath(folder);
    QDir().mkpath(home + QStringLiteral("/.config"));
    QDir().mkpath(temp.path() + QStringLiteral("/run"));
    QFile::setPermissions(temp.path() + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The harness runs as echolotse inside the folder that also holds its ini and the day's log.
    const QString program = folder + QStringLiteral("echolotse");
    if (!QFile::copy(harness, program)) {
        std::printf("  start-up: skipped, %s is missing (build harness_redraw)\n",
                    qPrintable(harness));
        return;
    }
    // PingOnStartup=0 and the same server name as logPath.
    WriteFile(folder + QStringLiteral("Echolotse.ini"),
              QByteArray("[Options]\r\nServer=") + kHost + "\r\nPingOnStartup=0\r\n");
    const QString logPath =
        folder + PingLog::FileName(QString::fromLatin1(kHost), QDate::currentDate());
    // These paths point the children at folders inside the temp folder; the runtime folder was
    // made owner-only just above.
    setenv("HOME", qPrintable(home), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home + QStringLiteral("/.config")), 1);
    setenv("XDG_RUNTIME_DIR", qPrintable(temp.path() + QStringLiteral("/run")), 1);

    std::vector<double> painted, onScreen, sinceFirstPaint, emptyPainted, emptyOnScreen;
    qint64 rows = -1;
    int failed = 0;
    WriteFile(logPath, log);
    // Its figures are discarded.
    StartOnce(program); // warm-up: libraries and the file in the page cache
    for (int i = 0; i < starts; ++i) {
        // Each round starts once with the full log and once with the log removed, so the with-log
        // and no-log figures come in pairs.
        WriteFile(logPath, log);
        const StartTimes full = StartOnce(program);
        QFile::remove(logPath);
        const StartTimes empty = StartOnce(program);
        // A round where either start failed is dropped whole, keeping the two sets of figures the
        // same length.
        if (!full.ok || !empty.ok) {
            ++failed;
            continue;
        }
        // rows keeps the count of the last good round; it prints -1 if no round succeeded.
        rows = full.rows;
        painted.push_back(full.paintedMs);
        onScreen.push_back(full.onScreenMs);
        sinceFirstPaint.push_back(full.onScreenMs - full.paintedMs);
        emptyPainted.push_back(empty.paintedMs);
        emptyOnScreen.push_back(empty.onScreenMs);
    }
    std::printf("  start to the window's first paint      %s\n",
                Bench::Describe(Bench::SpreadOf(painted), "ms").c_str());
    std::printf("  start to the full day on screen        %s  (%lld rows drawn)\n",
                Bench::Describe(Bench::SpreadOf(onScreen), "ms").c_str(),
                static_cast<long long>(rows));
    std::printf("  first paint to the full day on screen  %s  (target: within 200 ms)\n",
                Bench::Describe(Bench::SpreadOf(sinceFirstPaint), "ms").c_str());
    std::printf("  peer, no log: first paint              %s\n",
                Bench::Describe(Bench::SpreadOf(emptyPainted), "ms").c_str());
    std::printf("  peer, no log: empty day on screen      %s\n",
                Bench::Describe(Bench::SpreadOf(emptyOnScreen), "ms").c_str());
    std::printf("  failed starts %d\n", failed);
}

} // namespace

int main(int argc, char* argv[]) {
    // Both must be set before QApplication is built for the platform and the scale to apply.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    QApplication app(argc, argv);
    const QByteArray log = FullDayLog();
    std::printf("== 7. The day's chart at start and its readout, offscreen platform ==\n");
    std::printf("  log: %lld bytes, %d rows at 1 s\n", static_cast<long long>(log.size()),
                kDaySeconds);
    StartUpFigures(log);

    // In this process: the reading alone, the memory of the samples, the tool tip.
    SystemClock clock;
    // A real clock, so the log is written under today's date, the same date ReadDayLog and
    // RedrawToday look for.
    Bench::ChartInTempFolder chart(QString::fromLatin1(kHost), clock);
    const QString path = chart.LogPath(QDate::currentDate());
    WriteFile(path, log);
    std::vector<double> readMs;
    // Five readings give a spread; only the time is kept, the reading itself is thrown away.
    for (int i = 0; i < 5; ++i) {
        const double t0 = Bench::MonotonicUs();
        const DayLogReading reading = ReadDayLog(path, QDate::currentDate());
        readMs.push_back((Bench::MonotonicUs() - t0) / 1000.0);
    }
    std::printf("  reading the file alone (another thread) %s\n",
                Bench::Describe(Bench::SpreadOf(readMs), "ms", 2).c_str());

    // The RSS difference covers both the reading and the drawing of the day, not the samples
    // alone.
    const long rssBefore = Bench::SelfRssKb();
    auto* samples = new ChartSamples(
        chart.chart, chart.surfaces.canvas, [&path](QDate) { return path; }, clock);
    QEventLoop wait;
    QObject::connect(samples, &ChartSamples::Redrawn, &wait, &QEventLoop::quit);
    // The 30 s timeout keeps a missing Redrawn from hanging the bench; redrawMs then shows about
    // 30000.
    QTimer::singleShot(30000, &wait, &QEventLoop::quit);
    const double t0 = Bench::MonotonicUs();
    samples->RedrawToday();
    wait.exec();
    const double redrawMs = (Bench::MonotonicUs() - t0) / 1000.0;
    const long rssAfter = Bench::SelfRssKb();
    std::printf("  read and drawn in this process          %.1f ms\n", redrawMs);
    std::printf("  the day's %lld samples: %lld bytes (%.2f bytes each); RSS %ld -> %ld kB\n",
                static_cast<long long>(samples->Today().Size()),
                static_cast<long long>(samples->Today().MemoryBytes()),
                double(samples->Today().MemoryBytes()) / double(samples->Today().Size()), rssBefore,
                rssAfter);

    // One tool tip: the figures and the text for a column, and the same through a help event
    // on the canvas widget with the tool tip shown.
    QWidget window;
    // The view and the readout share the width of 533, so every random x in [0, 533) falls on a
    // column.
    SurfaceView view(chart.surfaces.canvas, &window);
    view.setGeometry(0, 0, 533, 177);
    window.resize(533, 177);
    window.show();
    ChartReadout readout(view, 533, *samples);
    std::vector<double> textUs, eventUs;
    QRandomGenerator random(3);
    qsizetype sink = 0;
    for (int i = 0; i < 2000; ++i) {
        const int x = int(random.bounded(533));
        const double a = Bench::MonotonicUs();
        sink += readout.TextAt(x).size();
        const double b = Bench::MonotonicUs();
        textUs.push_back(b - a);
    }
    for (int i = 0; i < 300; ++i) {
        // y is fixed at 80, inside the view's height of 177.
        const QPoint at(int(random.bounded(533)), 80);
        QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
        const double a = Bench::MonotonicUs();
        QCoreApplication::sendEvent(&view, &help);
        eventUs.push_back(Bench::MonotonicUs() - a);
        // sink adds up the text sizes so the results are used; the printout shows only whether any
        // text was seen, as 1 or 0.
        sink += QToolTip::text().size();
    }
    std::printf("  one tool tip's text over a full day     %s\n",
                Bench::Describe(Bench::SpreadOf(textUs), "us").c_str());
    std::printf("  one tool tip through a help event       %s  (text %lld chars seen)\n",
                Bench::Describe(Bench::SpreadOf(eventUs), "us").c_str(),
                static_cast<long long>(sink > 0));
    delete samples;
    return 0;
}
