// One message read from a datagram ICMP socket's error queue (recvmsg with MSG_ERRQUEUE),
// as the kernel shapes it: our quoted echo header as data, the original destination as name,
// and an IP_RECVERR / IPV6_RECVERR control message with the error. LinuxIcmpEcho hands every
// such message here; the error-queue fuzzer does the same with made-up ones. Pure, and safe on
// any lengths and control bytes within the buffers the message points to.
#pragma once

#include "IcmpPacket.h"

#include <sys/socket.h>

// The first error about our request among the message's control messages (an error that is
// no source quench beats a source quench); NotOurs when none is. dataBytes is what recvmsg
// returned: the quoted bytes are the first min(dataBytes, iov_len) of the first iovec.
// An ICMP error of the other family than the key's is not ours; a local error of the socket
// (e.g. the path MTU) counts, as the fresh socket carried only our one request.
IcmpMatch ParseErrorQueueMessage(const msghdr& message, std::size_t dataBytes, const EchoKey& key);

// The first ICMP (ICMPv6 when ipv6) error among the message's control messages that quotes an
// echo request of the family, whichever request it is, with the sender's address (the
// offender the kernel appends to the error) when the control data holds it whole. For a socket
// with many requests out (the path tracer), which matches identifier, sequence and token itself.
std::optional<EchoAnswer> ReadErrorQueueAnswer(const msghdr& message, std::size_t dataBytes,
                                               bool ipv6);
