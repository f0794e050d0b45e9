// The probe's address rules and what it hands to the lookup and the echo (both faked here):
// which address texts are sent to, that nothing is sent for the others, the first address
// of a lookup, the reply record.
#include "FakeIcmpEcho.h"
#include "FakeNameLookup.h"
#include "probe/GenericWinsockModule.h"

#include <QtTest>

// Registers IpAddress with Qt's meta-type system, which lets the data functions declare IpAddress
// and QList<IpAddress> columns and lets the test functions read them back with QFETCH.
Q_DECLARE_METATYPE(IpAddress)

namespace {
// Dereferences the parse result without checking it, so every text passed here must be one that
// ParseIpv6Text accepts. All callers pass literal addresses of that kind.
IpAddress V6(const char* text) {
    return *ParseIpv6Text(QString::fromLatin1(text));
}
} // namespace

// Each test slot builds its own FakeNameLookup and FakeIcmpEcho and hands both by reference to a
// new GenericWinsockModule. The recorded calls therefore start empty for every data row, and the
// counts checked at the end belong to that row alone.
class TestProbeAddresses : public QObject {
    Q_OBJECT
private slots:
    void ParseAndFormat_data();
    void ParseAndFormat();
    void Refused_data();
    void Refused();
    void ResolveHost_data();
    void ResolveHost();
    void ResolveIpv6_data();
    void ResolveIpv6();
    void SendToIpv6_data();
    void SendToIpv6();
    void ReplyRecord_data();
    void ReplyRecord();
    void PayloadBytes_data();
    void PayloadBytes();
};

void TestProbeAddresses::ParseAndFormat_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("address");
    QTest::newRow("loopback") << "127.0.0.1" << 0x7F000001u;
    QTest::newRow("all zero") << "0.0.0.0" << 0u;
    QTest::newRow("zero bytes inside") << "10.0.0.1" << 0x0A000001u;
    QTest::newRow("highest bytes") << "192.168.255.254" << 0xC0A8FFFEu;
    QTest::newRow("all ones but one") << "255.255.255.254" << 0xFFFFFFFEu;
    QTest::newRow("one, two and three digits") << "100.20.3.250" << 0x641403FAu;
    QTest::newRow("zeros inside the bytes") << "10.100.200.0" << 0x0A64C800u;
}

// A valid text goes to the echo as its address, and formatting gives the same text back.
void TestProbeAddresses::ParseAndFormat() {
    QFETCH(QString, text);
    QFETCH(quint32, address);
    // Formatting is checked on its own before any probe exists, so a wrong FormatDottedQuad fails
    // here without depending on SendEcho.
    QCOMPARE(FormatDottedQuad(address), text);
    FakeNameLookup lookup;
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    // The fake echo's result is left unset, so the expected 0 comes from the fake's default. The
    // check shows that a valid text is passed on rather than refused.
    QCOMPARE(probe.SendEcho(text, QStringLiteral("ABC"), reply), 0);
    QCOMPARE(echo.calls.size(), 1);
    QVERIFY(echo.calls[0].destination == IpAddress(address));
    // The time-out is the same 500 ms for every address. SendToIpv6 expects this value too.
    QCOMPARE(echo.calls[0].timeoutMs, 500);
}

