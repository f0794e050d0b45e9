#include "LinuxIcmpEcho.h"

#include "EchoToken.h"
#include "ErrorQueueMessage.h"
#include "IcmpPacket.h"
#include "IcmpSocket.h"
#include "IdentifierOwners.h"
#include "IpStatus.h"
#include "KernelStamps.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReceiveBufferBytes = 4096;
// While our answer is late, how often the identifier's owners are looked up.
constexpr qint64 kOwnerCheckNs = 25 * 1000000;

int Family(const IpAddress& address) {
    return address.isIpv6 ? AF_INET6 : AF_INET;
}

// 0.0.0.0 and :: are no host that answers: the kernel sends such an echo to a local address
// of its choice. As iputils ping does, ask the kernel which one (a UDP socket "connected" to
// the address sends nothing) and send to that, so that the reply is matched against it.
// A status from errno when the kernel has no route for it.
std::optional<IpAddress> LocalAddressFor(const IpAddress& unspecified, qint32& status) {
    const int fd = ::socket(Family(unspecified), SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        status = kStatusGeneralFailure;
        return std::nullopt;
    }
    const SocketAddress target = ToSocketAddress(unspecified, 1025);
    SocketAddress local;
    local.length = sizeof local.storage;
    std::optional<IpAddress> address;
    if (::connect(fd, target.Get(), target.length) != 0)
        status = StatusFromSendErrno(errno);
    else if (::getsockname(fd, local.Get(), &local.length) != 0)
        status = kStatusGeneralFailure;
    else
        address = FromSocketAddress(local.storage, local.length);
    ::close(fd);
    if (!address && status == 0)
        status = kStatusGeneralFailure;
    return address;
}

qint64 NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Datagram socket: ask for ICMP errors and learn the identifier the kernel will put into
// the request; raw socket: our own identifier and the kernel's type filter.
void PrepareSocket(const IcmpSocket& socket, EchoKey& key) {
    const bool ipv6 = key.destination.isIpv6;
    if (socket.Kind() == EchoSocketKind::Datagram) {
        const std::optional<quint16> identifier = PrepareDatagramSocket(socket.Fd(), ipv6);
        key.identifier = identifier.value_or(0);
        key.checkIdentifier = identifier.has_value();
        return;
    }
    key.identifier = RandomEchoField(); // no raw socket can take another's answers: any will do
    key.checkIdentifier = true;
    FilterRawSocket(socket.Fd(), ipv6);
}

// Reads every queued message of the error queue: the kernel's send stamp of our request goes
// to sentStamp; of the ICMP errors (a datagram socket's only) the first one about our request
// wins.
IcmpMatch ReadErrorQueue(int fd, const EchoKey& key, std::optional<qint64>& sentStamp) {
    IcmpMatch best;
    while (true) {
        quint8 data[kReceiveBufferBytes];
        alignas(cmsghdr) char control[512];
        sockaddr_storage offender{};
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
        if (const std::optional<qint64> stamp = SendStamp(message)) {
            sentStamp = stamp;
            continue;
        }
        const IcmpMatch match = ParseErrorQueueMessage(message, std::size_t(got), key);
        if (match.kind != IcmpMatchKind::NotOurs &&
            (best.kind == IcmpMatchKind::NotOurs || best.status == kStatusSourceQuench))
            best = match;
    }
    // Clears an error that the socket still holds, so that poll does not wake at once again.
    int pending = 0;
    socklen_t length = sizeof pending;
    (void)::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    return best;
}

IcmpMatch ParsePacket(const IcmpSocket& socket, std::span<const quint8> packet,
                      const std::optional<IpAddress>& source, const EchoKey& key) {
    if (socket.Kind() == EchoSocketKind::Raw && !key.destination.isIpv6)
        return ParseRawPacket(packet, key); // the source is in the IPv4 header
    if (!source)
        return {};
    if (socket.Kind() == EchoSocketKind::Raw)
        return ParseRawIcmpv6Packet(packet, *source, key);
    return ParseDatagramReply(packet, *source, key);
}

