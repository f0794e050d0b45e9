// Fuzzes the error-queue path of the datagram ICMP and ICMPv6 sockets: a message as
// recvmsg(MSG_ERRQUEUE) fills it (the quoted echo as data, the original destination as name,
// the control messages with the kernel's sock_extended_err), for an IPv4 or an IPv6 echo.
// Every buffer is an exactly sized heap copy, so AddressSanitizer sees any read beyond what
// the message says it holds, also through a control message whose stated length lies. The
// outcome must agree with a plain walk over the control messages: an error only when one of
// them is an in-bounds error of our family about our request (or a local one), never a reply.
// The path tracer's reader of the same message must agree with the quoted bytes and the key.
//
// Input (a shorter input is padded with zeros):
//   0      flags: bit 0 an IPv6 echo; bit 1 the identifier is not checked; bit 2 the message
//          has a name, bit 3 of the IPv6 family (else IPv4); bit 4 the first control message
//          gets a well-formed header for the echo's family (its data stays the input's)
//   1..4   our destination (IPv6: fd00::/96 plus these bytes), 5..6 identifier, 7..8 sequence
//   9      the name's length in bytes (at most a sockaddr_in6)
//   10..13 the name's address (IPv6 as for the destination)
//   14     the number of quoted bytes that follow, then those bytes; the rest is the control
//          buffer
#include "FuzzInput.h"
#include "probe/ErrorQueueMessage.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include <netinet/in.h>

#include <linux/errqueue.h>

