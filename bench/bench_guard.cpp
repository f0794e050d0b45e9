// What one program per folder costs at a start: taking the folder (lock file, socket, note) as
// the first start, and the whole round trip of a second start that asks the running program to
// show its window (a process of its own, answered from the first one's event loop); beside it
// the floor: a bare fork and exit of the same process. Prints figures with the machine's load.
//
//   bench_guard [rounds]        (default 200)
#include "BenchSupport.h"

#include "system/SingleInstance.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

namespace {
double RunChildServing(const std::function<int()>& step, int* code) {
    const double start = Bench::MonotonicUs();
    const pid_t pid = fork();
    if (pid == 0)
        _exit(step());
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return Bench::MonotonicUs() - start;
}

void PrintLoad() {
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("machine load: %.2f %.2f %.2f (1, 5, 15 min), %ld cores\n", load[0], load[1],
                    load[2], sysconf(_SC_NPROCESSORS_ONLN));
}
} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 200;
    QTemporaryDir folder;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    const QByteArray bytes = QFile::encodeName(folder.path() + QLatin1Char('/'));
    PrintLoad();

    std::vector<double> take;
    for (int i = 0; i < rounds; ++i) {
        const double start = Bench::MonotonicUs();
        SingleInstance first(bytes);
        const bool primary =
            first.BecomePrimaryOrForward() == SingleInstance::Start::Primary && first.IsListening();
        take.push_back(Bench::MonotonicUs() - start);
        if (!primary) {
            std::fprintf(stderr, "bench_guard: the first start did not take the folder\n");
            return 1;
        }
    }
    std::printf("first start takes the folder (lock, socket, note): %s\n",
                Bench::Describe(Bench::SpreadOf(take), "us").c_str());

    SingleInstance first(bytes);
    first.BecomePrimaryOrForward();
    int shows = 0;
    QObject::connect(&first, &SingleInstance::ShowRequested, [&shows] { ++shows; });
    std::vector<double> forward;
    std::vector<double> floor;
    for (int i = 0; i < rounds; ++i) {
        int code = -1;
        forward.push_back(RunChildServing(
            [&] {
                SingleInstance second(bytes);
                return int(second.BecomePrimaryOrForward());
            },
            &code));
        if (code != int(SingleInstance::Start::Forwarded)) {
            std::fprintf(stderr, "bench_guard: a second start was not forwarded (%d)\n", code);
            return 1;
        }
        floor.push_back(RunChildServing([] { return 0; }, &code));
    }
    QCoreApplication::processEvents();
    std::printf("second start forwarded to the running one (fork to exit): %s\n",
                Bench::Describe(Bench::SpreadOf(forward), "us").c_str());
    std::printf("floor: fork and exit of the same process: %s\n",
                Bench::Describe(Bench::SpreadOf(floor), "us").c_str());
    std::printf("show requests answered: %d of %d\n", shows, rounds);
    PrintLoad();
    return 0;
}
