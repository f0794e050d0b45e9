// The metrics page over real TCP on loopback: what each request gets, and that slow, large and
// many clients neither stop the page from being served nor pile up connections.
#include "HttpAsk.h"
#include "metrics/BoundedTcpServer.h"
#include "metrics/ConnectionRateLimit.h"
#include "metrics/MetricsServer.h"
#include "metrics/RequestHeadCheck.h"

#include <QTcpSocket>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <sys/time.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int kDeadlineMs = 10'000;

using Reply = HttpReply;

Reply Ask(quint16 port, const QByteArray& request, const QHostAddress& from = {}) {
    return AskHttp(port, request, from, kDeadlineMs);
}

QByteArray Get(const QByteArray& path, const QByteArray& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

MeasurementOutcome Reached(qint32 ms) {
    MeasurementOutcome o;
    o.host = QStringLiteral("127.0.0.1");
    o.roundTripMs = ms;
    o.intervalSeconds = 1;
    o.time = QDateTime::currentDateTime();
    return o;
}

} // namespace

class TestMetricsServer : public QObject {
    Q_OBJECT
    MetricsBoard board_;
    std::unique_ptr<MetricsServer> server_;

private slots:
    void init() {
        server_ = std::make_unique<MetricsServer>(board_);
        QVERIFY(server_->Start(QHostAddress::LocalHost, 0, {QStringLiteral("echolotse.lan")}));
        QVERIFY(server_->Port() != 0);
        board_.Record(Reached(7));
    }
    void cleanup() { server_.reset(); }