namespace {

constexpr size_t kHeadBytes = 15;

quint16 Be16(const quint8* at) {
    return quint16((at[0] << 8) | at[1]);
}

quint32 Be32(const quint8* at) {
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | at[3];
}

std::array<quint8, 16> Ipv6Bytes(quint32 value) {
    std::array<quint8, 16> bytes{0xfd};
    bytes[12] = quint8(value >> 24);
    bytes[13] = quint8(value >> 16);
    bytes[14] = quint8(value >> 8);
    bytes[15] = quint8(value);
    return bytes;
}

// An exactly sized heap copy (nullptr for no bytes), so that AddressSanitizer sees any read
// past its end.
struct ExactBytes {
    explicit ExactBytes(const std::vector<quint8>& bytes) : size(bytes.size()) {
        if (size > 0) {
            data.reset(new quint8[size]);
            std::copy(bytes.begin(), bytes.end(), data.get());
        }
    }
    size_t size;
    std::unique_ptr<quint8[]> data;
};

bool IsStatusCode(qint32 status) {
    return status >= 11001 && status <= 11255;
}

// What the control messages allow: the statuses an in-bounds error of our family about our
// request could give. Walked here by plain offsets, independently of the parser.
std::vector<qint32> PossibleStatuses(const std::vector<quint8>& control,
                                     std::span<const quint8> quoted,
                                     const std::optional<IpAddress>& named, const EchoKey& key) {
    std::vector<qint32> statuses;
    const int level = key.destination.isIpv6 ? SOL_IPV6 : SOL_IP;
    const int type = key.destination.isIpv6 ? IPV6_RECVERR : IP_RECVERR;
    const quint8 origin = key.destination.isIpv6 ? SO_EE_ORIGIN_ICMP6 : SO_EE_ORIGIN_ICMP;
    size_t at = 0;
    while (control.size() - at >= sizeof(cmsghdr)) {
        cmsghdr header{};
        std::memcpy(&header, &control[at], sizeof header);
        if (header.cmsg_len < sizeof(cmsghdr) || header.cmsg_len > control.size() - at)
            break;
        if (header.cmsg_level == level && header.cmsg_type == type &&
            header.cmsg_len >= CMSG_LEN(sizeof(sock_extended_err))) {
            sock_extended_err error{};
            std::memcpy(&error, &control[at + CMSG_LEN(0)], sizeof error);
            if (error.ee_origin == origin) {
                const IcmpMatch match =
                    ParseDatagramError(quoted, error.ee_type, error.ee_code, named, key);
                if (match.kind == IcmpMatchKind::Error)
                    statuses.push_back(match.status);
            } else if (error.ee_origin == SO_EE_ORIGIN_LOCAL && error.ee_errno != 0) {
                statuses.push_back(StatusFromSendErrno(int(error.ee_errno)));
            }
        }
        const size_t step = CMSG_ALIGN(header.cmsg_len);
        if (step > control.size() - at)
            break;
        at += step;
    }
    return statuses;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::array<quint8, kHeadBytes> head{};
    std::copy(data, data + std::min(size, kHeadBytes), head.begin());
    const quint8 flags = head[0];
    const bool ipv6 = flags & 0x01;
    EchoKey key;
    key.destination = ipv6 ? IpAddress::Ipv6(Ipv6Bytes(Be32(&head[1]))) : IpAddress(Be32(&head[1]));
    key.identifier = Be16(&head[5]);
    key.sequence = Be16(&head[7]);
    key.checkIdentifier = !(flags & 0x02);

    // The name, as the kernel writes it, cut to the input's length.
    std::vector<quint8> name;
    std::optional<IpAddress> named; // what the parser may take from it
    if (flags & 0x04) {
        sockaddr_storage storage{};
        size_t full = 0;
        if (flags & 0x08) {
            sockaddr_in6 in6{};
            in6.sin6_family = AF_INET6;
            const auto bytes = Ipv6Bytes(Be32(&head[10]));
            std::memcpy(in6.sin6_addr.s6_addr, bytes.data(), 16);
            std::memcpy(&storage, &in6, sizeof in6);
            full = sizeof in6;
            if (ipv6)
                named = IpAddress::Ipv6(bytes);
        } else {
            sockaddr_in in4{};
            in4.sin_family = AF_INET;
            in4.sin_addr.s_addr = htonl(Be32(&head[10]));
            std::memcpy(&storage, &in4, sizeof in4);
            full = sizeof in4;
            if (!ipv6)
                named = IpAddress(Be32(&head[10]));
        }
        const size_t length = std::min<size_t>(head[9], full);
        if (length < full)
            named.reset();
        const auto* bytes = reinterpret_cast<const quint8*>(&storage);
        name.assign(bytes, bytes + length);
    }

    const uint8_t* body = data + std::min(size, kHeadBytes);
    const size_t rest = size - std::min(size, kHeadBytes);
    const size_t quotedBytes = std::min<size_t>(head[14], rest);
    std::vector<quint8> quoted(body, body + quotedBytes);
    std::vector<quint8> control(body + quotedBytes, data + size);
    if ((flags & 0x10) && control.size() >= sizeof(cmsghdr)) {
        cmsghdr header{};
        header.cmsg_level = ipv6 ? SOL_IPV6 : SOL_IP;
        header.cmsg_type = ipv6 ? IPV6_RECVERR : IP_RECVERR;
        header.cmsg_len = std::min(control.size(), CMSG_LEN(sizeof(sock_extended_err)));
        std::memcpy(control.data(), &header, sizeof header);
    }

    const ExactBytes exactName(name);
    const ExactBytes exactQuoted(quoted);
    const ExactBytes exactControl(control);
    iovec part{exactQuoted.data.get(), exactQuoted.size};
    msghdr message{};
    message.msg_name = exactName.data.get();
    message.msg_namelen = socklen_t(exactName.size);
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = exactControl.data.get();
    message.msg_controllen = exactControl.size;
    // recvmsg returns the full length of a truncated datagram: more than the buffer holds.
    const size_t dataBytes = quoted.size() + (flags & 0x20 ? 1000 : 0);
    const IcmpMatch match = ParseErrorQueueMessage(message, dataBytes, key);

    const std::vector<qint32> possible = PossibleStatuses(control, quoted, named, key);
    REQUIRE(match.kind != IcmpMatchKind::Reply);
    REQUIRE((match.kind == IcmpMatchKind::Error) == !possible.empty());
    if (match.kind == IcmpMatchKind::Error) {
        REQUIRE(IsStatusCode(match.status));
        REQUIRE(std::find(possible.begin(), possible.end(), match.status) != possible.end());
        // A source quench wins only when nothing else is there.
        const bool onlyQuench =
            std::all_of(possible.begin(), possible.end(), [](qint32 s) { return s == 11016; });
        REQUIRE((match.status == 11016) == onlyQuench);
    }

    // The path tracer's reading of the same message: whichever request the error quotes, and
    // the sender when the control data holds its address whole.
    const std::optional<EchoAnswer> answer = ReadErrorQueueAnswer(message, dataBytes, ipv6);
    if (answer) {
        REQUIRE(answer->kind == IcmpMatchKind::Error);
        REQUIRE(IsStatusCode(answer->status));
        REQUIRE(quoted.size() >= 8);
        REQUIRE(answer->identifier == Be16(&quoted[4]) && answer->sequence == Be16(&quoted[6]));
        REQUIRE(!answer->from || answer->from->isIpv6 == ipv6);
        REQUIRE(!answer->destination || answer->destination->isIpv6 == ipv6);
        // An error about the key's request is one to the keyed parser as well.
        if (AnswersKey(*answer, key))
            REQUIRE(match.kind == IcmpMatchKind::Error);
    }
    return 0;
}
