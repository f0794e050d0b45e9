// The ICMPv6 echo and the IPv6 name rules against the real stack, inside a private network
// namespace in which only loopback is up (::1, plus addresses the test puts on lo): replies
// over the datagram socket and the raw fallback, the time-out, unreachable routes, ICMPv6
// errors from a raw helper mapped onto the status codes, forged replies and answers without our
// token, a second user who takes the identifier, and names from a
// private /etc/hosts (mount namespace) that have only an IPv6 address or both kinds.
#include "IcmpIdentifierThief.h"
#include "NetNamespace.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "probe/GenericWinsockModule.h"
#include "probe/IcmpPacket.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(EchoSocketKind)

namespace {
const QByteArray kPayload(64, 'K');
const IpAddress kLoopback6 = *ParseIpv6Text(u"::1");
// Addresses the test puts on lo (unique local addresses, never routed anywhere).
constexpr char kOwnAddress[] = "fd00:e::5";
constexpr char kNameOnlyAddress[] = "fd00:e::6";
constexpr char kForgerAddress[] = "fd00:e::7";

void AllowDatagramSockets(bool allowed) {
    // One range governs the datagram sockets of both families.
    QVERIFY(TestNet::WriteSysctl("net/ipv4/ping_group_range", allowed ? "0 2147483647" : "1 0"));
}

void AnswerEchoes(bool answer) {
    QVERIFY(TestNet::WriteSysctl("net/ipv6/icmp/echo_ignore_all", answer ? "0" : "1"));
}

bool RunIp(const QStringList& arguments) {
    QProcess ip;
    ip.start(QStringLiteral("ip"), arguments);
    return ip.waitForFinished() && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

EchoResult EchoAsNobody(const IpAddress& destination) {
    QByteArray report;
    const int code = RunAsNobody(
        [&](QByteArray& out) {
            const EchoResult result = LinuxIcmpEcho().Echo(destination, kPayload, 500);
            out = QByteArray(reinterpret_cast<const char*>(&result), sizeof result);
            return 0;
        },
        &report);
    EchoResult result{-100 - code, 0, EchoSocketKind::None};
    if (code == 0 && report.size() == sizeof result)
        std::memcpy(&result, report.constData(), sizeof result);
    return result;
}

using Packet = std::vector<quint8>;

// What a responder sends back for one echo request (ICMPv6, no IPv6 header) from source.
using Answer = std::function<Packet(const Packet& request, const in6_addr& source)>;

// The ICMPv6 error a router sends about the request: the request's IPv6 header (rebuilt, as
// a raw socket does not deliver it) and as much of the request as fits. The kernel fills in
// the checksum of what a raw ICMPv6 socket sends.
Answer ErrorAbout(quint8 type, quint8 code) {
    return [=](const Packet& request, const in6_addr& source) {
        Packet error{type, code, 0, 0, 0, 0, 0, 0};
        if (type == kIcmpv6PacketTooBig) // the MTU field: IPv6's minimum
            error[6] = 0x05;
        Packet header(40, 0);
        header[0] = 0x60;
        header[4] = quint8(request.size() >> 8);
        header[5] = quint8(request.size());
        header[6] = 58; // ICMPv6
        header[7] = 64;
        std::memcpy(&header[8], source.s6_addr, 16);
        std::memcpy(&header[24], kLoopback6.ipv6.data(), 16);
        error.insert(error.end(), header.begin(), header.end());
        error.insert(error.end(), request.begin(), request.end());
        return error;
    };
}

Answer ReplyTo(int sequenceOffset = 0) {
    return [=](const Packet& request, const in6_addr&) {
        Packet reply = request;
        reply[0] = kIcmpv6EchoReply;
        reply[2] = reply[3] = 0;
        const quint16 sequence = quint16(((reply[6] << 8) | reply[7]) + sequenceOffset);
        reply[6] = quint8(sequence >> 8);
        reply[7] = quint8(sequence);
        return reply;
    };
}

// The answer made about the request with other data than it carried (the first byte of the
// data, where our token begins, changed).
Answer AboutOtherData(Answer answer) {
    return [=](const Packet& request, const in6_addr& source) {
        Packet other = request;
        other[8] ^= 0x01;
        return answer(other, source);
    };
}

// Nothing: a pause of the responder's 20 ms.
Answer Silence() {
    return [](const Packet&, const in6_addr&) { return Packet(); };
}

// Watches loopback with a raw ICMPv6 socket and answers every echo request to ::1 with the
// given packets, 20 ms apart, in place of the kernel (told to ignore echoes meanwhile); from
// the given source address when there is one.
class Responder {
public:
    explicit Responder(std::vector<Answer> answers, const char* source = nullptr)
        : answers_(std::move(answers)) {
        fd_ = ::socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6);
        sendFd_ = source ? ::socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMPV6) : fd_;
        if (fd_ >= 0) {
            icmp6_filter filter{};
            ICMP6_FILTER_SETBLOCKALL(&filter);
            ICMP6_FILTER_SETPASS(kIcmpv6EchoRequest, &filter);
            (void)::setsockopt(fd_, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        }
        if (source && sendFd_ >= 0) {
            sockaddr_in6 from{};
            from.sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, source, &from.sin6_addr);
            if (::bind(sendFd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
                ::close(sendFd_);
                sendFd_ = -1;
            }
        }
        if (Ready())
            thread_ = std::thread([this] { Run(); });
    }
    ~Responder() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (sendFd_ >= 0 && sendFd_ != fd_)
            ::close(sendFd_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Ready() const { return fd_ >= 0 && sendFd_ >= 0; }

private:
    void Run() {
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            Packet request(2048);
            sockaddr_in6 from{};
            socklen_t fromLength = sizeof from;
            const ssize_t got = ::recvfrom(fd_, request.data(), request.size(), 0,
                                           reinterpret_cast<sockaddr*>(&from), &fromLength);
            if (got < 8)
                continue;
            request.resize(std::size_t(got));
            if (request[0] != kIcmpv6EchoRequest)
                continue;
            for (std::size_t i = 0; i < answers_.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const Packet answer = answers_[i](request, from.sin6_addr);
                if (answer.empty())
                    continue;
                sockaddr_in6 to = from;
                (void)::sendto(sendFd_, answer.data(), answer.size(), 0,
                               reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
        }
    }

    std::vector<Answer> answers_;
    int fd_ = -1;
    int sendFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void AddSocketKinds() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<EchoSocketKind>("kind");
    QTest::newRow("datagram socket") << true << EchoSocketKind::Datagram;
    QTest::newRow("raw fallback") << false << EchoSocketKind::Raw;
}
} // namespace

class TestLinuxIcmpv6Echo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void ReplyThroughTheProbe_data();
    void ReplyThroughTheProbe();
    void DatagramSocketWithoutPrivilege();
    void NoSocketAtAll();
    void TimeOut_data();
    void TimeOut();
    void UnreachableRoute_data();
    void UnreachableRoute();
    void IcmpErrorAboutOurRequest_data();
    void IcmpErrorAboutOurRequest();
    void ForeignPacketsAreNoReply_data();
    void ForeignPacketsAreNoReply();
    void TokenMustComeBack_data();
    void TokenMustComeBack();
    void SecondUserTakesTheIdentifier();
    void Names_data();
    void Names();
    void Ipv6OnlyNameIsMeasured();

private:
    TempFolder folder_;
};

void TestLinuxIcmpv6Echo::initTestCase() {
    ENTER_PRIVATE_NETNS_OR_SKIP();
    if (!TestNet::WriteSysctl("net/ipv6/icmp/echo_ignore_all", "0"))
        QSKIP("this kernel has no IPv6");
    for (const char* address : {kOwnAddress, kNameOnlyAddress, kForgerAddress}) {
        QVERIFY2(RunIp({"-6", "addr", "add", QString::fromLatin1(address) + "/128", "dev", "lo",
                        "nodad"}),
                 address);
    }
    // Names only the test knows: a private /etc/hosts in a mount namespace of this process.
    QVERIFY(folder_.dir.isValid());
    const QString hosts = folder_.File(QStringLiteral("hosts"));
    QFile file(hosts);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("127.0.0.1 localhost\n"
               "::1 localhost ip6-localhost\n"
               "fd00:e::6 nur6.test\n"
               "127.0.0.9 beide.test\n"
               "fd00:e::9 beide.test\n");
    file.close();
    QVERIFY2(::unshare(CLONE_NEWNS) == 0, std::strerror(errno));
    QVERIFY(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0);
    QVERIFY2(
        ::mount(QFile::encodeName(hosts).constData(), "/etc/hosts", nullptr, MS_BIND, nullptr) == 0,
        std::strerror(errno));
}

void TestLinuxIcmpv6Echo::init() {
    AllowDatagramSockets(true);
    AnswerEchoes(true);
}

void TestLinuxIcmpv6Echo::ReplyThroughTheProbe_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    for (const bool datagram : {true, false}) {
        const char* kind = datagram ? "datagram" : "raw";
        QTest::addRow("::1, %s", kind) << datagram << "::1"
                                       << "::1";
        QTest::addRow("[::1], %s", kind) << datagram << "[::1]"
                                         << "::1";
        QTest::addRow("long form, %s", kind) << datagram << "0:0:0:0:0:0:0:1"
                                             << "::1";
        QTest::addRow("own address on lo, %s", kind) << datagram << "FD00:E:0::5"
                                                     << "fd00:e::5";
        QTest::addRow(":: goes to the host itself, %s", kind) << datagram << "::"
                                                              << "::";
    }
}