// Every text here must be refused before any echo is sent. The rows cover surrounding or inner
// whitespace, leading zeros, octets above 255, short and single-number forms, signs, hexadecimal,
// a fullwidth digit, host names and the all-ones address. They also cover IPv6 texts with broken
// brackets, bad zones, too many groups or a port.
void TestProbeAddresses::Refused_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << " ";
    QTest::newRow("leading blank") << " 127.0.0.1";
    QTest::newRow("trailing blank") << "127.0.0.1 ";
    QTest::newRow("trailing line feed") << "127.0.0.1\n";
    QTest::newRow("blank inside") << "127.0. 0.1";
    QTest::newRow("leading zero") << "127.0.0.01";
    QTest::newRow("zero-padded") << "010.000.000.001";
    QTest::newRow("octet 256") << "256.0.0.1";
    QTest::newRow("last octet 999") << "1.2.3.999";
    QTest::newRow("four digits") << "1.2.3.1000";
    QTest::newRow("three parts") << "1.2.3";
    QTest::newRow("short form") << "127.1";
    QTest::newRow("one number") << "2130706433";
    QTest::newRow("five parts") << "1.2.3.4.5";
    QTest::newRow("trailing dot") << "1.2.3.4.";
    QTest::newRow("leading dot") << ".1.2.3";
    QTest::newRow("empty part") << "1..2.3";
    QTest::newRow("hexadecimal") << "0x7f.0.0.1";
    QTest::newRow("sign") << "+1.2.3.4";
    QTest::newRow("negative") << "-1.2.3.4";
    QTest::newRow("fullwidth digit") << QString::fromUtf8("\xEF\xBC\x91.2.3.4");
    QTest::newRow("host name") << "localhost";
    QTest::newRow("all ones") << "255.255.255.255";
    QTest::newRow("IPv6, trailing blank") << "::1 ";
    QTest::newRow("IPv6, leading blank") << " ::1";
    QTest::newRow("IPv6, opening bracket only") << "[::1";
    QTest::newRow("IPv6, closing bracket only") << "::1]";
    QTest::newRow("IPv6, double brackets") << "[[::1]]";
    QTest::newRow("IPv6, empty zone") << "fe80::1%";
    QTest::newRow("IPv6, unknown interface") << "fe80::1%keins0";
    QTest::newRow("IPv6, two zones") << "fe80::1%lo%lo";
    QTest::newRow("IPv6, nine groups") << "1:2:3:4:5:6:7:8:9";
    QTest::newRow("IPv6, not hexadecimal") << "::g";
    QTest::newRow("IPv6, three colons") << ":::1";
    QTest::newRow("IPv6, two double colons") << "1::2::3";
    QTest::newRow("IPv6 with a port") << "[::1]:80";
}

// -1 and no echo at all (the fake records every call); the reply record stays untouched.
void TestProbeAddresses::Refused() {
    QFETCH(QString, text);
    FakeNameLookup lookup;
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    // The record is preset to 7 and 9 so that the later checks can tell a refusal wrote nothing
    // into it.
    reply.Status = 7;
    reply.RoundTripTime = 9;
    QCOMPARE(probe.SendEcho(text, QStringLiteral("ABC"), reply), -1);
    QVERIFY(echo.calls.isEmpty());
    QCOMPARE(reply.Status, 7u);
    QCOMPARE(reply.RoundTripTime, 9u);
    // The all-ones address is checked only through SendEcho's -1, so ParseDottedQuad itself is not
    // required to reject it.
    if (text != QLatin1String("255.255.255.255"))
        QVERIFY(!ParseDottedQuad(text).has_value());
    // Every row, including the IPv4-looking ones, must also fail the IPv6 parser.
    QVERIFY(!ParseIpv6Text(text).has_value());
}

void TestProbeAddresses::ResolveHost_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one address") << "example.test" << QByteArray("example.test")
                                 << QList<quint32>{0xC0000207u} << "192.0.2.7";
    QTest::newRow("first of several") << "multi.test" << QByteArray("multi.test")
                                      << QList<quint32>{0x0A000001u, 0x7F000001u} << "10.0.0.1";
    QTest::newRow("not found") << "nowhere.test" << QByteArray("nowhere.test") << QList<quint32>{}
                               << "";
    QTest::newRow("empty name asked as it is") << "" << QByteArray("") << QList<quint32>{} << "";
    QTest::newRow("blanks kept") << " padded.test " << QByteArray(" padded.test ")
                                 << QList<quint32>{0x7F000002u} << "127.0.0.2";
    QTest::newRow("non-ASCII as UTF-8") << QString::fromUtf8("b\xC3\xBC"
                                                             "cher.test")
                                        << QByteArray("b\xC3\xBC"
                                                      "cher.test")
                                        << QList<quint32>{0x7F000003u} << "127.0.0.3";
}

void TestProbeAddresses::ResolveHost() {
    QFETCH(QString, host);
    QFETCH(QByteArray, asked);
    QFETCH(QList<quint32>, addresses);
    QFETCH(QString, expected);
    FakeNameLookup lookup;
    // The fake's table is keyed by the expected bytes. If the probe encoded or trimmed the name
    // differently, the fake would find nothing and the result would come back wrong.
    lookup.table.insert(asked, addresses);
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), expected);
    // There must be exactly one IPv4 lookup with those bytes, even for the empty name.
    QCOMPARE(lookup.asked, QList<QByteArray>{asked});
}

