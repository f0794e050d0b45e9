// Who may read the metrics server: the users and their bcrypt hashes (hashes made with
// Apache's htpasswd -nbB, a bcrypt of its own, so libcrypt's answer is checked against another
// implementation), the TLS files and what is wrong with them, the warning of a listener beyond
// loopback, and a running server that asks every request for its login, over TLS too.
#include "HttpAsk.h"
#include "TempFolder.h"
#include "common/ProfileAccess.h"
#include "metrics/MetricsServer.h"
#include "metrics/ServerAccess.h"

#include <QMap>
#include <QProcess>
#include <QSslSocket>
#include <QtTest>

#include <sys/stat.h>

namespace {

// htpasswd -nbB -C 4 anna 'Sommer:2026', bert 'grüße' (UTF-8).
const QByteArray kAnna = "$2y$04$GbToJ68Vb2CdLBgEPgUbZe6vh1cN7s3eOPQOyV6tROnm3Xvyvd9n2";
const QByteArray kBert = "$2y$04$ApQwi2/kIA4r7bgt1jdO8Ol9MIfUySuNFUWskAOjrP2u/JGC.mqBu";
// Both logins in one text with a comma and a blank between them; the parsing rows, admits,
// guessesAreRationed and the running servers all read their users from it.
const QString kUsers =
    QStringLiteral("anna:%1, bert:%2").arg(QString::fromLatin1(kAnna), QString::fromLatin1(kBert));

// Builds an Authorization header value: the word Basic, a blank and the base64 of the
// name:password bytes, with no further encoding of non-ASCII text.
QByteArray Basic(const QByteArray& pair) {
    return "Basic " + pair.toBase64();
}

// Answers every read from options by key alone, ignoring the section and file arguments, and falls
// back to the caller's default for a key not set; writes are dropped, so a test sees only what it
// seeded.
class FakeProfile final : public ProfileAccess {
public:
    QMap<QString, QString> options;
    QString ReadProfileString(const QString&, const QString& key, const QString& defaultText,
                              const QString&) override {
        return options.value(key, defaultText);
    }
    void WriteProfileString(const QString&, const QString&, const QString&,
                            const QString&) override {}
};

// A self-signed certificate for 127.0.0.1 and its key, made by openssl in folder.
bool MakeCertificate(const QString& folder) {
    QProcess openssl;
    // Relative output names put both files into folder, the same folder the TLS tests hand to
    // ReadServerAccess as the base for relative option values.
    openssl.setWorkingDirectory(folder);
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                   "-keyout", "key.pem", "-out", "cert.pem", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1"});
    // False on a failed start (for example no openssl on the path), a 30 s timeout or a nonzero
    // exit; callers QVERIFY it, so a missing openssl fails the test rather than skipping it.
    return openssl.waitForFinished(30'000) && openssl.exitCode() == 0;
}

} // namespace

class TestServerAccess : public QObject {
    Q_OBJECT

private slots:
    void logins_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("users");       // -1: refused
        QTest::addColumn<QString>("problem"); // part of the message
        // Empty text and blanks alone are valid: no users and no message.
        QTest::newRow("none") << QString() << 0 << QString();
        QTest::newRow("blanks only") << QStringLiteral("  ") << 0 << QString();
        QTest::newRow("two, comma and blank") << kUsers << 2 << QString();
        // mid(4) drops the leading $2y$ and keeps cost, salt and digest, so only the prefix
        // changes and the hash must still be accepted.
        QTest::newRow("$2b$ prefix")
            << "anna:$2b$" + QString::fromLatin1(kAnna.mid(4)) << 1 << QString();
        // Entries are counted from 1 in the message, so a lone name without a colon is reported as
        // entry 1.
        QTest::newRow("no colon") << QStringLiteral("anna") << -1 << QStringLiteral("Eintrag 1");
        QTest::newRow("no name") << ":" + QString::fromLatin1(kAnna) << -1
                                 << QStringLiteral("Name:bcrypt-Hash");
        // The first entry is good, yet the whole text is refused: one bad entry leaves the list
        // empty, as logins checks for every refused row.
        QTest::newRow("second entry broken")
            << "anna:" + QString::fromLatin1(kAnna) + ",bert:geheim" << -1
            << QStringLiteral("Eintrag 2 hat keinen bcrypt-Hash");
        // A crypt hash of another scheme ($6$, SHA-512 crypt) is refused as not bcrypt.
        QTest::newRow("sha-512 crypt")
            << QStringLiteral("anna:$6$salz$abc") << -1 << QStringLiteral("bcrypt");
        // mid(7) keeps everything after "$2y$04$", so salt and digest stay well formed and only
        // the cost becomes 03, which is refused while the 04 of the stored hashes passes.
        QTest::newRow("cost 03") << "anna:$2y$03$" + QString::fromLatin1(kAnna.mid(7)) << -1
                                 << QStringLiteral("bcrypt");
        // chopped(1) removes the last character, so a hash one character short must be caught.
        QTest::newRow("hash cut short")
            << "anna:" + QString::fromLatin1(kAnna.chopped(1)) << -1 << QStringLiteral("bcrypt");
        // Only a blank separates these entries; the repeated name is refused even though the two
        // hashes differ.
        QTest::newRow("same name twice")
            << "anna:" + QString::fromLatin1(kAnna) + " anna:" + QString::fromLatin1(kBert) << -1
            << QStringLiteral("zweiten Mal");
    }
    void logins() {
        QFETCH(QString, text);
        QFETCH(int, users);
        QFETCH(QString, problem);
        QString said;
        // said receives the message, if any; the list and the message are checked against each
        // other below.
        const QList<Login> logins = ParseLogins(text, &said);
        if (users < 0) {
            QVERIFY(logins.isEmpty());
            // Every message starts with the option name and a colon, and problem only has to be a
            // part of it.
            QVERIFY2(said.startsWith(QStringLiteral("MetricsUsers: ")) && said.contains(problem),
                     qPrintable(said));
        } else {
            QCOMPARE(logins.size(), users);
            // An accepted text must leave said empty, so a message beside a valid list fails the
            // row.
            QVERIFY2(said.isEmpty(), qPrintable(said));
        }
    }