// A real reply through the whole probe: the address in its usual text, status 0, and
// loopback answers within 1 ms by the kernel's stamps.
void TestLinuxIcmpv6Echo::ReplyThroughTheProbe() {
    QFETCH(bool, datagramAllowed);
    QFETCH(QString, host);
    QFETCH(QString, address);
    AllowDatagramSockets(datagramAllowed);
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), address);
    EchoReply reply;
    QCOMPARE(probe.SendEcho(address, QString::fromLatin1(kPayload), reply), 0);
    QCOMPARE(reply.Status, 0u);
    QVERIFY2(reply.RoundTripTime <= 1, qPrintable(QString::number(reply.RoundTripTime)));
    // The kernel switches its receipt stamps on lazily (from a work queue), so the first echoes
    // of a fresh process may fall back to our clock; once one has its stamps, all have.
    QTRY_VERIFY_WITH_TIMEOUT(echo.Echo(*ParseIpv6Text(address), kPayload, 500).fromKernelStamps,
                             5000);
    const EchoResult direct = echo.Echo(*ParseIpv6Text(address), kPayload, 500);
    QCOMPARE(direct.status, 0);
    QCOMPARE(direct.socketKind, datagramAllowed ? EchoSocketKind::Datagram : EchoSocketKind::Raw);
    // The round trip comes from the kernel's stamps, within what our own clock saw.
    QVERIFY(direct.fromKernelStamps);
    QVERIFY(direct.roundTripUs <= direct.clockRoundTripUs);
    QVERIFY2(direct.roundTripUs < 1000, qPrintable(QString::number(direct.roundTripUs)));
}

