// The echo and the name lookup against the real stack, inside a private network namespace
// in which only loopback is up: replies over the datagram socket and the raw fallback, the
// time-out, send errors, ICMP errors about our request, forged answers and a second user who
// takes the identifier, and the lookup of local names.
#include "FakeNameLookup.h"
#include "IcmpIdentifierThief.h"
#include "NetNamespace.h"
#include "RunInChild.h"
#include "probe/GenericWinsockModule.h"
#include "probe/IcmpPacket.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

Q_DECLARE_METATYPE(EchoSocketKind)

namespace {
constexpr quint32 kLoopback = 0x7F000001;
const QByteArray kPayload(64, 'K');

void AllowDatagramSockets(bool allowed) {
    QVERIFY(TestNet::WriteSysctl("net/ipv4/ping_group_range", allowed ? "0 2147483647" : "1 0"));
}

void AnswerEchoes(bool answer) {
    QVERIFY(TestNet::WriteSysctl("net/ipv4/icmp_echo_ignore_all", answer ? "0" : "1"));
}

// Runs one echo in a forked child that has dropped root (uid/gid 65534, no capabilities); the
// child's result comes back through a pipe. A negative status when there was none.
EchoResult EchoAsNobody(quint32 destination) {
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

void SetChecksum(Packet& icmp) {
    icmp[2] = icmp[3] = 0;
    const quint16 checksum = InternetChecksum(icmp);
    icmp[2] = quint8(checksum >> 8);
    icmp[3] = quint8(checksum);
}

// What a responder sends back for one echo request (given with its IP header).
using Answer = std::function<Packet(const Packet& requestOnWire, std::size_t ipBytes)>;

// The ICMP error quoting the request's IP header and echo header, as a router would send it.
Answer ErrorAbout(quint8 type, quint8 code) {
    return [=](const Packet& request, std::size_t ipBytes) {
        Packet error(8, 0);
        error[0] = type;
        error[1] = code;
        error.insert(error.end(), request.begin(), request.begin() + qsizetype(ipBytes + 8));
        SetChecksum(error);
        return error;
    };
}

// The ICMP error quoting the whole request, as Linux routers do (RFC 1812 allows up to 576
// bytes): the token in the request's data is there.
Answer ErrorQuotingAll(quint8 type, quint8 code) {
    return [=](const Packet& request, std::size_t) {
        Packet error(8, 0);
        error[0] = type;
        error[1] = code;
        error.insert(error.end(), request.begin(), request.end());
        SetChecksum(error);
        return error;
    };
}

// The answer made about the request with other data than it carried (the first byte of the
// data, where our token begins, changed): what someone who knows our identifier and
// sequence, but not the token, can make.
Answer AboutOtherData(Answer answer) {
    return [=](const Packet& request, std::size_t ipBytes) {
        Packet other = request;
        other[ipBytes + 8] ^= 0x01;
        return answer(other, ipBytes);
    };
}

// Nothing: a pause of the responder's 20 ms.
Answer Silence() {
    return [](const Packet&, std::size_t) { return Packet(); };
}

// An echo reply as the host would send it, optionally with another sequence number.
Answer ReplyTo(int sequenceOffset = 0) {
    return [=](const Packet& request, std::size_t ipBytes) {
        Packet reply(request.begin() + qsizetype(ipBytes), request.end());
        reply[0] = kIcmpEchoReply;
        const quint16 sequence = quint16(((reply[6] << 8) | reply[7]) + sequenceOffset);
        reply[6] = quint8(sequence >> 8);
        reply[7] = quint8(sequence);
        SetChecksum(reply);
        return reply;
    };
}

// Watches loopback with a raw socket and answers every echo request with the given packets,
// 20 ms apart, in place of the kernel (which is told to ignore echoes meanwhile). With a
// source address, the answers come from that address (another host on the path).
class Responder {
public:
    explicit Responder(std::vector<Answer> answers, quint32 source = 0)
        : answers_(std::move(answers)) {
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        // A bound raw socket only sees packets to its own address: a second one sends.
        sendFd_ = source != 0 ? ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP) : fd_;
        if (source != 0 && sendFd_ >= 0) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(source);
            if (::bind(sendFd_, reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) {
                ::close(sendFd_);
                sendFd_ = -1;
            }
        }
        if (fd_ >= 0 && sendFd_ >= 0)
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
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl(kLoopback);
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            Packet request(2048);
            const ssize_t got = ::recv(fd_, request.data(), request.size(), 0);
            if (got < 28)
                continue;
            request.resize(std::size_t(got));
            const std::size_t ipBytes = std::size_t(request[0] & 0x0F) * 4;
            if (request.size() < ipBytes + 8 || request[ipBytes] != kIcmpEchoRequest)
                continue;
            for (std::size_t i = 0; i < answers_.size(); ++i) {
                if (i > 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                const Packet answer = answers_[i](request, ipBytes);
                if (answer.empty())
                    continue;
                (void)::sendto(sendFd_, answer.data(), answer.size(), 0,
                               reinterpret_cast<const sockaddr*>(&target), sizeof target);
            }
        }
    }

    std::vector<Answer> answers_;
    int fd_ = -1;
    int sendFd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
} // namespace

class TestLinuxIcmpEcho : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void ReplyFromLoopback_data();
    void ReplyFromLoopback();
    void RoundTripFromKernelStamps_data();
    void RoundTripFromKernelStamps();
    void DatagramSocketWithoutPrivilege();
    void NoSocketAtAll();
    void TimeOut_data();
    void TimeOut();
    void SendErrors_data();
    void SendErrors();
    void IcmpErrorAboutOurRequest_data();
    void IcmpErrorAboutOurRequest();
    void SourceQuenchThenReply_data();
    void SourceQuenchThenReply();
    void ForeignPacketsAreNoReply_data();
    void ForeignPacketsAreNoReply();
    void ReplyRule_data();
    void ReplyRule();
    void TokenMustComeBack_data();
    void TokenMustComeBack();
    void SecondUserTakesTheIdentifier();
    void ResolveLocalNames_data();
    void ResolveLocalNames();
    void ResolveEmptyName();
};

