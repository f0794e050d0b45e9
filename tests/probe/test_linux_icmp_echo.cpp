// The echo and the name lookup against the real stack, inside a private network namespace
// in which only loopback is up: replies over the datagram socket and the raw fallback, the
// time-out, send errors, ICMP errors about our request, and the lookup of local names.
#include "FakeNameLookup.h"
#include "NetNamespace.h"
#include "probe/GenericWinsockModule.h"
#include "probe/IcmpPacket.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <thread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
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

// Runs one echo in a forked child that has dropped root (uid/gid 65534, no capabilities).
EchoResult EchoAsNobody(quint32 destination) {
    int channel[2];
    if (::pipe(channel) != 0)
        return {-100, 0, EchoSocketKind::None};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        EchoResult result{-101, 0, EchoSocketKind::None};
        if (::setgroups(0, nullptr) == 0 && ::setresgid(65534, 65534, 65534) == 0 &&
            ::setresuid(65534, 65534, 65534) == 0)
            result = LinuxIcmpEcho().Echo(destination, kPayload, 500);
        (void)!::write(channel[1], &result, sizeof result);
        ::_exit(0);
    }
    ::close(channel[1]);
    EchoResult result{-102, 0, EchoSocketKind::None};
    if (child < 0 || ::read(channel[0], &result, sizeof result) != sizeof result)
        result.status = -103;
    ::close(channel[0]);
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    return result;
}

// Watches loopback with a raw socket and answers every echo request with the given ICMP
// error quoting that request, as a router on the way would.
class ErrorResponder {
public:
    ErrorResponder(quint8 type, quint8 code) : type_(type), code_(code) {
        fd_ = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd_ >= 0)
            thread_ = std::thread([this] { Run(); });
    }
    ~ErrorResponder() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Ready() const { return fd_ >= 0; }

private:
    void Run() {
        while (!stop_) {
            pollfd watched{fd_, POLLIN, 0};
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            quint8 packet[2048];
            const ssize_t got = ::recv(fd_, packet, sizeof packet, 0);
            if (got < 28)
                continue;
            const std::size_t ipBytes = std::size_t(packet[0] & 0x0F) * 4;
            if (std::size_t(got) < ipBytes + 8 || packet[ipBytes] != kIcmpEchoRequest)
                continue;
            std::vector<quint8> error(8, 0);
            error[0] = type_;
            error[1] = code_;
            error.insert(error.end(), packet, packet + ipBytes + 8);
            const quint16 checksum = InternetChecksum(error);
            error[2] = quint8(checksum >> 8);
            error[3] = quint8(checksum);
            sockaddr_in target{};
            target.sin_family = AF_INET;
            target.sin_addr.s_addr = htonl(kLoopback);
            (void)::sendto(fd_, error.data(), error.size(), 0,
                           reinterpret_cast<const sockaddr*>(&target), sizeof target);
        }
    }

    quint8 type_;
    quint8 code_;
    int fd_ = -1;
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
    void DatagramSocketWithoutPrivilege();
    void NoSocketAtAll();
    void TimeOut_data();
    void TimeOut();
    void SendErrors_data();
    void SendErrors();
    void IcmpErrorAboutOurRequest_data();
    void IcmpErrorAboutOurRequest();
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
        {"net unreachable", 3, 0, 11002},  {"host unreachable", 3, 1, 11003},
        {"port unreachable", 3, 3, 11005}, {"ttl exceeded", 11, 0, 11013},
        {"reassembly", 11, 1, 11014},      {"parameter problem", 12, 0, 11015},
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
    ErrorResponder responder{quint8(type), quint8(code)};
    QVERIFY(responder.Ready());
    QCOMPARE(LinuxIcmpEcho().Echo(kLoopback, kPayload, 500).status, status);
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

// The empty name is looked up like any other: whatever getaddrinfo answers, as dotted text.
void TestLinuxIcmpEcho::ResolveEmptyName() {
    GetAddrInfoLookup lookup;
    LinuxIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    const QString address = probe.ResolveHost(QString());
    QVERIFY2(address.isEmpty() || ParseDottedQuad(address).has_value(), qPrintable(address));
}

QTEST_APPLESS_MAIN(TestLinuxIcmpEcho)
#include "test_linux_icmp_echo.moc"
