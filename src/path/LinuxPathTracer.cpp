#include "LinuxPathTracer.h"

#include "DirectEchoes.h"
#include "HopRequestKeys.h"
#include "HopRounds.h"
#include "probe/ErrorQueueMessage.h"
#include "probe/GenericWinsockModule.h"
#include "probe/IcmpSocket.h"
#include "probe/IdentifierOwners.h"

#include <QDateTime>
#include <QMetaObject>
#include <array>
#include <cerrno>
#include <ctime>
#include <functional>
#include <mutex>

#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr std::size_t kReceiveBufferBytes = 2048;
// A request's data: its token, then zeros.
constexpr std::size_t kPayloadBytes = 32;
static_assert(kPayloadBytes >= kEchoTokenBytes);
// How often a request is tried when sending fails (see Send).
constexpr int kSendAttempts = 8;
// While requests go unanswered, how often the identifier's owners are looked up at most.
constexpr qint64 kOwnerCheckNs = 250 * 1000000;
// A direct echo goes to the router itself: any hop limit that reaches it.
constexpr int kDirectHopLimit = 64;

qint64 NowNs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Wakes the tracer's thread from its poll: Start, Stop, the destructor and a finished lookup.
// Shared with lookup threads that may outlive the tracer.
class Waker {
public:
    Waker() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    ~Waker() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    int Fd() const { return fd_; }
    void Wake() const {
        const quint64 one = 1;
        while (::write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
        }
    }
    void Drain() const {
        quint64 count = 0;
        while (::read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }

private:
    int fd_;
};

// One round's name lookup, on a thread of its own that owns this: a lookup that hangs keeps
// only itself alive.
struct LookupJob {
    std::mutex mutex;
    bool done = false;
    std::optional<IpAddress> address;
};

void StartLookup(const std::shared_ptr<LookupJob>& job, const QString& host,
                 const std::shared_ptr<Waker>& waker) {
    std::thread([job, host, waker] {
        GetAddrInfoLookup lookup;
        LinuxIcmpEcho unusedEcho;
        GenericWinsockModule probe(lookup, unusedEcho);
        const std::optional<IpAddress> address = EchoDestination(probe.ResolveHost(host));
        {
            const std::lock_guard lock(job->mutex);
            job->address = address;
            job->done = true;
        }
        waker->Wake();
    }).detach();
}

// The tracer's socket of one family, opened when first needed.
struct FamilySocket {
    IcmpSocket socket;
    std::optional<quint16> identifier; // the one answers must carry, when known
    HopRequestKeys keys;               // the wire's names of the requests sent on it

    bool Open(bool ipv6) {
        if (socket.Kind() != EchoSocketKind::None)
            return true;
        socket = OpenIcmpSocket(ipv6);
        keys.Clear();
        if (socket.Kind() == EchoSocketKind::Datagram) {
            identifier = PrepareDatagramSocket(socket.Fd(), ipv6);
        } else if (socket.Kind() == EchoSocketKind::Raw) {
            // No raw socket takes another's answers; a random one rarely shares the main probe's.
            identifier = RandomEchoField();
            FilterRawSocket(socket.Fd(), ipv6);
        }
        return socket.Kind() != EchoSocketKind::None;
    }

    // Another local socket bound our identifier and takes our answers: a fresh socket (and
    // identifier) for the requests to come; those in flight go without answer.
    bool ReopenWhenTaken(bool ipv6) {
        if (socket.Kind() != EchoSocketKind::Datagram || !identifier ||
            !IdentifierHasOtherOwner(socket.Fd(), *identifier, ipv6))
            return false;
        socket = IcmpSocket();
        identifier.reset();
        return Open(ipv6);
    }
};

} // namespace

struct LinuxPathTracer::Shared {
    std::mutex mutex;
    bool quit = false;
    bool changed = false;
    bool running = false;
    QString host;
    int intervalMs = 1000;
    quint64 generation = 0;
    const std::shared_ptr<Waker> waker = std::make_shared<Waker>();
};

namespace {

using RoundSink = std::function<void(quint64 generation, const PathRound& round)>;
using FailureSink =
    std::function<void(quint64 generation, const QString& host, const QString& reason)>;

// The tracer's thread: rounds, sends, reads and deadlines, waiting in one poll.
class TracerLoop {
public:
    TracerLoop(std::shared_ptr<LinuxPathTracer::Shared> shared, RoundSink deliver, FailureSink fail)
        : shared_(std::move(shared)), deliver_(std::move(deliver)), fail_(std::move(fail)) {}

