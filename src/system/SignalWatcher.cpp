#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's ends; the write end is all the handler touches.
int gReadEnd = -1;
volatile sig_atomic_t gWriteEnd = -1;

extern "C" void NoteSignal(int signalNumber) {
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (gWriteEnd >= 0) {
        // A full pipe means signals are pending already: losing this byte loses nothing.
        [[maybe_unused]] const ssize_t ignored = write(gWriteEnd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

SignalWatcher::SignalWatcher(const QList<int>& signalNumbers, const QList<int>& keepIgnored,
                             QObject* parent)
    : QObject(parent) {
    if (gReadEnd >= 0)
        return; // one watcher per process
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gReadEnd = ends[0];
    gWriteEnd = ends[1];
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : signalNumbers) {
        struct sigaction before {};
        if (keepIgnored.contains(number) && sigaction(number, nullptr, &before) == 0 &&
            before.sa_handler == SIG_IGN)
            continue;
        if (sigaction(number, &action, nullptr) == 0)
            signals_.append(number);
    }
    notifier_ = new QSocketNotifier(gReadEnd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SignalWatcher::Drain);
}

SignalWatcher::~SignalWatcher() {
    if (!notifier_)
        return;
    for (const int number : signals_)
        signal(number, SIG_DFL);
    delete notifier_;
    const int writeEnd = gWriteEnd;
    gWriteEnd = -1;
    close(writeEnd);
    close(gReadEnd);
    gReadEnd = -1;
}

void SignalWatcher::Drain() {
    unsigned char bytes[64];
    for (;;) {
        const ssize_t n = read(gReadEnd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        for (ssize_t i = 0; i < n; ++i)
            emit Received(bytes[i]);
    }
}
