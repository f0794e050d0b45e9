// The kernel's own time stamps of an echo: when the request was handed to the network device
// (before its queue, so a queue on our side still counts) and when the reply came in from it.
// Both are taken by the kernel on one clock, so their difference is the round trip without the
// time our thread takes to run before sendto or to wake after the reply (which, on a busy
// machine, can be milliseconds). LinuxIcmpEcho uses them; pure functions apart from
// EnableKernelStamps.
#pragma once

#include <QtGlobal>

#include <optional>

#include <sys/socket.h>

// Asks the kernel to stamp the socket's request on sending and every packet on receipt.
// False when the kernel refuses (the round trip then comes from our own clock). The first call
// also opens one socket for the process's life that keeps the kernel's receipt stamping on.
bool EnableKernelStamps(int fd);

// The receipt stamp (ns on the kernel's stamp clock) of a packet read with recvmsg; none when
// the message carries no stamp.
std::optional<qint64> ReceiptStamp(const msghdr& message);

// The send stamp of our request when the error-queue message is one; none otherwise (an ICMP
// error, or a stamp of another kind).
std::optional<qint64> SendStamp(const msghdr& message);

// The round trip in ns: the kernel stamps' difference when both are there and it is
// believable, that is, it lies within what our own monotonic clock saw from before sendto to
// after the reply was read (it always does, unless the stamp clock was set meanwhile);
// otherwise clockNs. fromStamps tells which.
qint64 ChooseRoundTripNs(std::optional<qint64> sentStamp, std::optional<qint64> receivedStamp,
                         qint64 clockNs, bool& fromStamps);