// Reads every waiting packet; the first that is our reply or an error about our request wins.
// receivedNs is our clock after reading it, receivedStamp the kernel's receipt stamp.
IcmpMatch ReadPackets(const IcmpSocket& socket, const EchoKey& key, qint64& receivedNs,
                      std::optional<qint64>& receivedStamp) {
    IcmpMatch best;
    while (true) {
        quint8 data[kReceiveBufferBytes];
        alignas(cmsghdr) char control[256];
        sockaddr_storage from{};
        iovec part{data, sizeof data};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = ::recvmsg(socket.Fd(), &message, MSG_DONTWAIT);
        const qint64 now = NowNs();
        const socklen_t fromLength = message.msg_namelen;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            break; // EAGAIN: nothing more; a pending socket error is read from the queue
        }
        const std::span<const quint8> packet(data,
                                             std::min<std::size_t>(std::size_t(got), sizeof data));
        const IcmpMatch match =
            ParsePacket(socket, packet, FromSocketAddress(from, fromLength), key);
        if (match.kind == IcmpMatchKind::NotOurs)
            continue;
        receivedNs = now;
        receivedStamp = ReceiptStamp(message);
        if (match.kind == IcmpMatchKind::Reply)
            return match;
        if (best.kind == IcmpMatchKind::NotOurs || best.status == kStatusSourceQuench)
            best = match;
    }
    return best;
}

// What became of one request on its socket: decided (the result holds the outcome: an answer,
// or a failure of the socket), nothing before the deadline, or another socket took its
// identifier.
enum class WaitEnd { Decided, TimedOut, IdentifierTaken };

// Sends the key's request: its token, then the caller's payload. 0 or the errno of sendto.
int SendRequest(const IcmpSocket& socket, const EchoKey& key, const QByteArray& payload) {
    std::vector<quint8> data(key.token.begin(), key.token.end());
    data.insert(data.end(), payload.begin(), payload.end());
    const auto request = key.destination.isIpv6
                             ? BuildIcmpv6EchoRequest(key.identifier, key.sequence, data)
                             : BuildEchoRequest(key.identifier, key.sequence, data);
    const SocketAddress target = ToSocketAddress(key.destination);
    ssize_t sent;
    do {
        sent =
            ::sendto(socket.Fd(), request.data(), request.size(), 0, target.Get(), target.length);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? errno : 0;
}

// Waits until deadlineNs for the answer to the request sent at sentNs and fills the result
// from it. A datagram socket's identifier is looked up every kOwnerCheckNs while nothing came:
// when another socket holds it too, that socket gets our answers, and the wait ends.
WaitEnd WaitForAnswer(const IcmpSocket& socket, const EchoKey& key, qint64 sentNs,
                      qint64 deadlineNs, bool& quenched, EchoResult& result) {
    const bool watchOwners = socket.Kind() == EchoSocketKind::Datagram && key.checkIdentifier;
    qint64 nextOwnerCheckNs = sentNs + kOwnerCheckNs;
    std::optional<qint64> sentStamp; // arrives on the error queue once the request is sent
    while (true) {
        const qint64 now = NowNs();
        if (now >= deadlineNs)
            return WaitEnd::TimedOut;
        if (watchOwners && now >= nextOwnerCheckNs) {
            if (IdentifierHasOtherOwner(socket.Fd(), key.identifier, key.destination.isIpv6))
                return WaitEnd::IdentifierTaken;
            nextOwnerCheckNs = now + kOwnerCheckNs;
        }
        const qint64 wakeNs = watchOwners ? std::min(deadlineNs, nextOwnerCheckNs) : deadlineNs;
        const qint64 remainingNs = std::max<qint64>(wakeNs - now, 0);
        const timespec wait{time_t(remainingNs / 1000000000), long(remainingNs % 1000000000)};
        pollfd watched{socket.Fd(), POLLIN, 0};
        const int ready = ::ppoll(&watched, 1, &wait, nullptr);
        if (ready < 0 && errno != EINTR) {
            result.status = kStatusGeneralFailure;
            return WaitEnd::Decided;
        }
        if (ready <= 0)
            continue; // interrupted or woken early: the remainder is recomputed
        if (watched.revents & POLLNVAL) {
            result.status = kStatusGeneralFailure;
            return WaitEnd::Decided;
        }
        IcmpMatch match;
        qint64 receivedNs = 0;
        std::optional<qint64> receivedStamp;
        if (watched.revents & POLLERR) {
            // The send stamp (either kind of socket), and ICMP errors (a datagram socket's).
            const IcmpMatch error = ReadErrorQueue(socket.Fd(), key, sentStamp);
            if (socket.Kind() == EchoSocketKind::Datagram)
                match = error;
        }
        if (match.kind == IcmpMatchKind::NotOurs || match.status == kStatusSourceQuench) {
            const IcmpMatch packet = ReadPackets(socket, key, receivedNs, receivedStamp);
            if (packet.kind != IcmpMatchKind::NotOurs)
                match = packet;
        }
        if (match.kind == IcmpMatchKind::Reply) {
            // The send stamp is queued inside sendto, so it is there by now unless the kernel
            // gave none.
            if (!sentStamp)
                (void)ReadErrorQueue(socket.Fd(), key, sentStamp);
            const qint64 clockNs = receivedNs - sentNs;
            result.status = kStatusSuccess;
            result.roundTripUs =
                ChooseRoundTripNs(sentStamp, receivedStamp, clockNs, result.fromKernelStamps) /
                1000;
            result.clockRoundTripUs = clockNs / 1000;
            return WaitEnd::Decided;
        }
        if (match.kind == IcmpMatchKind::Error) {
            // A source quench only counts if nothing better arrives in time.
            if (match.status != kStatusSourceQuench) {
                result.status = match.status;
                return WaitEnd::Decided;
            }
            quenched = true;
        }
    }
}

} // namespace

