// The metrics server's rules as pure functions: which Host a page other than /metrics
// answers, the WebHostNames setting, when a connection is closed after its answer, and how
// many new connections one client address may open, and which request heads are refused
// before the HTTP parser sees them.
#include "metrics/ConnectionRateLimit.h"
#include "metrics/HostHeaderRule.h"
#include "metrics/HttpAnswer.h"
#include "metrics/RequestHeadCheck.h"

#include <QtTest>

class TestHttpRules : public QObject {
    Q_OBJECT
private slots:
    // Judged against localhost, buero-pc, buero-pc.example.org and echolotse.lan. A listed name
    // matches in any case, with one trailing dot and blanks around. An address must be a full
    // dotted IPv4 or a bracketed IPv6 literal, each with an optional port. A listed name counts
    // only as the whole host, never as part of a longer one.
    void hostHeader_data() {
        QTest::addColumn<QByteArray>("host");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("IPv4") << QByteArray("127.0.0.1") << true;
        QTest::newRow("IPv4 with port") << QByteArray("192.0.2.7:9464") << true;
        // An empty port after the colon is accepted, while a port with no host before it (":9464")
        // is not.
        QTest::newRow("IPv4, empty port") << QByteArray("127.0.0.1:") << true;
        QTest::newRow("IPv6") << QByteArray("[::1]") << true;
        QTest::newRow("IPv6 with port") << QByteArray("[2001:db8::7]:9464") << true;
        QTest::newRow("localhost") << QByteArray("localhost") << true;
        QTest::newRow("LocalHost with port") << QByteArray("LocalHost:9464") << true;
        QTest::newRow("localhost, trailing dot") << QByteArray("localhost.") << true;
        QTest::newRow("own name") << QByteArray("buero-pc") << true;
        QTest::newRow("own name with domain") << QByteArray("buero-pc.example.org:80") << true;
        QTest::newRow("listed name") << QByteArray("echolotse.lan") << true;
        QTest::newRow("blanks around") << QByteArray(" localhost ") << true;
        QTest::newRow("foreign name") << QByteArray("evil.example") << false;
        QTest::newRow("foreign name, own port") << QByteArray("evil.example:9464") << false;
        QTest::newRow("own name inside a foreign one")
            << QByteArray("buero-pc.evil.example") << false;
        QTest::newRow("localhost as a subdomain") << QByteArray("localhost.evil.example") << false;
        QTest::newRow("address-like name") << QByteArray("127.0.0.1.evil.example") << false;
        // Only the four-part dotted form counts as an IPv4 address; 127.1 is neither that nor a
        // listed name.
        QTest::newRow("shortened IPv4") << QByteArray("127.1") << false;
        QTest::newRow("IPv6 without brackets") << QByteArray("::1") << false;
        QTest::newRow("brackets around a name") << QByteArray("[localhost]") << false;
        QTest::newRow("brackets not closed") << QByteArray("[::1") << false;
        QTest::newRow("junk after brackets") << QByteArray("[::1]x") << false;
        QTest::newRow("port too large") << QByteArray("localhost:65536") << false;
        QTest::newRow("port not a number") << QByteArray("localhost:http") << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("only a port") << QByteArray(":9464") << false;
        // An @, an inner blank or any byte above 127 is refused even when the rest resembles a
        // listed name.
        QTest::newRow("user info") << QByteArray("localhost@evil.example") << false;
        QTest::newRow("blank inside") << QByteArray("local host") << false;
        QTest::newRow("beyond ASCII") << QByteArray("b\xc3\xbcro") << false;
    }
    void hostHeader() {
        QFETCH(QByteArray, host);
        QFETCH(bool, allowed);
        const QStringList names{QStringLiteral("localhost"), QStringLiteral("buero-pc"),
                                QStringLiteral("buero-pc.example.org"),
                                QStringLiteral("echolotse.lan")};
        QCOMPARE(HostHeaderAllowed(host, names), allowed);
    }

    // OwnHostNames must hold localhost, the lower-cased name from gethostname and its first
    // dot-separated label. The name as gethostname spells it, with a port, must pass the Host
    // rule.
    void ownNamesHoldTheMachinesName() {
        const QStringList names = OwnHostNames();
        QVERIFY(names.contains(QStringLiteral("localhost")));
        // The buffer is zero-filled and handed over one byte short, so the name stays terminated
        // even when cut off.
        char name[256] = {};
        QCOMPARE(gethostname(name, sizeof name - 1), 0);
        const QString host = QString::fromLatin1(name).toLower();
        QVERIFY2(names.contains(host), qPrintable(names.join(',')));
        QVERIFY(names.contains(host.section('.', 0, 0)));
        QVERIFY(HostHeaderAllowed(QByteArray(name) + ":9464", names));
    }