void TestLinuxIcmpEcho::initTestCase() {
    ENTER_PRIVATE_NETNS_OR_SKIP();
}

void TestLinuxIcmpEcho::init() {
    AllowDatagramSockets(true);
    AnswerEchoes(true);
}

void TestLinuxIcmpEcho::ReplyFromLoopback_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<EchoSocketKind>("kind");
    QTest::newRow("datagram socket") << true << EchoSocketKind::Datagram;
    QTest::newRow("raw fallback") << false << EchoSocketKind::Raw;
}

// A real reply through the whole probe: status 0 in the record, loopback answers within 1 ms.
void TestLinuxIcmpEcho::ReplyFromLoopback() {
    QFETCH(bool, datagramAllowed);
    QFETCH(EchoSocketKind, kind);
    AllowDatagramSockets(datagramAllowed);
    LinuxIcmpEcho echo;
    const EchoResult direct = echo.Echo(kLoopback, kPayload, 500);
    QCOMPARE(direct.status, 0);
    QCOMPARE(direct.socketKind, kind);

    GetAddrInfoLookup lookup;
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    QCOMPARE(probe.SendEcho(QStringLiteral("127.0.0.1"), QString::fromLatin1(kPayload), reply), 0);
    QCOMPARE(reply.Status, 0u);
    QVERIFY2(reply.RoundTripTime <= 1, qPrintable(QString::number(reply.RoundTripTime)));
    // Other loopback addresses answer as well.
    QCOMPARE(echo.Echo(0x7F0A0B0C, kPayload, 500).status, 0);
}

void TestLinuxIcmpEcho::RoundTripFromKernelStamps_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<bool>("delayed");
    QTest::addColumn<qint64>("leastUs");
    QTest::addColumn<qint64>("mostUs");
    for (const bool datagram : {true, false}) {
        const char* kind = datagram ? "datagram" : "raw";
        QTest::addRow("kernel answers at once, %s", kind) << datagram << false << 0ll << 999ll;
        // A responder answers 20 ms late (after a reply to another sequence number).
        QTest::addRow("reply 20 ms late, %s", kind) << datagram << true << 20000ll << 100000ll;
    }
}

