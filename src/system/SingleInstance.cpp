/*
 * Keeps one program per folder through the folder's lock and a note stored with it. The holder
 * writes its pid into the note, and its listening address once it listens. A later start reads the
 * note into holderPid_ and holderAddress_, then asks that address to show the window, retrying
 * until waitMs has passed. BecomePrimary leaves lastTry_ and message_ behind for
 * BecomePrimaryOrForward to read.
 */
#include "SingleInstance.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <unistd.h>

namespace {
// Each ask waits at most this long. With waitMs 3000 and an address that never answers, there are
// about three rounds of 1000 + 50 ms.
constexpr int kAskTimeoutMs = 1000;
constexpr int kRetryPauseMs = 50;
} // namespace

SingleInstance::SingleInstance(QByteArray folder, QObject* parent)
    : QObject(parent), lock_(folder), folder_(std::move(folder)) {
    // The listener's request is passed straight on as this object's own signal.
    connect(&listener_, &InstanceListener::ShowRequested, this, &SingleInstance::ShowRequested);
}

SingleInstance::~SingleInstance() {
    Close();
}

void SingleInstance::TakeNote(const QByteArray& note) {
    // Reset first, so a note without these lines leaves pid 0 (unknown) and no address.
    holderPid_ = 0;
    holderAddress_.clear();
    for (const QByteArray& line : note.split('\n')) {
        // The note is of the form "pid=1234\naddress=…". A pid that is not a number reads as 0.
        if (line.startsWith("pid="))
            holderPid_ = line.mid(4).toLongLong();
        else if (line.startsWith("address="))
            holderAddress_ = line.mid(8);
    }
}

bool SingleInstance::BecomePrimary() {
    message_.clear();
    // Kept so that BecomePrimaryOrForward can tell an unusable folder from a taken one.
    lastTry_ = lock_.TryLock();
    switch (lastTry_) {
    case FolderLock::State::Held:
        // A note without an address: nobody is answered here.
        lock_.WriteNote("pid=" + QByteArray::number(qint64(getpid())) + '\n');
        return true;
    case FolderLock::State::Busy:
        TakeNote(lock_.Note());
        message_ =
            QStringLiteral("Echolotse läuft in diesem Ordner schon%1; ein zweites Programm "
                           "im selben Ordner startet nicht.")
                .arg(holderPid_ > 0 ? QStringLiteral(" (Prozess %1)").arg(holderPid_) : QString());
        return false;
    case FolderLock::State::Unavailable:
        break;
    }
    // Never unguarded: another user's file at the lock's name would otherwise let two programs
    // write every row twice.
    message_ = QStringLiteral("Echolotse startet in diesem Ordner nicht: %1. Ohne Sperre könnten "
                              "zwei Programme dieselben Dateien schreiben.")
                   .arg(lock_.Problem());
    return false;
}

SingleInstance::Start SingleInstance::BecomePrimaryOrForward(int waitMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    bool foreign = false; // a listener of another user at the noted address
    for (;;) {
        if (BecomePrimary()) {
            QByteArray address = InstanceAddress::Choose(folder_);
            bool listening = listener_.Listen(address);
            // Only an address that does not start with '@' is retried with Abstract().
            if (!listening && !address.startsWith('@')) {
                address = InstanceAddress::Abstract(); // the socket file cannot be made there
                listening = listener_.Listen(address);
            }
            // The address goes into the note only when listening, so later starts never ask an
            // address where nobody answers.
            if (listening)
                lock_.WriteNote("pid=" + QByteArray::number(qint64(getpid())) +
                                "\naddress=" + address + '\n');
            else
                message_ = QStringLiteral("Echolotse: ein zweiter Start kann dieses Fenster "
                                          "nicht zeigen (%1).")
                               .arg(listener_.Problem());
            // This process still runs without listening. message_ then explains why a second start
            // cannot show this window.
            return Start::Primary;
        }
        // No lock can be taken at all, so there is no waiting.
        if (lastTry_ == FolderLock::State::Unavailable)
            return Start::Refused;
        // The folder is taken. A program that has just started may not listen yet, one that is
        // ending has stopped: ask again until the time is up or the folder becomes free.
        if (!holderAddress_.isEmpty()) {
            const ShowAnswer answer = AskToShow(holderAddress_, kAskTimeoutMs);
            if (answer == ShowAnswer::Shown)
                return Start::Forwarded;
            // Once some round met another user's listener, that stays the reason given.
            foreign = foreign || answer == ShowAnswer::ForeignPeer;
        }
        // Checked after the ask, so even waitMs 0 asks once.
        if (elapsed.elapsed() >= waitMs)
            break;
        QThread::msleep(kRetryPauseMs);
    }
    const QString pid =
        holderPid_ > 0 ? QStringLiteral(" (Prozess %1)").arg(holderPid_) : QString();
    // Order of reasons: another user's listener first, then no address in the note, else silence.
    const QString why = foreign ? QStringLiteral("an seiner Adresse antwortet ein anderer Benutzer")
                        : holderAddress_.isEmpty() ? QStringLiteral("es nimmt keine Anfragen an")
                                                   : QStringLiteral("es antwortet nicht");
    message_ = QStringLiteral("Echolotse läuft in diesem Ordner schon%1, %2. Dieser Start endet, "
                              "damit nicht zwei Programme dieselben Dateien schreiben.")
                   .arg(pid, why);
    return Start::Unreachable;
}

void SingleInstance::Close() {
    // Stops answering before the folder is given free. The destructor calls this too.
    listener_.Close();
    lock_.Release();
}
