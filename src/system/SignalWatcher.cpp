#include "SignalWatcher.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {
// The pipe's ends; the write end is all the handler touches.
int gReadEnd = -1;
volatile sig_atomic_t gWriteEnd = -1;
// Which signals arrived since the event loop last looked. The pipe only wakes the loop: one byte
// per signal that was not pending yet, so a storm never fills it and never crowds out another.
std::array<std::atomic<bool>, NSIG> gPending{};
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler sets it");

extern "C" void NoteSignal(int signalNumber) {
    const int savedErrno = errno;
    if (signalNumber > 0 && signalNumber < NSIG && !gPending[size_t(signalNumber)].exchange(true) &&
        gWriteEnd >= 0) {
        const unsigned char byte = static_cast<unsigned char>(signalNumber);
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
    for (std::atomic<bool>& pending : gPending)
        pending = false;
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
    // The wake-ups are emptied first, then the pending marks taken: a signal that comes in
    // between is reported now or wakes the loop again, never lost.
    unsigned char bytes[256];
    for (;;) {
        const ssize_t n = read(gReadEnd, bytes, sizeof bytes);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
    }
    // Each kind once, however many came, in the order the signals were given: the one that ends
    // the program comes first.
    for (const int number : std::as_const(signals_)) {
        if (gPending[size_t(number)].exchange(false))
            emit Received(number);
    }
}