    void admits_data() {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<bool>("admitted");
        QTest::newRow("right") << Basic("anna:Sommer:2026") << true;
        // The scheme word is matched without regard to case, but the name is not (see the row with
        // the name in other case), and a scheme other than Basic is refused even with the right
        // pair.
        QTest::newRow("scheme in lower case")
            << "basic " + QByteArray("anna:Sommer:2026").toBase64() << true;
        // The literal is UTF-8 source text, so these bytes must be the same bytes that lie behind
        // kBert.
        QTest::newRow("UTF-8 password") << Basic("bert:grüße") << true;
        QTest::newRow("wrong password") << Basic("anna:Sommer:2025") << false;
        QTest::newRow("password of another user") << Basic("bert:Sommer:2026") << false;
        QTest::newRow("unknown user") << Basic("carl:Sommer:2026") << false;
        QTest::newRow("user name in other case") << Basic("Anna:Sommer:2026") << false;
        // The length 19 keeps the embedded NUL, the x and the literal's closing NUL: the 16 bytes
        // of the right pair, then 3 more; a check that stopped at the first NUL would see the
        // right password and admit it.
        QTest::newRow("password cut at a NUL")
            << Basic(QByteArray("anna:Sommer:2026\0x", 19)) << false;
        // Without a colon the decoded text cannot be split into name and password.
        QTest::newRow("no colon") << Basic("annaSommer2026") << false;
        // The exclamation mark lies outside the base64 alphabet.
        QTest::newRow("not base64") << QByteArray("Basic !!!") << false;
        QTest::newRow("bearer") << "Bearer " + QByteArray("anna:Sommer:2026").toBase64() << false;
        // An empty value, as for a request that sends no Authorization header, is refused.
        QTest::newRow("empty") << QByteArray() << false;
    }
    void admits() {
        QFETCH(QByteArray, authorization);
        QFETCH(bool, admitted);
        QString problem;
        // A fresh check with its default clock for each row; problem is not looked at since kUsers
        // parses cleanly.
        LoginCheck check(ParseLogins(kUsers, &problem));
        QCOMPARE(check.Admits(authorization), admitted);
        // Asked again (a remembered admission must not change the answer).
        QCOMPARE(check.Admits(authorization), admitted);
    }