    void Run() {
        while (TakeControl()) {
            const qint64 now = NowNs();
            if (running_) {
                StartRoundWhenDue(now);
                OpenRoundWhenLookedUp(now);
                SendDue();
                SendDirectDue();
                if (rounds_->Expire(NowNs()) > 0)
                    ReopenWhenTaken();
                direct_->Expire(NowNs());
                for (PathRound& round : rounds_->TakeFinished()) {
                    direct_->Learn(round);
                    round.direct = direct_->TakeFinished();
                    deliver_(generation_, round);
                }
            }
            Wait();
        }
    }

private:
    // Takes over a new host or interval, a stop or the end; false when the tracer ends.
    bool TakeControl() {
        const std::lock_guard lock(shared_->mutex);
        if (shared_->quit)
            return false;
        if (!shared_->changed)
            return true;
        shared_->changed = false;
        running_ = shared_->running;
        host_ = shared_->host;
        generation_ = shared_->generation;
        intervalMs_ = std::max(shared_->intervalMs, 1000);
        const int deadlineMs = std::min(intervalMs_, LinuxPathTracer::kDeadlineMs);
        rounds_.emplace(qint64(intervalMs_) * 1000000, qint64(deadlineMs) * 1000000);
        direct_.emplace(qint64(deadlineMs) * 1000000);
        lookup_.reset(); // a lookup in flight finishes for nobody
        nextRoundNs_ = NowNs();
        return true;
    }

    void StartRoundWhenDue(qint64 now) {
        if (lookup_ || now < nextRoundNs_)
            return;
        lookup_ = std::make_shared<LookupJob>();
        // A typed address needs no lookup (and no thread for one); a name is looked up afresh.
        if (const std::optional<IpAddress> typed = EchoDestination(host_)) {
            lookup_->address = typed;
            lookup_->done = true;
        } else {
            StartLookup(lookup_, host_, shared_->waker);
        }
        // The next round keeps the beat; rounds that fell behind (a slow lookup, a stalled
        // machine) are not caught up in a burst.
        const qint64 intervalNs = qint64(intervalMs_) * 1000000;
        nextRoundNs_ += intervalNs;
        if (nextRoundNs_ <= now)
            nextRoundNs_ = now + intervalNs;
    }

    void OpenRoundWhenLookedUp(qint64 now) {
        if (!lookup_)
            return;
        std::optional<IpAddress> address;
        {
            const std::lock_guard lock(lookup_->mutex);
            if (!lookup_->done)
                return;
            address = lookup_->address;
        }
        lookup_.reset();
        if (!address) {
            fail_(generation_, host_, QStringLiteral("Name nicht gefunden"));
            return;
        }
        if (!SocketFor(*address).Open(address->isIpv6)) {
            fail_(generation_, host_, QStringLiteral("Kein ICMP-Socket verfügbar"));
            return;
        }
        rounds_->Open(roundCounter_++, now, QDateTime::currentMSecsSinceEpoch(), host_, *address);
    }

    FamilySocket& SocketFor(const IpAddress& address) {
        return address.isIpv6 ? sockets_[1] : sockets_[0];
    }

    void SendDue() {
        while (true) {
            const std::optional<HopRounds::Due> due = rounds_->NextDue();
            const qint64 now = NowNs();
            if (!due || due->atNs > now)
                return;
            const bool sent = Send(*due);
            rounds_->Sent(*due, now, QDateTime::currentMSecsSinceEpoch(), sent);
        }
    }

    // The direct echoes to the routers, a few a minute each, between the rounds' requests.
    void SendDirectDue() {
        const std::optional<DirectEchoes::Due> due = direct_->NextDue();
        const qint64 now = NowNs();
        if (!due || due->atNs > now)
            return;
        const bool sent = Send(due->address, kDirectHopLimit, due->sequence);
        direct_->Sent(*due, now, QDateTime::currentMSecsSinceEpoch(), sent);
    }

    bool Send(const HopRounds::Due& due) { return Send(due.target, due.hop, due.sequence); }