    void requests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("bodyPart");
        QTest::newRow("plain GET")
            << Get("/metrics") << 200 << QByteArray("text/plain; version=0.0.4; charset=utf-8")
            << QByteArray("echolotse_last_round_trip_seconds{host=\"127.0.0.1\"} 0.007\n");
        QTest::newRow("OpenMetrics asked for")
            << Get("/metrics", "Accept: application/openmetrics-text;version=1.0.0\r\n") << 200
            << QByteArray("application/openmetrics-text; version=1.0.0; charset=utf-8")
            << QByteArray("# EOF\n");
        QTest::newRow("query string")
            << Get("/metrics?x=1") << 200 << QByteArray() << QByteArray("echolotse_");
        QTest::newRow("other path") << Get("/") << 404 << QByteArray() << QByteArray();
        QTest::newRow("path below") << Get("/metrics/x") << 404 << QByteArray() << QByteArray();
        QTest::newRow("POST")
            << QByteArray("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc")
            << 405 << QByteArray() << QByteArray();
        QTest::newRow("DELETE") << QByteArray("DELETE /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << 405
                                << QByteArray() << QByteArray();
        QTest::newRow("TRACE") << QByteArray("TRACE /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << 405
                               << QByteArray() << QByteArray();
        QTest::newRow("PROPFIND (a method Qt does not name)")
            << QByteArray("PROPFIND /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << 405 << QByteArray()
            << QByteArray();
        QTest::newRow("CONNECT")
            << QByteArray("CONNECT 127.0.0.1:80 HTTP/1.1\r\nHost: 127.0.0.1:80\r\n\r\n") << 405
            << QByteArray() << QByteArray();
        // /metrics answers any Host (scraping by name); every other path only its own names.
        QTest::newRow("metrics, foreign Host")
            << QByteArray("GET /metrics HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 200
            << QByteArray() << QByteArray("echolotse_");
        QTest::newRow("other path, foreign Host")
            << QByteArray("GET / HTTP/1.1\r\nHost: evil.example:9464\r\n\r\n") << 421
            << QByteArray("text/plain; charset=utf-8") << QByteArray("WebHostNames");
        QTest::newRow("other path, no Host")
            << QByteArray("GET /api/x HTTP/1.1\r\n\r\n") << 421 << QByteArray() << QByteArray();
        QTest::newRow("other path, localhost")
            << QByteArray("GET / HTTP/1.1\r\nHost: localhost:9464\r\n\r\n") << 404 << QByteArray()
            << QByteArray();
        QTest::newRow("other path, IPv6 literal")
            << QByteArray("GET /tag/x HTTP/1.1\r\nHost: [::1]:9464\r\n\r\n") << 404 << QByteArray()
            << QByteArray();
        QTest::newRow("other path, listed name")
            << QByteArray("GET / HTTP/1.1\r\nHost: Echolotse.LAN\r\n\r\n") << 404 << QByteArray()
            << QByteArray();
    }
    void requests() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, bodyPart);
        const Reply reply = Ask(server_->Port(), request);
        QCOMPARE(reply.status, status);
        if (!contentType.isEmpty())
            QVERIFY2(reply.head.contains("Content-Type: " + contentType), reply.head.constData());
        QVERIFY(reply.body.contains(bodyPart));
    }

    // A client that asks for it finds the connection closed after the answer, long before
    // the time limit; one that does not keeps it for a next request.
    void closedAfterTheAnswerWhenAsked_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<bool>("closed");
        QTest::newRow("HTTP/1.0") << QByteArray("GET /metrics HTTP/1.0\r\n\r\n") << true;
        QTest::newRow("HTTP/1.0 keep-alive")
            << QByteArray("GET /metrics HTTP/1.0\r\nConnection: keep-alive\r\n\r\n") << false;
        QTest::newRow("Connection: close") << Get("/metrics", "Connection: close\r\n") << true;
        QTest::newRow("404, Connection: close") << Get("/x", "Connection: close\r\n") << true;
        QTest::newRow("HTTP/1.1") << Get("/metrics") << false;
    }
    void closedAfterTheAnswerWhenAsked() {
        QFETCH(QByteArray, request);
        QFETCH(bool, closed);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write(request);
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT((data += socket.readAll()).contains("\r\n\r\n"), kDeadlineMs);
        QVERIFY2(data.startsWith("HTTP/1.1 "), data.constData());
        // Closed well within the 5 s every connection gets at most.
        const int withinMs = BoundedTcpServer::kConnectionLifetimeMs - 1500;
        if (closed) {
            QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, withinMs);
            QVERIFY(data.contains("Connection: close\r\n"));
        } else {
            socket.write(Get("/metrics"));
            QTRY_VERIFY_WITH_TIMEOUT((data += socket.readAll()).count("HTTP/1.1 200") == 2,
                                     withinMs);
        }
    }

    // Requests sent one after the other without waiting are all answered, in order.
    void pipelinedRequestsAreAllAnswered() {
        constexpr int kRequests = 60;
        QByteArray requests;
        for (int i = 0; i < kRequests; ++i)
            requests += Get(i % 2 ? "/metrics" : "/nothing");
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write(requests);
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT((data += socket.readAll()).count("HTTP/1.1 ") >= kRequests ||
                                     socket.state() != QAbstractSocket::ConnectedState,
                                 kDeadlineMs);
        data += socket.readAll();
        QCOMPARE(data.count("HTTP/1.1 200"), kRequests / 2);
        QCOMPARE(data.count("HTTP/1.1 404"), kRequests / 2);
        QVERIFY(data.startsWith("HTTP/1.1 404"));
    }

    // One client opens and closes connections as fast as it can (from 127.0.0.2, on four
    // threads, bounded in count and time) while a scraper on 127.0.0.1 asks for the page again
    // and again: every scrape is answered.
    void aConnectFloodDoesNotStarveTheScraper() {
        std::atomic<bool> stop{false};
        std::atomic<qint64> flooded{0};
        const quint16 port = server_->Port();
        const auto floodOnce = [&] {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            from.sin_addr.s_addr = htonl(0x7F000002);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            QElapsedTimer clock;
            clock.start();
            while (!stop && flooded < 500'000 && clock.elapsed() < 30'000) {
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (fd < 0)
                    break;
                const linger reset{1, 0}; // no TIME_WAIT piles up on the flooding side
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
                const timeval patience{0, 200'000}; // a dropped SYN does not stop the loop
                setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
                if (bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                    ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                    ++flooded;
                close(fd);
            }
        };
        std::vector<std::thread> flood;
        for (int i = 0; i < 4; ++i)
            flood.emplace_back(floodOnce);
        const auto endFlood = [&] {
            stop = true;
            for (std::thread& thread : flood)
                if (thread.joinable())
                    thread.join();
        };
        const auto endFloodOnFailure = qScopeGuard(endFlood);
        QTRY_VERIFY_WITH_TIMEOUT(flooded > 100, kDeadlineMs);
        int served = 0;
        for (int i = 0; i < 20; ++i)
            served += Ask(port, Get("/metrics", "Connection: close\r\n")).status == 200 ? 1 : 0;
        const qint64 during = flooded;
        endFlood();
        qInfo("%lld flood connections, %d of 20 scrapes served", during, served);
        QCOMPARE(served, 20);
    }

    // One address that opens connection after connection and sends nothing: once it is over
    // its share of new connections, each new one closes its oldest silent connection, so its
    // newest are served (a scraper's among them) and it never holds more than before.
    void oneAddressGetsItsShareOfNewConnections() {
        const QHostAddress from(QStringLiteral("127.0.0.3"));
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        const auto open = [&](int count) {
            for (int i = 0; i < count; ++i) {
                crowd.push_back(std::make_unique<QTcpSocket>());
                crowd.back()->bind(from);
                crowd.back()->connectToHost(QHostAddress::LocalHost, server_->Port());
                crowd.back()->waitForConnected(kDeadlineMs); // a refused one may be reset already
            }
        };
        const auto closed = [&](size_t first, size_t last) {
            int count = 0;
            for (size_t i = first; i < last; ++i) {
                crowd[i]->waitForReadyRead(0);
                count += crowd[i]->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
            }
            return count;
        };
        constexpr int kFirst = ConnectionRateLimit::kBurst;
        open(kFirst); // the whole burst: all kept
        QTRY_COMPARE_WITH_TIMEOUT(server_->OpenConnections(), kFirst, kDeadlineMs);
        // The rule's age, not a condition: the burst's connections become silent ones.
        QTest::qWait(int(BoundedTcpServer::kSilentAfterMs) + 100);
        QElapsedTimer clock;
        clock.start();
        constexpr int kSecond = 30;
        open(kSecond);
        // Beyond the share refilled meanwhile, each new connection made room.
        const int overShare = kSecond -
                              int((clock.elapsed() + BoundedTcpServer::kSilentAfterMs + 200) *
                                  ConnectionRateLimit::kPerSecond / 1000) -
                              1;
        if (overShare <= 0)
            QSKIP("connecting took too long to go beyond the share");
        QTRY_VERIFY_WITH_TIMEOUT(closed(0, kFirst) >= overShare, 2000);
        QCOMPARE(closed(kFirst, kFirst + kSecond), 0);
        QCOMPARE(crowd.front()->state(), QAbstractSocket::UnconnectedState); // oldest first
        QVERIFY(server_->OpenConnections() <= kFirst + kSecond - overShare);
    }

    // Another process on the scraper's own address opens and closes connections (or opens and
    // keeps them, silent) many times a second; the scraper, asking at its interval from the
    // same address, is never refused.
    void aChurnOnTheScrapersAddressDoesNotLockItOut_data() {
        QTest::addColumn<int>("perSecond");
        QTest::addColumn<bool>("keepsThem");
        QTest::newRow("30 a second, closed") << 30 << false;
        QTest::newRow("100 a second, closed") << 100 << false;
        QTest::newRow("100 a second, kept silent") << 100 << true;
    }
    void aChurnOnTheScrapersAddressDoesNotLockItOut() {
        QFETCH(int, perSecond);
        QFETCH(bool, keepsThem);
        const quint16 port = server_->Port();
        std::atomic<bool> stop{false};
        std::atomic<int> churned{0};
        std::thread churn([&] {
            std::vector<int> kept;
            const auto next = std::chrono::milliseconds(1000 / perSecond);
            auto due = std::chrono::steady_clock::now();
            while (!stop) {
                const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0)
                    ++churned;
                if (keepsThem && fd >= 0 && kept.size() < 500)
                    kept.push_back(fd);
                else if (fd >= 0)
                    close(fd);
                due += next;
                std::this_thread::sleep_until(due);
            }
            for (const int fd : kept)
                close(fd);
        });
        const auto endChurn = qScopeGuard([&] {
            stop = true;
            churn.join();
        });
        // The churn has run for a while (longer than a burst of the old share lasts) first.
        QTRY_VERIFY_WITH_TIMEOUT(churned >= 2 * perSecond, kDeadlineMs);
        int served = 0;
        for (int i = 0; i < 20; ++i) {
            served += Ask(port, Get("/metrics", "Connection: close\r\n"), QHostAddress::LocalHost)
                                  .status == 200
                          ? 1
                          : 0;
            QTest::qWait(100); // the scraper's interval (its pace, not a condition)
        }
        qInfo("%d churned connections, %d of 20 scrapes served", int(churned), served);
        QCOMPARE(served, 20);
    }

    // What the HTTP parser lets through is answered before it parses: a head over the limit
    // with 431, a Content-Length that is not a plain number or given twice with different
    // values with 400 (and the connection closed after either); a path that the URL parser
    // would read as another ("/%6detrics" as /metrics) is refused before routing and the Host
    // rule judge it, so both decide on the path that was sent.
    void httpDetails_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        const QByteArray post = "POST /metrics HTTP/1.1\r\nHost: x\r\n";
        QTest::newRow("two differing lengths")
            << post + "Content-Length: 3\r\nContent-Length: 4\r\n\r\nabcd" << 400;
        QTest::newRow("two equal lengths")
            << post + "Content-Length: 3\r\ncontent-length: 3\r\n\r\nabc" << 405;
        QTest::newRow("length -1") << Get("/metrics", "Content-Length: -1\r\n") << 400;
        QTest::newRow("length not a number") << Get("/metrics", "Content-Length: 3x\r\n") << 400;
        QTest::newRow("length empty") << Get("/metrics", "Content-Length:\r\n") << 400;
        QTest::newRow("chunked body") << post + "Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"
                                      << 400;
        QTest::newRow("head over the limit")
            << Get("/metrics",
                   "X-Pad: " + QByteArray(RequestHeadCheck::kMaxHeadBytes, 'a') + "\r\n")
            << 431;
        QTest::newRow("head within the limit")
            << Get("/metrics",
                   "X-Pad: " + QByteArray(RequestHeadCheck::kMaxHeadBytes - 100, 'a') + "\r\n")
            << 200;
        QTest::newRow("encoded metrics path, foreign Host")
            << QByteArray("GET /%6detrics HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 400;
        QTest::newRow("encoded metrics path, own Host")
            << QByteArray("GET /%6detrics HTTP/1.1\r\nHost: localhost\r\n\r\n") << 400;
        QTest::newRow("encoded slash before metrics, foreign Host")
            << QByteArray("GET /%2Fmetrics HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 421;
        QTest::newRow("metrics path, foreign Host")
            << QByteArray("GET /metrics HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 200;
    }
    void httpDetails() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write(request);
        QByteArray data;
        QTRY_VERIFY_WITH_TIMEOUT((data += socket.readAll()).contains("\r\n\r\n") ||
                                     socket.state() != QAbstractSocket::ConnectedState,
                                 kDeadlineMs);
        data += socket.readAll();
        QVERIFY2(data.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '),
                 data.left(200).constData());
        if (status == 400 || status == 431) {
            QVERIFY(data.contains("Connection: close\r\n"));
            QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState,
                                      kDeadlineMs);
        }
    }

    void silentConnectionsDoNotHoldUpAScrape() {
        std::vector<std::unique_ptr<QTcpSocket>> silent;
        for (int i = 0; i < 10; ++i) {
            silent.push_back(std::make_unique<QTcpSocket>());
            silent.back()->connectToHost(QHostAddress::LocalHost, server_->Port());
            QVERIFY(silent.back()->waitForConnected(kDeadlineMs));
        }
        silent.front()->write("GET /metr"); // a request that never ends
        QCOMPARE(Ask(server_->Port(), Get("/metrics")).status, 200);
    }

    void aHugeRequestEndsItsConnection() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        socket.write("GET /metrics HTTP/1.1\r\nX-Pad: ");
        const QByteArray chunk(64 * 1024, 'a');
        for (int i = 0; i < 16 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(chunk);
            socket.waitForBytesWritten(kDeadlineMs);
        }
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, kDeadlineMs);
        QCOMPARE(Ask(server_->Port(), Get("/metrics")).status, 200);
    }

    void aThousandConnectionsStayBounded() {
        std::vector<std::unique_ptr<QTcpSocket>> crowd;
        for (int i = 0; i < 1000; ++i) {
            crowd.push_back(std::make_unique<QTcpSocket>());
            crowd.back()->connectToHost(QHostAddress::LocalHost, server_->Port());
        }
        for (auto& socket : crowd)
            socket->waitForConnected(kDeadlineMs);
        QTRY_VERIFY_WITH_TIMEOUT(server_->OpenConnections() <= 64, kDeadlineMs);
        // A client elsewhere is still served while the crowd (of one address, which is
        // refused beyond its share of new connections) holds its connections.
        QCOMPARE(Ask(server_->Port(), Get("/metrics"), QHostAddress("127.0.0.2")).status, 200);
        QVERIFY(server_->OpenConnections() <= 64);
    }

    void idleConnectionsAreClosedInTheEnd() {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->Port());
        QVERIFY(socket.waitForConnected(kDeadlineMs));
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState,
                                  3 * kDeadlineMs);
    }

    void aTakenPortIsReported() {
        MetricsServer second(board_);
        QVERIFY(!second.Start(QHostAddress::LocalHost, server_->Port()));
    }

    // The server is gone only when its thread has ended entirely: thread-local clean-up (such
    // as OpenSSL's, set up on that thread by the HTTP server) is done before the destructor
    // returns, so that a program ending right after cannot free what that clean-up touches.
    void destructionWaitsForTheThreadsWholeEnd() {
        static std::atomic<bool> cleanedUp{false};
        struct SlowThreadCleanUp {
            ~SlowThreadCleanUp() {
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                cleanedUp = true;
            }
        };
        cleanedUp = false;
        server_->RunOnServingThread([] {
            static thread_local SlowThreadCleanUp cleanUp;
            (void)cleanUp;
        });
        server_.reset();
        QVERIFY(cleanedUp);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestMetricsServer)
#include "test_metrics_server.moc"
