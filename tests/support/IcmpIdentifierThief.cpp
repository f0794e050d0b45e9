#include "IcmpIdentifierThief.h"

#include "RunInChild.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Listed {
    quint16 port;
    quint64 inode;
};

// The datagram ICMP sockets of the namespace as its table lists them.
QList<Listed> ListedSockets(bool ipv6) {
    QList<Listed> sockets;
    FILE* table = std::fopen(ipv6 ? "/proc/self/net/icmp6" : "/proc/self/net/icmp", "re");
    if (table == nullptr)
        return sockets;
    char line[512];
    while (std::fgets(line, sizeof line, table) != nullptr) {
        const QList<QByteArray> fields = QByteArray(line).simplified().split(' ');
        if (fields.size() < 10)
            continue;
        bool portOk = false;
        bool inodeOk = false;
        const QByteArray& local = fields[1];
        const uint port = local.mid(local.lastIndexOf(':') + 1).toUInt(&portOk, 16);
        const quint64 inode = fields[9].toULongLong(&inodeOk);
        if (portOk && inodeOk)
            sockets.append({quint16(port), inode});
    }
    std::fclose(table);
    return sockets;
}

void Say(int fd, const QByteArray& line) {
    const QByteArray text = line + '\n';
    (void)!::write(fd, text.constData(), size_t(text.size()));
}

// The child's work, as nobody: watch, take, hold. Its lines: "watching", "took <id> <ms>",
// "packets <n>".
int Steal(int out, bool ipv6, int holdMs, int watchMs) {
    if (!DropToNobody())
        return kDropFailed;
    Say(out, "watching");
    const auto watchEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(watchMs);
    std::optional<quint16> victim;
    while (!victim && std::chrono::steady_clock::now() < watchEnd) {
        for (const Listed& listed : ListedSockets(ipv6)) {
            if (listed.port != 0) {
                victim = listed.port;
                break;
            }
        }
        if (!victim)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!victim)
        return 0;
    const int fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_DGRAM | SOCK_CLOEXEC,
                            ipv6 ? int(IPPROTO_ICMPV6) : int(IPPROTO_ICMP));
    sockaddr_storage local{};
    socklen_t length = 0;
    if (ipv6) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&local);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(*victim);
        length = sizeof *in6;
    } else {
        auto* in4 = reinterpret_cast<sockaddr_in*>(&local);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(*victim);
        length = sizeof *in4;
    }
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), length) != 0)
        return 3;
    Say(out, "took " + QByteArray::number(*victim) + ' ' +
                 QByteArray::number(QDateTime::currentMSecsSinceEpoch()));
    int packets = 0;
    const auto holdEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
    while (true) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            holdEnd - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, int(left.count())) <= 0)
            continue;
        char packet[2048];
        while (::recv(fd, packet, sizeof packet, MSG_DONTWAIT) >= 0)
            ++packets;
        while (::recv(fd, packet, sizeof packet, MSG_DONTWAIT | MSG_ERRQUEUE) >= 0)
            ++packets;
    }
    Say(out, "packets " + QByteArray::number(packets));
    ::close(fd);
    return 0;
}

// One line from the child, waiting at most timeoutMs; empty at its end or on time-out.
QByteArray ReadLine(int fd, QByteArray& pending, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pending.contains('\n')) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return {};
        QCoreApplication::processEvents();
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, int(std::min<qint64>(left.count(), 10))) <= 0)
            continue;
        char buffer[256];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        pending.append(buffer, got);
    }
    const qsizetype end_ = pending.indexOf('\n');
    const QByteArray line = pending.left(end_);
    pending.remove(0, end_ + 1);
    return line;
}

} // namespace

IcmpIdentifierThief::IcmpIdentifierThief(bool ipv6, int holdMs, int watchMs) {
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return;
    pid_ = ::fork();
    if (pid_ == 0) {
        ::close(channel[0]);
        ::_exit(Steal(channel[1], ipv6, holdMs, watchMs));
    }
    ::close(channel[1]);
    channel_ = channel[0];
    if (pid_ > 0)
        watching_ = ReadLine(channel_, pending_, 5000) == "watching";
}

IcmpIdentifierThief::Report IcmpIdentifierThief::Finish() {
    Report report;
    if (pid_ <= 0)
        return report;
    // Bounded: the child ends after its watch and hold; a minute is far beyond either.
    for (QByteArray line; !(line = ReadLine(channel_, pending_, 60000)).isEmpty();) {
        const QList<QByteArray> words = line.split(' ');
        if (words[0] == "took" && words.size() == 3) {
            report.identifier = words[1].toInt();
            report.tookAtMs = words[2].toLongLong();
        } else if (words[0] == "packets" && words.size() == 2) {
            report.packetsTaken = words[1].toInt();
        }
    }
    ::kill(pid_, SIGKILL); // already gone unless it hung
    (void)::waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return report;
}

IcmpIdentifierThief::~IcmpIdentifierThief() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        (void)::waitpid(pid_, nullptr, 0);
    }
    if (channel_ >= 0)
        ::close(channel_);
}