// The round trip comes from the kernel's send and receipt stamps, never more than our own
// clock saw around sendto and the reading of the reply, and a late reply counts as late.
void TestLinuxIcmpEcho::RoundTripFromKernelStamps() {
    QFETCH(bool, datagramAllowed);
    QFETCH(bool, delayed);
    QFETCH(qint64, leastUs);
    QFETCH(qint64, mostUs);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(!delayed);
    std::unique_ptr<Responder> responder;
    if (delayed) {
        responder = std::make_unique<Responder>(std::vector<Answer>{ReplyTo(-1), ReplyTo()});
        QVERIFY(responder->Ready());
    }
    LinuxIcmpEcho echo;
    // The kernel switches its receipt stamps on lazily (from a work queue, after the first socket
    // asks for them), so the first echoes of a fresh process may come without one and fall back
    // to our clock. Once one echo has its stamps, every echo has them.
    QTRY_VERIFY_WITH_TIMEOUT(echo.Echo(kLoopback, kPayload, 500).fromKernelStamps, 5000);
    for (int i = 0; i < 5; ++i) {
        const EchoResult result = echo.Echo(kLoopback, kPayload, 500);
        QCOMPARE(result.status, 0);
        QVERIFY(result.fromKernelStamps);
        QVERIFY2(result.roundTripUs >= leastUs && result.roundTripUs <= mostUs,
                 qPrintable(QString::number(result.roundTripUs)));
        QVERIFY2(
            result.roundTripUs <= result.clockRoundTripUs,
            qPrintable(
                QStringLiteral("%1 > %2").arg(result.roundTripUs).arg(result.clockRoundTripUs)));
    }
}

// The unprivileged path really works without root once the group range allows it.
void TestLinuxIcmpEcho::DatagramSocketWithoutPrivilege() {
    const EchoResult result = EchoAsNobody(kLoopback);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.socketKind, EchoSocketKind::Datagram);
}

// Neither an allowed datagram socket nor the right to a raw one: 11050, never 0.
void TestLinuxIcmpEcho::NoSocketAtAll() {
    AllowDatagramSockets(false);
    const EchoResult result = EchoAsNobody(kLoopback);
    QCOMPARE(result.status, 11050);
    QCOMPARE(result.socketKind, EchoSocketKind::None);
}

void TestLinuxIcmpEcho::TimeOut_data() {
    ReplyFromLoopback_data();
}

// Nobody answers: 11010, and only once the whole 500 ms have passed.
void TestLinuxIcmpEcho::TimeOut() {
    QFETCH(bool, datagramAllowed);
    QFETCH(EchoSocketKind, kind);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    LinuxIcmpEcho echo;
    QElapsedTimer elapsed;
    elapsed.start();
    const EchoResult result = echo.Echo(kLoopback, kPayload, 500);
    const qint64 elapsedMs = elapsed.elapsed();
    QCOMPARE(result.status, 11010);
    QCOMPARE(result.socketKind, kind);
    QVERIFY2(elapsedMs >= 500, qPrintable(QString::number(elapsedMs)));
}

void TestLinuxIcmpEcho::SendErrors_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<quint32>("destination");
    QTest::addColumn<qint32>("status");
    // Loopback's broadcast address: refused, since the echo never asks for broadcasts.
    QTest::newRow("broadcast, datagram") << true << 0x7FFFFFFFu << 11018;
    QTest::newRow("broadcast, raw") << false << 0x7FFFFFFFu << 11018;
    // A route of type "unreachable" inside 127/8 makes sendto fail with EHOSTUNREACH.
    QTest::newRow("unreachable route, datagram") << true << 0x7F090909u << 11003;
    QTest::newRow("unreachable route, raw") << false << 0x7F090909u << 11003;
}

void TestLinuxIcmpEcho::SendErrors() {
    QFETCH(bool, datagramAllowed);
    QFETCH(quint32, destination);
    QFETCH(qint32, status);
    if (destination == 0x7F090909u) {
        QProcess ip;
        ip.start(QStringLiteral("ip"),
                 {"route", "replace", "unreachable", "127.9.9.0/24", "table", "local"});
        if (!ip.waitForFinished() || ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
            QSKIP("cannot add an unreachable route with ip(8)");
    }
    AllowDatagramSockets(datagramAllowed);
    QCOMPARE(LinuxIcmpEcho().Echo(destination, kPayload, 500).status, status);
}

void TestLinuxIcmpEcho::IcmpErrorAboutOurRequest_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint32>("status");
    const struct {
        const char* name;
        int type, code;
        qint32 status;
    } errors[] = {
        {"net unreachable", 3, 0, 11002},    {"host unreachable", 3, 1, 11003},
        {"port unreachable", 3, 3, 11005},   {"ttl exceeded", 11, 0, 11013},
        {"reassembly", 11, 1, 11014},        {"parameter problem", 12, 0, 11015},
        {"source quench only", 4, 0, 11016},
    };
    for (const auto& e : errors) {
        // Linux drops a reassembly time-out in its ICMP input: only a raw socket sees it.
        if (e.status != 11014)
            QTest::addRow("%s, datagram", e.name) << true << e.type << e.code << e.status;
        QTest::addRow("%s, raw", e.name) << false << e.type << e.code << e.status;
    }
}

