// The window's start with a metrics server that anyone may read, or that cannot start as set:
// once the window is on screen a warning box says so, and a server that cannot start does not
// listen. Inside a private network namespace, since the server listens on every address.
#include "HttpAsk.h"
#include "NetNamespace.h"
#include "SilentProbe.h"
#include "TempFolder.h"
#include "ui/Application.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

class TestWindowServerAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ENTER_PRIVATE_NETNS_OR_SKIP(); }

    void saidInABox_data() {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("said"); // part of the box's text
        QTest::addColumn<bool>("listening");
        QTest::newRow("open on every address")
            << QByteArray("MetricsAddress=0.0.0.0\r\n")
            << QStringLiteral("kann jeder lesen, der den Port erreicht") << true;
        QTest::newRow("login without TLS")
            << QByteArray("MetricsAddress=0.0.0.0\r\nMetricsUsers=anna:$2y$04$GbToJ68Vb2CdLBgEPgUb"
                          "Ze6vh1cN7s3eOPQOyV6tROnm3Xvyvd9n2\r\n")
            << QStringLiteral("unverschlüsselt") << true;
        QTest::newRow("plain password, loopback")
            << QByteArray("MetricsUsers=anna:geheim\r\n")
            << QStringLiteral("Der Server für Metriken und Webseite startet nicht") << false;
        QTest::newRow("certificate file missing")
            << QByteArray("MetricsTlsCert=echolotse.crt\r\nMetricsTlsKey=echolotse.key\r\n")
            << QStringLiteral("MetricsTlsCert: ") << false;
    }
    void saidInABox() {
        QFETCH(QByteArray, settings);
        QFETCH(QString, said);
        QFETCH(bool, listening);
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        TempFolder folder;
        QFile ini(folder.File(QStringLiteral("Echolotse.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Options]\r\nServer=127.0.0.1\r\nMetricsPort=" + QByteArray::number(port) +
                  "\r\n" + settings);
        ini.close();
        ApplicationSetup setup;
        setup.appFolder = folder.Path();
        setup.probe = std::make_shared<SilentProbe>();
        Application program(setup);
        QString text;
        bool windowFirst = false;
        // The box runs its own loop: a timer inside it reads and closes it.
        QTimer closer;
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(widget);
                if (box && box->isVisible()) {
                    text = box->text();
                    windowFirst = program.MainWindow().isVisible();
                    box->accept();
                }
            }
        });
        closer.start();
        program.Form_Load();
        QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 10000);
        QVERIFY2(text.contains(said), qPrintable(text));
        QVERIFY(windowFirst);
        const HttpReply reply =
            AskHttp(port, "GET /metrics HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", {}, 2'000);
        QCOMPARE(reply.status != 0, listening);
        program.MainWindow().Unload(kUnloadByProgram);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestWindowServerAccess)
#include "test_window_server_access.moc"