    // WebHostNames is a comma-separated list. Items are trimmed, lower-cased and stripped of a
    // trailing dot, empty items are dropped, and a name repeated in any case is kept once. A null
    // setting yields no names.
    void webHostNames_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("absent") << QString() << QStringList();
        QTest::newRow("one") << "echolotse.lan" << QStringList{"echolotse.lan"};
        QTest::newRow("several, blanks, case, trailing dot")
            << " A.lan , b.LAN.,,c " << QStringList{"a.lan", "b.lan", "c"};
        QTest::newRow("twice") << "x,X" << QStringList{"x"};
    }
    void webHostNames() {
        QFETCH(QString, text);
        QFETCH(QStringList, names);
        QCOMPARE(ParseWebHostNames(text), names);
    }

    // HTTP/1.1 keeps the connection unless Connection lists the token close in any case; HTTP/1.0
    // closes unless it lists keep-alive. The value is read as a token list, so closed is not
    // close.
    void closeAfterAnswer_data() {
        QTest::addColumn<QByteArray>("connection");
        QTest::addColumn<bool>("http10");
        QTest::addColumn<bool>("close");
        QTest::newRow("HTTP/1.1") << QByteArray() << false << false;
        QTest::newRow("HTTP/1.1, close") << QByteArray("close") << false << true;
        QTest::newRow("HTTP/1.1, Close among others") << QByteArray("TE, Close") << false << true;
        QTest::newRow("HTTP/1.1, keep-alive") << QByteArray("keep-alive") << false << false;
        QTest::newRow("HTTP/1.0") << QByteArray() << true << true;
        QTest::newRow("HTTP/1.0, keep-alive") << QByteArray("Keep-Alive") << true << false;
        QTest::newRow("HTTP/1.0, close") << QByteArray("close") << true << true;
        QTest::newRow("not a token of it") << QByteArray("closed") << false << false;
    }
    void closeAfterAnswer() {
        QFETCH(QByteArray, connection);
        QFETCH(bool, http10);
        QFETCH(bool, close);
        QCOMPARE(WantsClose(connection, http10), close);
    }

    // A burst is served, then one connection per 1000 / kPerSecond ms; another address has a
    // bucket of its own, an IPv6 machine one for its whole /64.
    void connectionsPerAddress() {
        ConnectionRateLimit limit;
        const QHostAddress flood(QStringLiteral("127.0.0.2"));
        const QHostAddress scraper(QStringLiteral("127.0.0.1"));
        int admitted = 0;
        // All 10,000 attempts fall on the same millisecond, so nothing refills the bucket and
        // exactly kBurst pass.
        for (int i = 0; i < 10'000; ++i)
            admitted += limit.Admit(flood, 1000) ? 1 : 0;
        QCOMPARE(admitted, ConnectionRateLimit::kBurst);
        QVERIFY(limit.Admit(scraper, 1000));
        // One token returns after 1000 / kPerSecond ms: one millisecond earlier is refused,
        // exactly then is admitted.
        QVERIFY(!limit.Admit(flood, 1000 + 1000 / ConnectionRateLimit::kPerSecond - 1));
        QVERIFY(limit.Admit(flood, 1000 + 1000 / ConnectionRateLimit::kPerSecond));
        admitted = 0;
        // Ten seconds of a connection every ms: the bucket (full again after a second of rest)
        // and a tenth of a second's share.
        for (qint64 ms = 2000; ms < 12'000; ++ms)
            admitted += limit.Admit(flood, ms) ? 1 : 0;
        QVERIFY2(admitted <= 10 * ConnectionRateLimit::kPerSecond + ConnectionRateLimit::kBurst,
                 qPrintable(QString::number(admitted)));

        // 2001:db8::1 and 2001:db8::ffff share one /64, so the burst used by the first leaves none
        // for the second. 2001:db8:0:1::1 lies in the next /64 and starts full.
        for (int i = 0; i < ConnectionRateLimit::kBurst; ++i)
            QVERIFY(limit.Admit(QHostAddress(QStringLiteral("2001:db8::1")), 0));
        QVERIFY(!limit.Admit(QHostAddress(QStringLiteral("2001:db8::ffff")), 0));
        QVERIFY(limit.Admit(QHostAddress(QStringLiteral("2001:db8:0:1::1")), 0));
        // An IPv4-mapped IPv6 address gets the key of the plain IPv4 address, so both forms share
        // one bucket.
        QCOMPARE(ConnectionRateLimit::KeyOf(QHostAddress(QStringLiteral("::ffff:127.0.0.2"))),
                 ConnectionRateLimit::KeyOf(flood));
    }

    // A connection's bytes, given whole and byte by byte: the check follows each request's
    // body by its length, so a header-like line inside a body is no header, and the next
    // request's head is checked too.
    void requestHeads_data() {
        // Status 0 means nothing refused, including a head that has not ended yet. A path is
        // refused when a percent escape stands for a letter, digit or tilde, in either hex case.
        // An escaped slash, escapes after the question mark and a percent not followed by two hex
        // digits pass.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        const QByteArray get = "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n";
        QTest::newRow("plain") << get << 0;
        QTest::newRow("pipelined") << get + get + get << 0;
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << 0;
        QTest::newRow("blank line before the request") << "\r\n" + get << 0;
        QTest::newRow("head not yet whole") << QByteArray("GET / HTTP/1.1\r\nHost: x\r\n") << 0;
        QTest::newRow("body with a header-like line, then a request")
            << "POST / HTTP/1.1\r\nContent-Length: 40\r\n\r\n"
               "Content-Length: 1\r\nContent-Length: 2\r\n" +
                   get
            << 0;
        // The first body is exactly two bytes, so the check resumes at the second POST and finds
        // two differing lengths there.
        QTest::newRow("second request with two lengths")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\n\r\nab"
                          "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab")
            << 400;
        QTest::newRow("escaped letter in the path")
            << QByteArray("GET /%6detrics HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("escaped digit, upper-case hex")
            << QByteArray("GET /api/tag/%32026-01-01 HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("escaped tilde") << QByteArray("GET /%7E HTTP/1.1\r\n\r\n") << 400;
        QTest::newRow("escaped slash (reserved)")
            << QByteArray("GET /%2Fmetrics HTTP/1.1\r\n\r\n") << 0;
        QTest::newRow("escaped letter in the query")
            << QByteArray("GET /metrics?x=%41 HTTP/1.1\r\n\r\n") << 0;
        QTest::newRow("lone percent") << QByteArray("GET /%zz HTTP/1.1\r\n\r\n") << 0;
        // Content-Length may repeat with the same value, in any case and with blanks. A sign, a
        // list, an over-long number or any Transfer-Encoding header is refused.
        QTest::newRow("two equal lengths, blanks around")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2\r\nCONTENT-LENGTH:2 \r\n\r\nab")
            << 0;
        QTest::newRow("length with a sign")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: +2\r\n\r\nab") << 400;
        QTest::newRow("length as a list")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 2, 2\r\n\r\nab") << 400;
        QTest::newRow("length too long")
            << QByteArray("POST / HTTP/1.1\r\nContent-Length: 9999999999999999\r\n\r\n") << 400;
        QTest::newRow("transfer encoding")
            << QByteArray("POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n") << 400;
        // The request line is 16 bytes and "X: " is 3, so this head is 19 + (kMaxHeadBytes - 25) +
        // 4 = kMaxHeadBytes - 2 bytes, just inside the limit.
        QTest::newRow("head at the limit")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(RequestHeadCheck::kMaxHeadBytes - 25, 'a') +
                   "\r\n\r\n"
            << 0;
        // An unfinished head is refused as soon as it passes the limit, without waiting for its
        // end.
        QTest::newRow("head beyond the limit, unfinished")
            << "GET / HTTP/1.1\r\nX: " + QByteArray(RequestHeadCheck::kMaxHeadBytes, 'a') << 431;
        // Each head is measured from its own start, so the limit applies again to the second one.
        QTest::newRow("second head beyond the limit")
            << get + "GET / HTTP/1.1\r\nX: " + QByteArray(RequestHeadCheck::kMaxHeadBytes, 'a')
            << 431;
        // The 20,000 body bytes are skipped by their length and do not count as head.
        QTest::newRow("long body is no head")
            << "POST / HTTP/1.1\r\nContent-Length: 20000\r\n\r\n" + QByteArray(20000, 'a') + get
            << 0;
    }
    void requestHeads() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        // A 431 row must itself be longer than the limit, or it could not show the limit being
        // passed.
        QCOMPARE(bytes.size() > RequestHeadCheck::kMaxHeadBytes || status != 431, true);
        RequestHeadCheck whole;
        QCOMPARE(whole.Feed(bytes), status);
        // Fed one byte at a time, the check must carry its state across calls and end on the same
        // status as with all bytes at once.
        RequestHeadCheck byByte;
        int last = 0;
        for (const char c : bytes)
            last = byByte.Feed(QByteArrayView(&c, 1));
        QCOMPARE(last, status);
    }

    void rememberedAddressesStayBounded() {
        ConnectionRateLimit limit;
        for (quint32 i = 0; i < 3 * ConnectionRateLimit::kMaxAddresses; ++i)
            QVERIFY(limit.Admit(QHostAddress(0x0A000000u + i), qint64(i)));
        QVERIFY(limit.RememberedAddresses() <= ConnectionRateLimit::kMaxAddresses);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHttpRules)
#include "test_http_rules.moc"
