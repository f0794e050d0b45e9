#include "LinuxIcmpEcho.h"

#include "IcmpPacket.h"
#include "IpStatus.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <linux/errqueue.h>

namespace {

// From <linux/icmp.h>, which clashes with glibc's ICMP headers.
constexpr int kIcmpFilterOption = 1; // ICMP_FILTER at level SOL_RAW
struct IcmpTypeFilter {
    quint32 blockedTypes; // bit n set: type n is dropped by the kernel
};

constexpr std::size_t kReceiveBufferBytes = 4096;

class Socket {
public:
    Socket(int fd, EchoSocketKind kind) : fd_(fd), kind_(kind) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    ~Socket() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Fd() const { return fd_; }
    EchoSocketKind Kind() const { return kind_; }

private:
    int fd_;
    EchoSocketKind kind_;
};

Socket OpenEchoSocket() {
    const int flags = SOCK_CLOEXEC | SOCK_NONBLOCK;
    int fd = ::socket(AF_INET, SOCK_DGRAM | flags, IPPROTO_ICMP);
    if (fd >= 0)
        return {fd, EchoSocketKind::Datagram};
    fd = ::socket(AF_INET, SOCK_RAW | flags, IPPROTO_ICMP);
    if (fd >= 0)
        return {fd, EchoSocketKind::Raw};
    return {-1, EchoSocketKind::None};
}

qint64 NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Every new echo of this process gets the next sequence number, so a late reply to an
// earlier echo never counts for a later one.
quint16 NextSequence() {
    static std::atomic<quint16> sequence{quint16(quint32(::getpid()) * 7919u)};
    return ++sequence;
}

// Datagram socket: ask for ICMP errors and learn the identifier the kernel will put into
// the request (the socket's local port). Either may be missing; that is no failure.
void PrepareDatagram(int fd, EchoKey& key) {
    const int on = 1;
    (void)::setsockopt(fd, SOL_IP, IP_RECVERR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    socklen_t length = sizeof local;
    key.checkIdentifier = false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0 &&
        local.sin_port != 0) {
        key.identifier = ntohs(local.sin_port);
        key.checkIdentifier = true;
    }
}

// Raw socket: our own identifier; let the kernel drop every ICMP type we never look at
// (our own request echoed on loopback among them). An unsupported filter is no failure.
void PrepareRaw(int fd, EchoKey& key) {
    key.identifier = quint16(::getpid());
    key.checkIdentifier = true;
    quint32 wanted = (1u << kIcmpEchoReply) | (1u << kIcmpDestUnreachable) |
                     (1u << kIcmpSourceQuench) | (1u << kIcmpTimeExceeded) |
                     (1u << kIcmpParameterProblem);
    const IcmpTypeFilter filter{~wanted};
    (void)::setsockopt(fd, SOL_RAW, kIcmpFilterOption, &filter, sizeof filter);
}

// Reads every queued ICMP error of a datagram socket; the first one about our request wins.
IcmpMatch ReadErrorQueue(int fd, const EchoKey& key) {
    IcmpMatch best;
    while (true) {
        quint8 data[kReceiveBufferBytes];
        alignas(cmsghdr) char control[512];
        sockaddr_in offender{};
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_name = &offender;
        message.msg_namelen = sizeof offender;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(fd, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const std::size_t dataBytes = std::min<std::size_t>(std::size_t(got), sizeof data);
        std::optional<quint32> destination;
        if (message.msg_namelen >= sizeof(sockaddr_in) && offender.sin_family == AF_INET)
            destination = ntohl(offender.sin_addr.s_addr);
        for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
            if (c->cmsg_level != SOL_IP || c->cmsg_type != IP_RECVERR ||
                c->cmsg_len < CMSG_LEN(sizeof(sock_extended_err)))
                continue;
            sock_extended_err error{};
            std::memcpy(&error, CMSG_DATA(c), sizeof error);
            IcmpMatch match;
            if (error.ee_origin == SO_EE_ORIGIN_ICMP) {
                match = ParseDatagramError({data, dataBytes}, error.ee_type, error.ee_code,
                                           destination, key);
            } else if (error.ee_origin == SO_EE_ORIGIN_LOCAL && error.ee_errno != 0) {
                // A local error (e.g. the path MTU) of this fresh socket's one request.
                match = {IcmpMatchKind::Error, StatusFromSendErrno(int(error.ee_errno))};
            }
            if (best.kind == IcmpMatchKind::NotOurs ||
                (best.status == kStatusSourceQuench && match.kind == IcmpMatchKind::Error))
                best = match;
        }
    }
    // Clears an error that the socket still holds, so that poll does not wake at once again.
    int pending = 0;
    socklen_t length = sizeof pending;
    (void)::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    return best;
}

// Reads every waiting packet; the first that is our reply or an error about our request wins.
IcmpMatch ReadPackets(const Socket& socket, const EchoKey& key, qint64& receivedNs) {
    IcmpMatch best;
    while (true) {
        quint8 data[kReceiveBufferBytes];
        const ssize_t got = ::recv(socket.Fd(), data, sizeof data, MSG_DONTWAIT);
        const qint64 now = NowNs();
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break; // EAGAIN: nothing more; a pending socket error is read from the queue
        }
        const std::span<const quint8> packet(data,
                                             std::min<std::size_t>(std::size_t(got), sizeof data));
        const IcmpMatch match = socket.Kind() == EchoSocketKind::Raw
                                    ? ParseRawPacket(packet, key)
                                    : ParseDatagramReply(packet, key);
        if (match.kind == IcmpMatchKind::NotOurs)
            continue;
        receivedNs = now;
        if (match.kind == IcmpMatchKind::Reply)
            return match;
        if (best.kind == IcmpMatchKind::NotOurs || best.status == kStatusSourceQuench)
            best = match;
    }
    return best;
}

} // namespace