    // Guesses use up the checks: then even the right password is refused unchecked until the
    // clock has given a check back, while a login admitted before goes on being served.
    void guessesAreRationed() {
        // A hand-driven millisecond clock that LoginCheck reads through the lambda, so checks come
        // back only when the test moves nowMs.
        qint64 nowMs = 1'000;
        QString problem;
        LoginCheck check(ParseLogins(kUsers, &problem), [&nowMs] { return nowMs; });
        const QByteArray right = Basic("anna:Sommer:2026");
        QVERIFY(check.Admits(Basic("bert:grüße"))); // remembered from now on
        // bert's admission spent one check; these kCheckReserve - 1 wrong guesses spend the rest,
        // since each header not yet remembered costs a check, right or wrong.
        for (int i = 1; i < LoginCheck::kCheckReserve; ++i)
            QVERIFY(!check.Admits(Basic("anna:Rate" + QByteArray::number(i))));
        // The reserve is empty, so the right password is refused without being checked.
        QVERIFY(!check.Admits(right));
        // A remembered header costs no check, so bert is served even with the reserve empty.
        QVERIFY(check.Admits(Basic("bert:grüße")));
        // A check comes back every 1000 / kChecksPerSecond ms; one millisecond short of that none
        // has come back yet (were the rate 5 per second, 199 ms against 200).
        nowMs += 1000 / LoginCheck::kChecksPerSecond - 1;
        QVERIFY(!check.Admits(right));
        nowMs += 1;
        // Admitting anna spends the returned check and remembers this exact header text.
        QVERIFY(check.Admits(right));
        // The reserve fills up again, and not beyond itself.
        nowMs += 3'600'000;
        for (int i = 0; i < LoginCheck::kCheckReserve; ++i)
            QVERIFY(!check.Admits(Basic("anna:Rate" + QByteArray::number(i))));
        // The same pair under a lower-case scheme word is a different header text, so it is not
        // remembered and needs a check.
        const QByteArray sameLoginOtherHeader =
            "basic " + QByteArray("anna:Sommer:2026").toBase64();
        QVERIFY(!check.Admits(sameLoginOtherHeader));
        nowMs += 1000 / LoginCheck::kChecksPerSecond;
        // One refill period later the single returned check admits it.
        QVERIFY(check.Admits(sameLoginOtherHeader));
    }

    // The three names of bcrypt's current form are one algorithm to libcrypt.
    void bcryptPrefixes_data() {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("$2y$") << QByteArray("$2y$");
        QTest::newRow("$2b$") << QByteArray("$2b$");
        QTest::newRow("$2a$") << QByteArray("$2a$");
    }
    void bcryptPrefixes() {
        QFETCH(QByteArray, prefix);
        // Keeps cost, salt and digest of kAnna and swaps only the four-character prefix.
        const QByteArray hash = prefix + kAnna.mid(4);
        QVERIFY(BcryptMatches("Sommer:2026", hash));
        // A password that differs in its last character must fail under each prefix, so a match is
        // more than the prefix being accepted.
        QVERIFY(!BcryptMatches("Sommer:2027", hash));
    }

