// The way a second start of the program reaches the running one: a local stream socket on
// which the running program answers "show" with "ok" and brings its window to the front.
// Only the same user gets through, both ways: the listener drops a peer of another user
// unanswered (SO_PEERCRED), and the asking side trusts an "ok" only from a listener of its own
// user. The socket lies in $XDG_RUNTIME_DIR (the user's own 0700 folder) when that is usable,
// otherwise in the abstract namespace under a random name; where it is, the running program
// writes into its lock file (FolderLock), so no environment variable decides which program
// is asked. InstanceListener lives on the thread that made it (the window's thread).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// An address as written into the lock file: a path, or "@" and an abstract name.
namespace InstanceAddress {
// Where a program in the given folder (bytes) listens: $XDG_RUNTIME_DIR/echolotse-<hash>.sock
// when the variable names a folder of this user that no one else may enter, else a fresh
// random abstract name.
QByteArray Choose(const QByteArray& folder);
// A fresh random abstract name ("@echolotse-..."), for when no socket file can be made.
QByteArray Abstract();
} // namespace InstanceAddress

class InstanceListener final : public QObject {
    Q_OBJECT
public:
    // At most this many peers are taken per turn of the event loop; after a whole batch the
    // listener rests for a moment, so that a flood of connections (another user's, in the
    // abstract namespace) costs the window's thread a bounded amount of work.
    static constexpr int kAcceptBatch = 16;

    explicit InstanceListener(QObject* parent = nullptr);
    ~InstanceListener() override;

    // Listens on the address; a socket file left there by a crash is replaced (the caller
    // holds the folder's lock, so no running program of this folder uses it).
    bool Listen(const QByteArray& address);
    // Stops answering and removes the socket file.
    void Close();
    bool IsListening() const { return fd_ >= 0; }
    QByteArray Address() const { return address_; }
    QString Problem() const { return problem_; }
    // Peers taken so far and the turns that took them (for tests).
    qint64 PeersTaken() const { return peersTaken_; }
    qint64 Turns() const { return turns_; }

signals:
    // A start of the same user asked for the window.
    void ShowRequested();
    // A peer of another user was turned away (for tests and the curious).
    void ForeignPeerRefused(unsigned uid);

private:
    void Accept();
    void Serve(int fd);

    int fd_ = -1;
    QByteArray address_;
    QSocketNotifier* notifier_ = nullptr;
    QString problem_;
    qint64 peersTaken_ = 0;
    qint64 turns_ = 0;
};

enum class ShowAnswer {
    Shown,       // the running program of this user said "ok"
    NoListener,  // nothing listens there (it is starting or ending)
    ForeignPeer, // the listener belongs to another user: not trusted
    NoAnswer,    // it listens but did not answer in time
};

// Asks the program listening at the address to show its window; waits at most timeoutMs.
// Blocks the calling thread; for a start before its event loop runs.
ShowAnswer AskToShow(const QByteArray& address, int timeoutMs);