EchoResult LinuxIcmpEcho::Echo(const IpAddress& destination, const QByteArray& payload,
                               int timeoutMs) {
    IcmpSocket socket = OpenIcmpSocket(destination.isIpv6);
    EchoResult result;
    result.socketKind = socket.Kind();
    if (socket.Kind() == EchoSocketKind::None) {
        result.status = kStatusGeneralFailure;
        return result;
    }
    EchoKey key;
    key.destination = destination;
    if (destination.IsUnspecified()) {
        const std::optional<IpAddress> local = LocalAddressFor(destination, result.status);
        if (!local)
            return result;
        key.destination = *local;
    }

    // The whole wait is one budget from the first request on. When another socket takes our
    // identifier meanwhile, the request goes out again from a fresh socket (a fresh identifier)
    // within what is left of it, and the round trip is that request's.
    bool quenched = false;
    std::optional<qint64> deadlineNs;
    while (true) {
        key.sequence = RandomEchoField();
        key.token = NewEchoToken();
        PrepareSocket(socket, key);
        // Without stamps the round trip comes from our own clock alone.
        (void)EnableKernelStamps(socket.Fd());
        const qint64 sentNs = NowNs();
        if (!deadlineNs)
            deadlineNs = sentNs + qint64(timeoutMs) * 1000000;
        if (const int error = SendRequest(socket, key, payload); error != 0) {
            result.status = StatusFromSendErrno(error);
            return result;
        }
        const WaitEnd end = WaitForAnswer(socket, key, sentNs, *deadlineNs, quenched, result);
        if (end == WaitEnd::Decided)
            return result;
        if (end == WaitEnd::TimedOut)
            break;
        ++result.identifierReopens;
        socket = OpenIcmpSocket(destination.isIpv6);
        if (socket.Kind() == EchoSocketKind::None)
            break;
        result.socketKind = socket.Kind();
    }
    result.status = quenched ? kStatusSourceQuench : kStatusTimedOut;
    return result;
}