void TestProbeAddresses::ResolveIpv6_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QList<quint32>>("ipv4");
    QTest::addColumn<QList<IpAddress>>("ipv6");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("lookups"); // 0 none, 1 IPv4 only, 2 IPv4 then IPv6
    const QList<IpAddress> two{V6("2001:db8::1"), V6("2001:db8::2")};
    // When both kinds are in the fake's tables, only the IPv4 answer is used and no IPv6 lookup
    // happens.
    QTest::newRow("both kinds: IPv4, IPv6 not asked")
        << "beide.test" << QList<quint32>{0x7F000002u} << two << "127.0.0.2" << 1;
    QTest::newRow("only IPv6: its first address")
        << "nur6.test" << QList<quint32>{} << two << "2001:db8::1" << 2;
    IpAddress scoped = V6("fe80::1");
    scoped.scopeId = 1; // lo
    QTest::newRow("link-local with its interface")
        << "link.test" << QList<quint32>{} << QList<IpAddress>{scoped} << "fe80::1%lo" << 2;
    QTest::newRow("neither") << "nirgends.test" << QList<quint32>{} << QList<IpAddress>{} << ""
                             << 2;
    // A typed address comes back in lower case with its zero run compressed, so "2001:DB8:0:0::1"
    // becomes "2001:db8::1". No lookup is made.
    QTest::newRow("typed IPv6, usual text")
        << "2001:DB8:0:0::1" << QList<quint32>{} << QList<IpAddress>{} << "2001:db8::1" << 0;
    QTest::newRow("typed IPv6 in brackets")
        << "[::1]" << QList<quint32>{} << QList<IpAddress>{} << "::1" << 0;
    QTest::newRow("typed zone") << "fe80::1%lo" << QList<quint32>{} << QList<IpAddress>{}
                                << "fe80::1%lo" << 0;
    // A zone given by number is formatted by interface name: zone 1 comes back as "%lo", the same
    // as the scopeId of 1 used for the link-local row.
    QTest::newRow("typed zone by number")
        << "fe80::1%1" << QList<quint32>{} << QList<IpAddress>{} << "fe80::1%lo" << 0;
    // A zone naming no interface yields the empty text without a lookup, matching its refusal in
    // Refused.
    QTest::newRow("typed zone of no interface")
        << "fe80::1%keins0" << QList<quint32>{} << QList<IpAddress>{} << "" << 0;
    QTest::newRow("typed unspecified")
        << "::" << QList<quint32>{} << QList<IpAddress>{} << "::" << 0;
}

// IPv4 first, exactly as before; IPv6 only for a name without IPv4 address; a typed IPv6
// address without any lookup.
void TestProbeAddresses::ResolveIpv6() {
    QFETCH(QString, host);
    QFETCH(QList<quint32>, ipv4);
    QFETCH(QList<IpAddress>, ipv6);
    QFETCH(QString, expected);
    QFETCH(int, lookups);
    FakeNameLookup lookup;
    // Both tables are filled under the host's UTF-8 bytes, even for typed addresses. The lookup
    // counts, not the table contents, show whether the fake was asked.
    lookup.table.insert(host.toUtf8(), ipv4);
    lookup.table6.insert(host.toUtf8(), ipv6);
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    QCOMPARE(probe.ResolveHost(host), expected);
    // The lookups column maps to the two call lists. For example, nur6.test has no IPv4 entry and
    // expects 2: one IPv4 lookup, then one IPv6 lookup.
    QCOMPARE(lookup.asked.size(), lookups >= 1 ? 1 : 0);
    QCOMPARE(lookup.askedIpv6.size(), lookups >= 2 ? 1 : 0);
}

void TestProbeAddresses::SendToIpv6_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<IpAddress>("destination");
    QTest::newRow("loopback") << "::1" << V6("::1");
    QTest::newRow("brackets") << "[2001:db8::1]" << V6("2001:db8::1");
    // The long upper-case form must reach the echo as the same address as the compressed
    // "2001:db8::1".
    QTest::newRow("upper case, long form")
        << "2001:0DB8:0000:0000:0000:0000:0000:0001" << V6("2001:db8::1");
    IpAddress scoped = V6("fe80::1");
    scoped.scopeId = 1;
    QTest::newRow("zone") << "fe80::1%lo" << scoped;
    QTest::newRow("unspecified") << "::" << V6("::");
    // An IPv4-mapped text is expected at the echo as the plain IPv4 value 0x7F000001, not as an
    // IPv6 address.
    QTest::newRow("IPv4-mapped goes as IPv4") << "::ffff:127.0.0.1" << IpAddress(0x7F000001u);
}