// A real ICMP error about the request arrives before the time-out: its status, at once.
void TestLinuxIcmpEcho::IcmpErrorAboutOurRequest() {
    QFETCH(bool, datagramAllowed);
    QFETCH(int, type);
    QFETCH(int, code);
    QFETCH(qint32, status);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    Responder responder({ErrorAbout(quint8(type), quint8(code))});
    QVERIFY(responder.Ready());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback, kPayload, 500).status, status);
    // A source quench alone does not end the wait.
    if (status == 11016)
        QVERIFY2(elapsed.elapsed() >= 500, qPrintable(QString::number(elapsed.elapsed())));
}

void TestLinuxIcmpEcho::SourceQuenchThenReply_data() {
    ReplyFromLoopback_data();
}

// A source quench counts only when nothing better comes: a later reply wins.
void TestLinuxIcmpEcho::SourceQuenchThenReply() {
    QFETCH(bool, datagramAllowed);
    QFETCH(EchoSocketKind, kind);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    Responder responder({ErrorAbout(kIcmpSourceQuench, 0), ReplyTo()});
    QVERIFY(responder.Ready());
    const EchoResult result = LinuxIcmpEcho().Echo(kLoopback, kPayload, 500);
    QCOMPARE(result.status, 0);
    QCOMPARE(result.socketKind, kind);
}

void TestLinuxIcmpEcho::ForeignPacketsAreNoReply_data() {
    ReplyFromLoopback_data();
}

// A reply to an earlier echo and an error about another request are not ours: the echo
// keeps waiting and still ends with the time-out, not before 500 ms.
void TestLinuxIcmpEcho::ForeignPacketsAreNoReply() {
    QFETCH(bool, datagramAllowed);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    const Answer errorAboutEarlierEcho = [](const Packet& request, std::size_t ipBytes) {
        Packet earlier = request;
        earlier[ipBytes + 7] ^= 0x01; // another sequence number
        return ErrorAbout(kIcmpDestUnreachable, 1)(earlier, ipBytes);
    };
    Responder responder({ReplyTo(-1), errorAboutEarlierEcho, ReplyTo(+1)});
    QVERIFY(responder.Ready());
    QElapsedTimer elapsed;
    elapsed.start();
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback, kPayload, 500).status, 11010);
    QVERIFY2(elapsed.elapsed() >= 500, qPrintable(QString::number(elapsed.elapsed())));
}

void TestLinuxIcmpEcho::ReplyRule_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("forged"); // the host keeps silent; 127.0.0.2 answers in its place
    QTest::addColumn<QString>("address");
    QTest::addColumn<qint32>("status");
    for (const bool datagram : {true, false}) {
        const char* kind = datagram ? "datagram" : "raw";
        QTest::addRow("loopback answers, %s", kind)
            << datagram << "127.0.0.1" << false << "127.0.0.1" << 0;
        // "0" is 0.0.0.0, which the kernel sends to its own 127.0.0.1: that one answers.
        QTest::addRow("host 0, %s", kind) << datagram << "0" << false << "0.0.0.0" << 0;
        QTest::addRow("forged reply from another address, %s", kind)
            << datagram << "127.0.0.1" << true << "127.0.0.1" << 11010;
        QTest::addRow("host 0, forged reply, %s", kind)
            << datagram << "0" << true << "0.0.0.0" << 11010;
    }
}