EchoResult LinuxIcmpEcho::Echo(quint32 destination, const QByteArray& payload, int timeoutMs) {
    const Socket socket = OpenEchoSocket();
    EchoResult result;
    result.socketKind = socket.Kind();
    if (socket.Kind() == EchoSocketKind::None) {
        result.status = kStatusGeneralFailure;
        return result;
    }
    EchoKey key;
    key.destination = destination;
    key.sequence = NextSequence();
    if (socket.Kind() == EchoSocketKind::Datagram)
        PrepareDatagram(socket.Fd(), key);
    else
        PrepareRaw(socket.Fd(), key);

    const auto request = BuildEchoRequest(
        key.identifier, key.sequence,
        {reinterpret_cast<const quint8*>(payload.constData()), std::size_t(payload.size())});
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(destination);

    const qint64 sentNs = NowNs();
    const qint64 deadlineNs = sentNs + qint64(timeoutMs) * 1000000;
    ssize_t sent;
    do {
        sent = ::sendto(socket.Fd(), request.data(), request.size(), 0,
                        reinterpret_cast<const sockaddr*>(&target), sizeof target);
    } while (sent < 0 && errno == EINTR);
    if (sent < 0) {
        result.status = StatusFromSendErrno(errno);
        return result;
    }

    bool quenched = false;
    while (true) {
        const qint64 remainingNs = deadlineNs - NowNs();
        if (remainingNs <= 0)
            break;
        const timespec wait{time_t(remainingNs / 1000000000), long(remainingNs % 1000000000)};
        pollfd watched{socket.Fd(), POLLIN, 0};
        const int ready = ::ppoll(&watched, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            result.status = kStatusGeneralFailure;
            return result;
        }
        if (ready <= 0)
            continue; // interrupted or woken early: the remainder is recomputed
        if (watched.revents & POLLNVAL) {
            result.status = kStatusGeneralFailure;
            return result;
        }
        IcmpMatch match;
        qint64 receivedNs = 0;
        if ((watched.revents & POLLERR) && socket.Kind() == EchoSocketKind::Datagram)
            match = ReadErrorQueue(socket.Fd(), key);
        if (match.kind == IcmpMatchKind::NotOurs || match.status == kStatusSourceQuench) {
            const IcmpMatch packet = ReadPackets(socket, key, receivedNs);
            if (packet.kind != IcmpMatchKind::NotOurs)
                match = packet;
        }
        if (match.kind == IcmpMatchKind::Reply) {
            result.status = kStatusSuccess;
            result.roundTripUs = (receivedNs - sentNs) / 1000;
            return result;
        }
        if (match.kind == IcmpMatchKind::Error) {
            // A source quench only counts if nothing better arrives in time.
            if (match.status != kStatusSourceQuench) {
                result.status = match.status;
                return result;
            }
            quenched = true;
        }
    }
    result.status = quenched ? kStatusSourceQuench : kStatusTimedOut;
    return result;
}