// An IPv6 address text goes to the echo as that address, with the same payload and time-out.
void TestProbeAddresses::SendToIpv6() {
    QFETCH(QString, text);
    QFETCH(IpAddress, destination);
    FakeNameLookup lookup;
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    QCOMPARE(probe.SendEcho(text, QStringLiteral("ABC"), reply), 0);
    QCOMPARE(echo.calls.size(), 1);
    QVERIFY(echo.calls[0].destination == destination);
    // Kind and zone are compared on their own as well as by ==. A mapped address sent as IPv6, or
    // a lost scopeId, therefore fails here whatever IpAddress's == compares.
    QCOMPARE(echo.calls[0].destination.isIpv6, destination.isIpv6);
    QCOMPARE(echo.calls[0].destination.scopeId, destination.scopeId);
    QCOMPARE(echo.calls[0].payload, QByteArray("ABC"));
    QCOMPARE(echo.calls[0].timeoutMs, 500);
    // Address texts go straight to the echo, with no lookup of either kind.
    QVERIFY(lookup.asked.isEmpty() && lookup.askedIpv6.isEmpty());
}

void TestProbeAddresses::ReplyRecord_data() {
    QTest::addColumn<qint32>("status");
    QTest::addColumn<qint64>("roundTripUs");
    QTest::addColumn<quint32>("expectedMs");
    // roundTripUs is the fake's time in microseconds. For status 0 the record holds it divided by
    // 1000 and rounded down: 999 gives 0 and 31999 gives 31.
    QTest::newRow("under 1 ms is 0") << 0 << qint64(999) << 0u;
    QTest::newRow("exactly 0") << 0 << qint64(0) << 0u;
    QTest::newRow("1 ms") << 0 << qint64(1000) << 1u;
    QTest::newRow("rounded down") << 0 << qint64(31999) << 31u;
    // No cap at the 500 ms time-out: 612345 µs is recorded as 612 ms.
    QTest::newRow("beyond the time-out") << 0 << qint64(612345) << 612u;
    // For any non-zero status the recorded time is 0, whatever the fake reports. Here 500000 µs
    // with status 11010 gives 0.
    QTest::newRow("time-out has no time") << 11010 << qint64(500000) << 0u;
    QTest::newRow("unreachable has no time") << 11003 << qint64(2000) << 0u;
    QTest::newRow("no socket") << 11050 << qint64(0) << 0u;
}

// The echo's status goes into the record and is returned; the time in whole ms, rounded down.
void TestProbeAddresses::ReplyRecord() {
    QFETCH(qint32, status);
    QFETCH(qint64, roundTripUs);
    QFETCH(quint32, expectedMs);
    FakeNameLookup lookup;
    FakeIcmpEcho echo;
    // The fake returns this status, time and socket kind for every call. Only the Datagram kind is
    // used in these rows.
    echo.result = {status, roundTripUs, EchoSocketKind::Datagram};
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    // The returned value must equal the fake's status, and reply.Status must hold the same value
    // as unsigned.
    QCOMPARE(probe.SendEcho(QStringLiteral("127.0.0.1"), QStringLiteral("ABC"), reply), status);
    QCOMPARE(reply.Status, quint32(status));
    QCOMPARE(reply.RoundTripTime, expectedMs);
}

void TestProbeAddresses::PayloadBytes_data() {
    QTest::addColumn<QString>("payload");
    QTest::addColumn<qint32>("status");
    QTest::newRow("the cycle's 64 letters") << QString(64, QLatin1Char('Q')) << 0;
    QTest::newRow("empty") << QString() << 0;
    // Payloads of up to 242 characters are sent. A payload of 243 is expected to return status
    // 11001 without reaching the echo.
    QTest::newRow("largest that fits the reply") << QString(242, QLatin1Char('Z')) << 0;
    QTest::newRow("one byte too many") << QString(243, QLatin1Char('Z')) << 11001;
}

void TestProbeAddresses::PayloadBytes() {
    QFETCH(QString, payload);
    QFETCH(qint32, status);
    FakeNameLookup lookup;
    FakeIcmpEcho echo;
    GenericWinsockModule probe(lookup, echo);
    EchoReply reply;
    QCOMPARE(probe.SendEcho(QStringLiteral("127.0.0.1"), payload, reply), status);
    QCOMPARE(reply.Status, quint32(status));
    // On success the payload reaches the echo as Latin-1 bytes, one per character. On the refused
    // length the status still lands in the record, but the echo stays uncalled.
    if (status == 0) {
        QCOMPARE(echo.calls.size(), 1);
        QCOMPARE(echo.calls[0].payload, payload.toLatin1());
    } else {
        QVERIFY(echo.calls.isEmpty());
    }
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestProbeAddresses)
#include "test_probe_addresses.moc"
