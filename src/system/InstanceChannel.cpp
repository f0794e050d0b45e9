#include "InstanceChannel.h"

#include "common/SystemErrorText.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
const QByteArray kShowRequest = QByteArrayLiteral("show\n");
const QByteArray kShowAnswer = QByteArrayLiteral("ok\n");
constexpr int kServeTimeoutMs = 2000; // a peer that says nothing is dropped after this
constexpr int kBacklog = 8;
constexpr int kRestAfterBatchMs = 50; // with kAcceptBatch: at most 320 peers a second

bool MakeAddress(const QByteArray& address, sockaddr_un& out, socklen_t& length) {
    out = {};
    out.sun_family = AF_UNIX;
    if (address.isEmpty() || address.size() >= qsizetype(sizeof(out.sun_path)) ||
        address.contains('\0'))
        return false;
    memcpy(out.sun_path, address.constData(), size_t(address.size()));
    if (address.startsWith('@'))
        out.sun_path[0] = '\0'; // abstract: no file, gone with the socket
    length = socklen_t(offsetof(sockaddr_un, sun_path) + size_t(address.size()));
    return true;
}

bool PeerIsThisUser(int fd, unsigned* peerUid = nullptr) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    if (peerUid)
        *peerUid = credentials.uid;
    return credentials.uid == geteuid();
}

qint64 NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A folder only this user may enter: the place for a socket file.
bool IsPrivateFolder(const QByteArray& folder) {
    struct stat info {};
    return folder.startsWith('/') && stat(folder.constData(), &info) == 0 &&
           S_ISDIR(info.st_mode) && info.st_uid == geteuid() && (info.st_mode & 077) == 0;
}
} // namespace

QByteArray InstanceAddress::Choose(const QByteArray& folder) {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (IsPrivateFolder(runtime)) {
        const QByteArray hash =
            QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex();
        QByteArray path = runtime;
        if (!path.endsWith('/'))
            path += '/';
        path += "echolotse-" + hash.left(24) + ".sock";
        if (path.size() < qsizetype(sizeof(sockaddr_un::sun_path)))
            return path;
    }
    return Abstract();
}

QByteArray InstanceAddress::Abstract() {
    // An abstract name no other user can guess ahead of us (and so cannot take first); the
    // peer check keeps others from being answered.
    const quint64 a = QRandomGenerator::system()->generate64();
    const quint64 b = QRandomGenerator::system()->generate64();
    return "@echolotse-" + QByteArray::number(a, 16) + QByteArray::number(b, 16);
}

InstanceListener::InstanceListener(QObject* parent) : QObject(parent) {}

InstanceListener::~InstanceListener() {
    Close();
}

bool InstanceListener::Listen(const QByteArray& address) {
    Close();
    sockaddr_un where{};
    socklen_t length = 0;
    if (!MakeAddress(address, where, length)) {
        problem_ = QStringLiteral("unbrauchbare Adresse");
        return false;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        problem_ = SystemErrorText(errno);
        return false;
    }
    if (!address.startsWith('@'))
        unlink(address.constData()); // left by a crash; the folder is the user's own
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), length) != 0 || listen(fd, kBacklog) != 0) {
        problem_ = SystemErrorText(errno);
        close(fd);
        return false;
    }
    fd_ = fd;
    address_ = address;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &InstanceListener::Accept);
    return true;
}

void InstanceListener::Close() {
    if (fd_ < 0)
        return;
    delete notifier_;
    notifier_ = nullptr;
    if (!address_.startsWith('@'))
        unlink(address_.constData());
    close(fd_);
    fd_ = -1;
    address_.clear();
}

void InstanceListener::Accept() {
    ++turns_;
    for (int taken = 0; taken < kAcceptBatch;) {
        const int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0) {
            if (errno == EINTR)
                continue;
            if (errno == ECONNABORTED) {
                ++taken;
                continue;
            }
            return; // EAGAIN: all taken
        }
        ++taken;
        ++peersTaken_;
        unsigned uid = 0;
        if (!PeerIsThisUser(peer, &uid)) {
            close(peer); // another user: no answer at all
            emit ForeignPeerRefused(uid);
            continue;
        }
        Serve(peer);
    }
    // A whole batch: more may be waiting, perhaps a flood. The window's thread rests from this
    // socket for a moment; whoever keeps connecting meanwhile finds the backlog full.
    notifier_->setEnabled(false);
    QTimer::singleShot(kRestAfterBatchMs, notifier_,
                       [notifier = notifier_] { notifier->setEnabled(true); });
}

// Reads one request line from a peer of this user without blocking the window's thread.
void InstanceListener::Serve(int fd) {
    auto* notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    auto* timer = new QTimer(notifier);
    auto buffer = std::make_shared<QByteArray>();
    auto done = std::make_shared<bool>(false);
    const auto finish = [notifier, timer, fd, done] {
        if (*done)
            return;
        *done = true;
        timer->stop();
        notifier->setEnabled(false);
        notifier->deleteLater();
        close(fd);
    };
    connect(timer, &QTimer::timeout, notifier, finish);
    // The listener closed with this peer still pending: its notifier goes, the socket too.
    connect(notifier, &QObject::destroyed, [fd, done] {
        if (!*done) {
            *done = true;
            close(fd);
        }
    });
    connect(notifier, &QSocketNotifier::activated, this, [this, buffer, fd, finish] {
        char chunk[64];
        const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            return;
        if (n > 0)
            buffer->append(chunk, n);
        if (n > 0 && !buffer->contains('\n') && buffer->size() < 64)
            return;
        if (*buffer == kShowRequest) {
            send(fd, kShowAnswer.constData(), size_t(kShowAnswer.size()), MSG_NOSIGNAL);
            emit ShowRequested();
        }
        finish();
    });
    timer->setSingleShot(true);
    timer->start(kServeTimeoutMs);
}

ShowAnswer AskToShow(const QByteArray& address, int timeoutMs) {
    sockaddr_un where{};
    socklen_t length = 0;
    if (!MakeAddress(address, where, length))
        return ShowAnswer::NoListener;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return ShowAnswer::NoListener;
    const qint64 deadline = NowMs() + timeoutMs;
    const auto waitFor = [&](short events) {
        for (;;) {
            const qint64 left = deadline - NowMs();
            if (left <= 0)
                return false;
            pollfd p{fd, events, 0};
            const int r = poll(&p, 1, int(left));
            if (r < 0 && errno == EINTR)
                continue;
            return r > 0;
        }
    };
    ShowAnswer result = ShowAnswer::NoAnswer;
    if (connect(fd, reinterpret_cast<sockaddr*>(&where), length) != 0) {
        // A full backlog says EAGAIN on a local socket: that listener is there, but busy.
        const bool busy = errno == EAGAIN;
        close(fd);
        return busy ? ShowAnswer::NoAnswer : ShowAnswer::NoListener;
    }
    // The listener's credentials are those of the process that called listen().
    if (!PeerIsThisUser(fd)) {
        close(fd);
        return ShowAnswer::ForeignPeer;
    }
    if (send(fd, kShowRequest.constData(), size_t(kShowRequest.size()), MSG_NOSIGNAL) ==
        ssize_t(kShowRequest.size())) {
        QByteArray reply;
        while (reply.size() < kShowAnswer.size() && waitFor(POLLIN)) {
            char chunk[16];
            const ssize_t n = recv(fd, chunk, sizeof chunk, 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                break;
            reply.append(chunk, n);
        }
        if (reply == kShowAnswer)
            result = ShowAnswer::Shown;
    }
    close(fd);
    return result;
}