// One rule for both socket kinds: a reply counts with our identifier and sequence and only
// from the address the request went to; another address with the right fields is refused.
void TestLinuxIcmpEcho::ReplyRule() {
    QFETCH(bool, datagramAllowed);
    QFETCH(QString, host);
    QFETCH(bool, forged);
    QFETCH(QString, address);
    QFETCH(qint32, status);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(!forged);
    std::unique_ptr<Responder> forger;
    if (forged) {
        forger = std::make_unique<Responder>(std::vector<Answer>{ReplyTo()}, 0x7F000002u);
        QVERIFY(forger->Ready());
    }
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), address);
    EchoReply reply;
    QCOMPARE(probe.SendEcho(address, QString::fromLatin1(kPayload), reply), status);
}

void TestLinuxIcmpEcho::TokenMustComeBack_data() {
    QTest::addColumn<bool>("datagramAllowed");
    QTest::addColumn<int>("answer");
    QTest::addColumn<qint32>("status");
    const struct {
        const char* name;
        qint32 status;
    } answers[] = {
        {"reply echoing our data", 0},
        {"reply with our fields, other data", 11010},
        {"time exceeded quoting the whole request", 11013},
        {"time exceeded quoting our fields, other data", 11010},
    };
    for (const bool datagram : {true, false}) {
        for (int i = 0; i < 4; ++i) {
            QTest::addRow("%s, %s", answers[i].name, datagram ? "datagram" : "raw")
                << datagram << i << answers[i].status;
        }
    }
}

// An answer counts only when it carries the token our request led its data with: a reply
// echoes it, a router's error that quotes the request whole quotes it. Identifier, sequence
// and source alone no longer make an answer ours.
void TestLinuxIcmpEcho::TokenMustComeBack() {
    QFETCH(bool, datagramAllowed);
    QFETCH(int, answer);
    QFETCH(qint32, status);
    AllowDatagramSockets(datagramAllowed);
    AnswerEchoes(false);
    const Answer answers[] = {ReplyTo(), AboutOtherData(ReplyTo()),
                              ErrorQuotingAll(kIcmpTimeExceeded, 0),
                              AboutOtherData(ErrorQuotingAll(kIcmpTimeExceeded, 0))};
    Responder responder({answers[answer]});
    QVERIFY(responder.Ready());
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback, kPayload, 500).status, status);
}

// Another local user (nobody, no privileges) binds our socket's identifier while the host's
// reply is on its way, and the kernel hands that reply to the newer socket. The echo notices
// the second owner, sends again from a fresh identifier within its 500 ms and gets the host's
// reply to that request.
void TestLinuxIcmpEcho::SecondUserTakesTheIdentifier() {
    AnswerEchoes(false);
    // The host answers each request 100 ms late: time enough to take the identifier.
    Responder host({Silence(), Silence(), Silence(), Silence(), Silence(), ReplyTo()});
    QVERIFY(host.Ready());
    IcmpIdentifierThief thief(false, 700);
    QVERIFY(thief.Watching());
    const EchoResult result = LinuxIcmpEcho().Echo(kLoopback, kPayload, 500);
    const IcmpIdentifierThief::Report report = thief.Finish();
    QVERIFY2(report.identifier >= 0, "the second user found no identifier to take");
    QCOMPARE(result.status, 0);
    QCOMPARE(result.socketKind, EchoSocketKind::Datagram);
    QVERIFY(result.identifierReopens >= 1);
    QVERIFY2(result.roundTripUs >= 100000, qPrintable(QString::number(result.roundTripUs)));
}

void TestLinuxIcmpEcho::ResolveLocalNames_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("address");
    QTest::newRow("localhost") << "localhost"
                               << "127.0.0.1";
    QTest::newRow("address text") << "127.0.0.1"
                                  << "127.0.0.1";
    QTest::newRow("other loopback address") << "127.1.2.3"
                                            << "127.1.2.3";
    QTest::newRow("name not in the hosts file") << "nicht-vorhanden.invalid"
                                                << "";
}

void TestLinuxIcmpEcho::ResolveLocalNames() {
    QFETCH(QString, host);
    QFETCH(QString, address);
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), address);
}

// The empty name goes to getaddrinfo like any other (the probe makes no test of its own);
// glibc answers it with "name not known", so it ends as a failed lookup, not a crash or a
// stray address.
void TestLinuxIcmpEcho::ResolveEmptyName() {
    GetAddrInfoLookup lookup;
    QVERIFY(lookup.LookupIpv4(QByteArray()).isEmpty());
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(QString()), QString());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestLinuxIcmpEcho)
#include "test_linux_icmp_echo.moc"