    void tlsFiles_data() {
        QTest::addColumn<QString>("certificate");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("problem"); // empty: TLS on
        // Relative names resolve against the folder passed to ReadServerAccess, where tlsFiles
        // makes cert.pem and key.pem.
        QTest::newRow("both, relative names") << "cert.pem"
                                              << "key.pem" << QString();
        // Either option alone is refused; the two are accepted only together.
        QTest::newRow("certificate without key")
            << "cert.pem" << QString() << QStringLiteral("gehören zusammen");
        QTest::newRow("key without certificate")
            << QString() << "key.pem" << QStringLiteral("gehören zusammen");
        // A missing certificate is reported under the certificate option's name.
        QTest::newRow("missing certificate") << "fehlt.pem"
                                             << "key.pem" << QStringLiteral("MetricsTlsCert: ");
        // The key file parses as no certificate.
        QTest::newRow("key file as certificate") << "key.pem"
                                                 << "key.pem" << QStringLiteral("kein Zertifikat");
        // A certificate file given as the key is reported under the key option's name.
        QTest::newRow("certificate as key") << "cert.pem"
                                            << "cert.pem" << QStringLiteral("MetricsTlsKey: ");
        // locked.pem is key.pem encrypted with a passphrase by tlsFiles; an encrypted key is
        // refused.
        QTest::newRow("encrypted key") << "cert.pem"
                                       << "locked.pem" << QStringLiteral("unverschlüsselten");
        // fifo is made by mkfifo in tlsFiles; like the folder "." below, it is refused as not a
        // regular file.
        QTest::newRow("FIFO as key") << "cert.pem"
                                     << "fifo" << QStringLiteral("keine gewöhnliche Datei");
        QTest::newRow("folder as certificate")
            << "."
            << "key.pem" << QStringLiteral("keine gewöhnliche Datei");
    }
    void tlsFiles() {
        QFETCH(QString, certificate);
        QFETCH(QString, key);
        QFETCH(QString, problem);
        // Skipped, not failed, where Qt has no TLS backend.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        // A fresh temporary folder for each row, so files from one row never reach the next.
        TempFolder folder;
        QVERIFY(MakeCertificate(folder.Path()));
        QProcess openssl;
        openssl.setWorkingDirectory(folder.Path());
        // Writes an AES-256 encrypted copy of the key as locked.pem; every row builds all files,
        // whatever names it uses.
        openssl.start(QStringLiteral("openssl"), {"pkey", "-in", "key.pem", "-aes256", "-passout",
                                                  "pass:geheim", "-out", "locked.pem"});
        QVERIFY(openssl.waitForFinished(30'000) && openssl.exitCode() == 0);
        // mkfifo returns 0 on success; encodeName gives the path in the local file-system
        // encoding.
        QCOMPARE(mkfifo(QFile::encodeName(folder.File("fifo")).constData(), 0600), 0);
        FakeProfile profile;
        profile.options[QStringLiteral("MetricsTlsCert")] = certificate;
        profile.options[QStringLiteral("MetricsTlsKey")] = key;
        // The folder is the base for relative names; MetricsUsers is not set in these rows.
        const ServerAccessReading reading = ReadServerAccess(profile, folder.Path());
        if (problem.isEmpty()) {
            QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
            QVERIFY(reading.access.tls.has_value());
        } else {
            QVERIFY2(reading.problem.contains(problem), qPrintable(reading.problem));
            // With a problem, neither TLS nor a login check comes back.
            QVERIFY(!reading.access.tls && !reading.access.login);
        }
    }

    // Broken users keep the server off even when TLS is fine.
    void brokenUsersRefuseEverything() {
        FakeProfile profile;
        // A plain word where a bcrypt hash belongs; no TLS option is set, so the only problem is
        // the users.
        profile.options[QStringLiteral("MetricsUsers")] = QStringLiteral("anna:geheim");
        // An empty base folder does, since no file is named.
        const ServerAccessReading reading = ReadServerAccess(profile, QString());
        QVERIFY(!reading.problem.isEmpty());
    }

    void openListenerWarning_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("tls");
        QTest::addColumn<bool>("login");
        QTest::addColumn<QString>("warning"); // part of it; empty: none
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << false << false << QString();
        QTest::newRow("other loopback") << "127.0.0.2" << false << false << QString();
        QTest::newRow("IPv6 loopback") << "::1" << false << false << QString();
        QTest::newRow("everywhere, open")
            << "0.0.0.0" << false << false << QStringLiteral("kann jeder lesen");
        // The IPv6 any-address is written in brackets before the port.
        QTest::newRow("IPv6 everywhere, TLS only")
            << "::" << true << false << QStringLiteral("[::]:9464 ist offen");
        // A single address off loopback with a login but no TLS still warns, since the login would
        // travel in plain text.
        QTest::newRow("one address, login without TLS")
            << "192.168.1.5" << false << true << QStringLiteral("unverschlüsselt");
        // Off loopback, only TLS and login together give no warning.
        QTest::newRow("everywhere, TLS and login") << "0.0.0.0" << true << true << QString();
    }
    void openListenerWarning() {
        QFETCH(QString, address);
        QFETCH(bool, tls);
        QFETCH(bool, login);
        QFETCH(QString, warning);
        ServerAccess access;
        // A default configuration is enough; these rows vary only whether tls holds a value.
        if (tls)
            access.tls = QSslConfiguration();
        // One login with kAnna's hash; its contents play no part in these rows.
        if (login)
            access.login = std::make_shared<LoginCheck>(QList<Login>{{"anna", kAnna}});
        // 9464 serves only to be found in the text, as ":9464" or "]:9464".
        const QString said = OpenListenerWarning(QHostAddress(address), 9464, access);
        if (warning.isEmpty())
            QVERIFY2(said.isEmpty(), qPrintable(said));
        else
            QVERIFY2(said.contains(warning) && said.contains(QStringLiteral(":9464")),
                     qPrintable(said));
    }

    // Every request without a valid login gets 401 before anything else is looked at: every
    // path, every method, every Host.
    void serverAsksEveryRequest_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<int>("status");
        // Header lines with their CR LF ends, spliced in before the blank line that ends each
        // request's headers.
        const QByteArray anna = "Authorization: " + Basic("anna:Sommer:2026") + "\r\n";
        const QByteArray wrong = "Authorization: " + Basic("anna:falsch") + "\r\n";
        QTest::newRow("metrics, no login")
            << QByteArray("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 401;
        QTest::newRow("metrics, wrong login")
            << "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n" + wrong + "\r\n"
            << 401;
        QTest::newRow("HEAD, no login")
            << QByteArray("HEAD /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 401;
        // Content-Length 1 with the body x makes the request complete, so the server need not wait
        // for more.
        QTest::newRow("POST, no login")
            << QByteArray("POST /metrics HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\n\r\nx") << 401;
        // Without a login the foreign Host gets 401, with one it gets 421 (below): the login is
        // asked for before the Host is looked at.
        QTest::newRow("other path, foreign Host, no login")
            << QByteArray("GET / HTTP/1.1\r\nHost: evil.example\r\n\r\n") << 401;
        QTest::newRow("PROPFIND (a method Qt does not name), no login")
            << QByteArray("PROPFIND /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 401;
        QTest::newRow("unknown path, no login")
            << QByteArray("GET /nichts HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") << 401;
        QTest::newRow("metrics, login")
            << "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n" + anna + "\r\n"
            << 200;
        // With the login the method check answers: POST gets 405.
        QTest::newRow("POST, login")
            << "POST /metrics HTTP/1.1\r\nHost: x\r\n" + anna + "Content-Length: 1\r\n\r\nx" << 405;
        QTest::newRow("other path, foreign Host, login")
            << "GET / HTTP/1.1\r\nHost: evil.example\r\n" + anna + "\r\n"
            << 421;
        QTest::newRow("unknown path, login")
            << "GET /nichts HTTP/1.1\r\nHost: 127.0.0.1\r\n" + anna + "\r\n"
            << 404;
    }
    void serverAsksEveryRequest() {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        // An empty board; with a login the page still carries metric names, and the 401 check
        // below looks for their prefix.
        MetricsBoard board;
        MetricsServer server(board);
        ServerAccess access;
        QString problem;
        // problem is ignored; kUsers parses cleanly.
        access.login = std::make_shared<LoginCheck>(ParseLogins(kUsers, &problem));
        // Port 0 has the system pick a free port, read back through Port(); the two middle
        // arguments are left empty and null.
        QVERIFY(server.Start(QHostAddress::LocalHost, 0, {}, nullptr, access));
        const HttpReply reply = AskHttp(server.Port(), request);
        QCOMPARE(reply.status, status);
        if (status == 401) {
            // Each 401 carries the Basic challenge with its realm, so a client knows to send a
            // login.
            QCOMPARE(reply.Header("WWW-Authenticate"), QByteArray("Basic realm=\"Echolotse\""));
            // And no metric text, whatever path, method or Host was asked.
            QVERIFY(!reply.body.contains("echolotse_"));
        }
    }

    // Over TLS: a client that trusts the certificate gets the page with its login; one that
    // speaks plain HTTP to the port gets no HTTP answer.
    void tlsServer() {
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        TempFolder folder;
        QVERIFY(MakeCertificate(folder.Path()));
        FakeProfile profile;
        profile.options[QStringLiteral("MetricsTlsCert")] = QStringLiteral("cert.pem");
        profile.options[QStringLiteral("MetricsTlsKey")] = QStringLiteral("key.pem");
        profile.options[QStringLiteral("MetricsUsers")] = kUsers;
        // Both files named relative to the temporary folder, and the users from kUsers, so the
        // server asks for a login over TLS too.
        const ServerAccessReading reading = ReadServerAccess(profile, folder.Path());
        QVERIFY2(reading.problem.isEmpty(), qPrintable(reading.problem));
        MetricsBoard board;
        MetricsServer server(board);
        // Started with the access exactly as read, TLS and login together.
        QVERIFY(server.Start(QHostAddress::LocalHost, 0, {}, nullptr, reading.access));

        QSslSocket client;
        // Starts from the socket's configuration and replaces its CA list with the self-signed
        // certificate alone, so verification passes against it.
        QSslConfiguration trust = client.sslConfiguration();
        trust.setCaCertificates(QSslCertificate::fromPath(folder.File("cert.pem")));
        client.setSslConfiguration(trust);
        // Connecting by the IP that the certificate's subjectAltName names lets host-name
        // verification pass.
        client.connectToHostEncrypted(QStringLiteral("127.0.0.1"), server.Port());
        QVERIFY2(client.waitForEncrypted(10'000), qPrintable(client.errorString()));
        // Connection: close asks the server to end the connection after the answer; the loop reads
        // until nothing arrives within 10 s or the socket closes.
        client.write("GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                     "Authorization: " +
                     Basic("anna:Sommer:2026") + "\r\n\r\n");
        QByteArray answer;
        while (client.waitForReadyRead(10'000))
            answer += client.readAll();
        // Picks up whatever is still buffered after the last wait returned false.
        answer += client.readAll();
        // The failure message shows at most the first 200 bytes received.
        QVERIFY2(answer.startsWith("HTTP/1.1 200"), answer.left(200).constData());
        QVERIFY(answer.contains("echolotse_"));

        // Plain HTTP to the same port with a 3 s limit; status 0 below stands for no HTTP answer.
        const HttpReply plain =
            AskHttp(server.Port(), "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {}, 3'000);
        QCOMPARE(plain.status, 0);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestServerAccess)
#include "test_server_access.moc"