void TestLinuxIcmpv6Echo::DatagramSocketWithoutPrivilege() {
    const EchoResult result = EchoAsNobody(kLoopback6);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.socketKind, EchoSocketKind::Datagram);
}

void TestLinuxIcmpv6Echo::NoSocketAtAll() {
    AllowDatagramSockets(false);
    const EchoResult result = EchoAsNobody(kLoopback6);
    QCOMPARE(result.status, 11050);
    QCOMPARE(result.socketKind, EchoSocketKind::None);
}

void TestLinuxIcmpv6Echo::TimeOut_data() {
    AddSocketKinds();
}

// Echoes ignored over IPv6: 11010, and only once the whole 500 ms have passed.
void TestLinuxIcmpv6Echo::TimeOut() {
    QFETCH(bool, datagramAllowed);
    QFETCH(EchoSocketKind, kind);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    QElapsedTimer elapsed;
    elapsed.start();
    const EchoResult result = LinuxIcmpEcho().Echo(kLoopback6, kPayload, 500);
    const qint64 elapsedMs = elapsed.elapsed();
    QCOMPARE(result.status, 11010);
    QCOMPARE(result.socketKind, kind);
    QVERIFY2(elapsedMs >= 500, qPrintable(QString::number(elapsedMs)));
}

void TestLinuxIcmpv6Echo::UnreachableRoute_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint32>("status");
    for (const bool datagram : {true, false}) {
        const char* kind = datagram ? "datagram" : "raw";
        // No route at all: the kernel refuses with ENETUNREACH.
        QTest::addRow("no route, %s", kind) << datagram << "2001:db8:beef::1" << 11002;
        // A route of type "unreachable": IPv6 gives EHOSTUNREACH, as IPv4's does.
        QTest::addRow("unreachable route, %s", kind) << datagram << "2001:db8:dead::1" << 11003;
    }
}