    bool Send(const IpAddress& to, int hopLimit, quint16 sequence) {
        FamilySocket& family = SocketFor(to);
        const bool ipv6 = to.isIpv6;
        if (!family.Open(ipv6))
            return false;
        const int fd = family.socket.Fd();
        const int set =
            ipv6 ? ::setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hopLimit, sizeof hopLimit)
                 : ::setsockopt(fd, IPPROTO_IP, IP_TTL, &hopLimit, sizeof hopLimit);
        if (set != 0)
            return false;
        const qint64 now = NowNs();
        family.keys.Forget(now - 2 * qint64(LinuxPathTracer::kDeadlineMs) * 1000000);
        const HopRequestKeys::Issued issued = family.keys.Issue(sequence, now);
        std::array<quint8, kPayloadBytes> payload{};
        std::copy(issued.token.begin(), issued.token.end(), payload.begin());
        const quint16 identifier = family.identifier.value_or(0);
        const std::vector<quint8> request =
            ipv6 ? BuildIcmpv6EchoRequest(identifier, issued.sequence, payload)
                 : BuildEchoRequest(identifier, issued.sequence, payload);
        const SocketAddress target = ToSocketAddress(to);
        // With the error queue on, every ICMP error that names our identifier also stands as
        // the socket's pending error, which the next send reports (and clears) instead of
        // sending: an earlier request's, or one of a stream that someone who read our
        // identifier forges. It is cleared before each try, and a failure tried again; an
        // error of the route itself fails every try.
        for (int attempt = 0; attempt < kSendAttempts; ++attempt) {
            int pending = 0;
            socklen_t length = sizeof pending;
            (void)::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
            ssize_t sent;
            do {
                sent = ::sendto(fd, request.data(), request.size(), 0, target.Get(), target.length);
            } while (sent < 0 && errno == EINTR);
            if (sent >= 0)
                return true;
        }
        return false;
    }

    void Wait() {
        std::array<pollfd, 3> watched{};
        watched[0] = {shared_->waker->Fd(), POLLIN, 0};
        nfds_t count = 1;
        std::array<FamilySocket*, 3> owners{};
        for (FamilySocket& family : sockets_) {
            if (family.socket.Kind() == EchoSocketKind::None)
                continue;
            owners[count] = &family;
            watched[count++] = {family.socket.Fd(), POLLIN, 0};
        }
        int timeoutMs = -1;
        if (running_) {
            std::optional<qint64> wakeNs = rounds_->NextWakeNs();
            if (const std::optional<qint64> directNs = direct_->NextWakeNs())
                wakeNs = wakeNs ? std::min(*wakeNs, *directNs) : *directNs;
            if (!lookup_ && (!wakeNs || nextRoundNs_ < *wakeNs))
                wakeNs = nextRoundNs_;
            if (wakeNs) // rounded up, so that the poll does not wake just before it is due
                timeoutMs = int(std::clamp<qint64>((*wakeNs - NowNs() + 999999) / 1000000, 0,
                                                   qint64(intervalMs_)));
        }
        const int ready = ::poll(watched.data(), count, timeoutMs);
        if (ready <= 0)
            return; // time is up, or interrupted: the loop looks again
        if (watched[0].revents & POLLIN)
            shared_->waker->Drain();
        for (nfds_t i = 1; i < count; ++i) {
            if (watched[i].revents & POLLERR)
                ReadErrorQueue(*owners[i]);
            if (watched[i].revents & POLLIN)
                ReadPackets(*owners[i]);
        }
    }

    // An answer counts for the round's request whose wire sequence and token it carries.
    void Take(const std::optional<EchoAnswer>& answer, const FamilySocket& family) {
        if (!answer || !running_)
            return;
        const std::optional<quint16> roundSequence = family.keys.Resolve(*answer);
        if (!roundSequence)
            return; // a forged or foreign answer, or one too late to be kept
        EchoAnswer named = *answer;
        named.sequence = *roundSequence;
        if (!rounds_->Take(named, family.identifier, NowNs()))
            (void)direct_->Take(named, family.identifier, NowNs());
    }

    // Requests went unanswered: when another socket holds a family's identifier, it took
    // their answers. Looked up at most every kOwnerCheckNs.
    void ReopenWhenTaken() {
        const qint64 now = NowNs();
        if (now < nextOwnerCheckNs_)
            return;
        nextOwnerCheckNs_ = now + kOwnerCheckNs;
        for (FamilySocket& family : sockets_)
            (void)family.ReopenWhenTaken(IsIpv6(family));
    }

