// Whether another ICMP datagram socket holds our identifier. The kernel lets any user whose
// group may open such sockets bind an identifier already in use, and then hands the newest
// socket the answers; the tables it lists them in (/proc/net/icmp, /proc/net/icmp6) are
// readable for everyone. LinuxIcmpEcho and the path tracer look here when an answer is late,
// and move to a fresh identifier when another socket holds theirs.
#pragma once

#include <QByteArray>
#include <QtGlobal>

// The sockets of the table's text bound to the identifier (the local port) other than the
// one with inode ownInode. Lines that do not parse are skipped.
int OtherOwners(const QByteArray& table, quint16 identifier, quint64 ownInode);

// Reads the table of the calling thread's network namespace (of the family's sockets) and
// holds it against the open socket fd: true when another socket holds the identifier too;
// false when none does or the table cannot be read.
bool IdentifierHasOtherOwner(int fd, quint16 identifier, bool ipv6);