// The kernel refuses the request itself: the send error's status, at once.
void TestLinuxIcmpv6Echo::UnreachableRoute() {
    QFETCH(bool, datagramAllowed);
    QFETCH(QString, address);
    QFETCH(qint32, status);
    if (!RunIp({"-6", "route", "replace", "unreachable", "2001:db8:dead::/48"}))
        QFAIL("cannot add an unreachable route with ip(8)");
    AllowDatagramSockets(datagramAllowed);
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(LinuxIcmpEcho().Echo(*ParseIpv6Text(address), kPayload, 500).status, status);
    QVERIFY2(elapsed.elapsed() < 400, qPrintable(QString::number(elapsed.elapsed())));
}

void TestLinuxIcmpv6Echo::IcmpErrorAboutOurRequest_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint32>("status");
    const struct {
        const char* name;
        int type, code;
        qint32 status;
    } errors[] = {
        {"no route", 1, 0, 11002},           {"administratively prohibited", 1, 1, 11003},
        {"beyond scope", 1, 2, 11002},       {"address unreachable", 1, 3, 11003},
        {"port unreachable", 1, 4, 11005},   {"source address failed policy", 1, 5, 11003},
        {"reject route", 1, 6, 11003},       {"packet too big", 2, 0, 11009},
        {"hop limit exceeded", 3, 0, 11013}, {"reassembly time exceeded", 3, 1, 11014},
        {"parameter problem", 4, 0, 11015},
    };
    for (const auto& e : errors) {
        QTest::addRow("%s, datagram", e.name) << true << e.type << e.code << e.status;
        QTest::addRow("%s, raw", e.name) << false << e.type << e.code << e.status;
    }
}

// A real ICMPv6 error about the request arrives before the time-out: its status, at once.
void TestLinuxIcmpv6Echo::IcmpErrorAboutOurRequest() {
    QFETCH(bool, datagramAllowed);
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(qint32, status);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    Responder responder({ErrorAbout(quint8(type), quint8(code))}, kForgerAddress);
    QVERIFY(responder.Ready());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback6, kPayload, 500).status, status);
    QVERIFY2(elapsed.elapsed() < 400, qPrintable(QString::number(elapsed.elapsed())));
}

void TestLinuxIcmpv6Echo::ForeignPacketsAreNoReply_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<bool>("forged");
    for (const bool datagram : {true, false}) {
        const char* kind = datagram ? "datagram" : "raw";
        QTest::addRow("forged reply from another address, %s", kind) << datagram << true;
        QTest::addRow("replies to other sequences, %s", kind) << datagram << false;
    }
}

// A reply with our identifier and sequence from another address, and replies from the
// host to other echoes, are not ours: the echo waits out the time-out.
void TestLinuxIcmpv6Echo::ForeignPacketsAreNoReply() {
    QFETCH(bool, datagramAllowed);
    QFETCH(bool, forged);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    std::unique_ptr<Responder> responder =
        forged ? std::make_unique<Responder>(std::vector<Answer>{ReplyTo()}, kForgerAddress)
               : std::make_unique<Responder>(std::vector<Answer>{ReplyTo(-1), ReplyTo(+1)});
    QVERIFY(responder->Ready());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback6, kPayload, 500).status, 11010);
    QVERIFY2(elapsed.elapsed() >= 500, qPrintable(QString::number(elapsed.elapsed())));
}