    void ReadErrorQueue(FamilySocket& family) {
        const int fd = family.socket.Fd();
        const bool ipv6 = IsIpv6(family);
        while (true) {
            quint8 data[kReceiveBufferBytes];
            alignas(cmsghdr) char control[512];
            sockaddr_storage name{};
            iovec part{data, sizeof data};
            msghdr message{};
            message.msg_name = &name;
            message.msg_namelen = sizeof name;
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
            Take(ReadErrorQueueAnswer(message, std::size_t(got), ipv6), family);
        }
        int pending = 0;
        socklen_t length = sizeof pending;
        (void)::getsockopt(fd, SOL_SOCKET, SO_ERROR, &pending, &length);
    }

    void ReadPackets(FamilySocket& family) {
        const int fd = family.socket.Fd();
        const bool ipv6 = IsIpv6(family);
        const bool raw = family.socket.Kind() == EchoSocketKind::Raw;
        while (true) {
            quint8 data[kReceiveBufferBytes];
            sockaddr_storage from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(fd, data, sizeof data, MSG_DONTWAIT,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            const std::span<const quint8> packet(
                data, std::min<std::size_t>(std::size_t(got), sizeof data));
            const std::optional<IpAddress> source = FromSocketAddress(from, fromLength);
            if (raw && !ipv6)
                Take(ReadRawIpv4Answer(packet), family);
            else if (!source)
                continue;
            else if (raw)
                Take(ReadRawIcmpv6Answer(packet, *source), family);
            else
                Take(ReadDatagramReplyAnswer(packet, *source, ipv6), family);
        }
    }

    bool IsIpv6(const FamilySocket& family) const { return &family == &sockets_[1]; }

    const std::shared_ptr<LinuxPathTracer::Shared> shared_;
    const RoundSink deliver_;
    const FailureSink fail_;
    bool running_ = false;
    QString host_;
    quint64 generation_ = 0;
    int intervalMs_ = 1000;
    std::optional<HopRounds> rounds_;
    std::optional<DirectEchoes> direct_;
    std::shared_ptr<LookupJob> lookup_;
    qint64 nextRoundNs_ = 0;
    qint64 nextOwnerCheckNs_ = 0;
    int roundCounter_ = 0; // never reset, so a late answer never fits a later round's request
    std::array<FamilySocket, 2> sockets_; // IPv4, IPv6
};

} // namespace

LinuxPathTracer::LinuxPathTracer(QObject* parent)
    : PathTracer(parent), shared_(std::make_shared<Shared>()) {
    RoundSink deliver = [this](quint64 generation, const PathRound& round) {
        QMetaObject::invokeMethod(
            this, [this, generation, round] { Deliver(generation, round); }, Qt::QueuedConnection);
    };
    FailureSink fail = [this](quint64 generation, const QString& host, const QString& reason) {
        QMetaObject::invokeMethod(
            this, [this, generation, host, reason] { DeliverFailure(generation, host, reason); },
            Qt::QueuedConnection);
    };
    thread_ =
        std::thread([shared = shared_, deliver, fail] { TracerLoop(shared, deliver, fail).Run(); });
}

LinuxPathTracer::~LinuxPathTracer() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->quit = true;
    }
    shared_->waker->Wake();
    thread_.join();
}

void LinuxPathTracer::Start(const QString& host, int intervalMs) {
    ++generation_;
    running_ = true;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->running = true;
        shared_->host = host;
        shared_->intervalMs = std::max(intervalMs, 1000);
        shared_->generation = generation_;
        shared_->changed = true;
    }
    shared_->waker->Wake();
}

void LinuxPathTracer::Stop() {
    ++generation_;
    running_ = false;
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->running = false;
        shared_->generation = generation_;
        shared_->changed = true;
    }
    shared_->waker->Wake();
}

bool LinuxPathTracer::IsRunning() const {
    return running_;
}

void LinuxPathTracer::Deliver(quint64 generation, const PathRound& round) {
    if (generation == generation_ && running_)
        emit RoundFinished(round);
}

void LinuxPathTracer::DeliverFailure(quint64 generation, const QString& host,
                                     const QString& reason) {
    if (generation == generation_ && running_)
        emit RoundFailed(host, reason);
}

std::unique_ptr<PathTracer> MakeSystemPathTracer() {
    return std::make_unique<LinuxPathTracer>();
}

// The tracer's and its interface's meta-objects are compiled here rather than with the other
// path headers', so that a program linking only the tracer pulls in nothing else of the room.
#include "moc_LinuxPathTracer.cpp"
#include "moc_PathTracer.cpp"