void TestLinuxIcmpv6Echo::TokenMustComeBack_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint32>("status");
    const struct {
        const char* name;
        qint32 status;
    } answers[] = {
        {"reply echoing our data", 0},
        {"reply with our fields, other data", 11010},
        {"hop limit exceeded quoting the request", 11013},
        {"hop limit exceeded quoting our fields, other data", 11010},
    };
    for (const bool datagram : {true, false}) {
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("%s, %s", answers[i].name, datagram ? "datagram" : "raw")
                << datagram << i << answers[i].status;
        }
    }
}

// An answer counts only when it carries the token our request led its data with.
void TestLinuxIcmpv6Echo::TokenMustComeBack() {
    QFETCH(bool, datagramAllowed);
    QFETCH(int, answer);
    QFETCH(qint32, status);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    const Answer answers[] = {ReplyTo(), AboutOtherData(ReplyTo()),
                              ErrorAbout(kIcmpv6TimeExceeded, 0),
                              AboutOtherData(ErrorAbout(kIcmpv6TimeExceeded, 0))};
    Responder responder({answers[answer]});
    QVERIFY(responder.Ready());
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback6, kPayload, 500).status, status);
}

// Another local user (nobody) binds our socket's identifier while the host's reply is on its
// way: the echo notices and sends again from a fresh identifier within its 500 ms.
void TestLinuxIcmpv6Echo::SecondUserTakesTheIdentifier() {
    AllowDatagramSockets(true);
    AnswerEchoes(false);
    // The host answers each request 100 ms late: time enough to take the identifier.
    Responder host({Silence(), Silence(), Silence(), Silence(), Silence(), ReplyTo()});
    QVERIFY(host.Ready());
    IcmpIdentifierThief thief(true, 700);
    QVERIFY(thief.Watching());
    const EchoResult result = LinuxIcmpEcho().Echo(kLoopback6, kPayload, 500);
    const IcmpIdentifierThief::Report report = thief.Finish();
    QVERIFY2(report.identifier >= 0, "the second user found no identifier to take");
    QCOMPARE(result.status, 0);
    QCOMPARE(result.socketKind, EchoSocketKind::Datagram);
    QVERIFY(result.identifierReopens >= 1);
    QVERIFY2(result.roundTripUs >= 100000, qPrintable(QString::number(result.roundTripUs)));
}

void TestLinuxIcmpv6Echo::Names_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::newRow("name with only an IPv6 address") << "nur6.test"
                                                    << "fd00:e::6";
    QTest::newRow("name with both kinds goes IPv4") << "beide.test"
                                                    << "127.0.0.9";
    QTest::newRow("localhost stays IPv4") << "localhost"
                                          << "127.0.0.1";
    QTest::newRow("unknown name") << "nirgends.test"
                                  << "";
    QTest::newRow("zone by name") << "fe80::1%lo"
                                  << "fe80::1%lo";
    QTest::newRow("zone by number") << "FE80::1%1"
                                    << "fe80::1%lo";
    QTest::newRow("zone in brackets") << "[fe80::1%lo]"
                                      << "fe80::1%lo";
    QTest::newRow("interface that does not exist") << "fe80::1%keins0"
                                                   << "";
    QTest::newRow("IPv4-mapped address") << "::ffff:127.0.0.1"
                                         << "::ffff:127.0.0.1";
}

void TestLinuxIcmpv6Echo::Names() {
    QFETCH(QString, host);
    QFETCH(QString, address);
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), address);
}

// The IPv6-only name end to end: looked up, sent to, answered.
void TestLinuxIcmpv6Echo::Ipv6OnlyNameIsMeasured() {
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    const QString address = probe.ResolveHost(QStringLiteral("nur6.test"));
    QCOMPARE(address, QStringLiteral("fd00:e::6"));
    EchoReply reply;
    QCOMPARE(probe.SendEcho(address, QString::fromLatin1(kPayload), reply), 0);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestLinuxIcmpv6Echo)
#include "test_linux_icmpv6_echo.moc"
