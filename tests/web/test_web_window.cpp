// The web page from the window program: with MetricsPort set, the composition root serves
// /api/stand with the tray's own sentence for the state, follows each measurement, says "aus"
// when measuring is switched off, and draws today's chart.
#include "HttpAsk.h"
#include "TempFolder.h"
#include "ui/Application.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QtTest>

namespace {

// A probe that answers what the test sets: a reply of 12 ms, or a failure status.
struct SetProbe : EchoProbe {
    // Zero means success; any other value is handed back both as the send result and as the reply
    // status, with a round trip of 0.
    qint32 status = 0;
    bool StartWinsock() override { return true; }
    void StopWinsock() override {}
    QString ResolveHost(const QString&) override { return QStringLiteral("127.0.0.1"); }
    qint32 SendEcho(const QString&, const QString&, EchoReply& reply) override {
        reply.Status = quint32(status);
        reply.RoundTripTime = status == 0 ? 12 : 0;
        return status;
    }
};

// Listening on port 0 lets the system pick a free local port, and the server closes when it goes
// out of scope, so the application can bind that port as its MetricsPort.
quint16 FreePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

class TestWebWindow : public QObject {
    Q_OBJECT
    TempFolder config_;
    TempFolder folder_;
    // Shared, so the test can change status while the application keeps using the same probe.
    std::shared_ptr<SetProbe> probe_ = std::make_shared<SetProbe>();
    std::unique_ptr<Application> app_;
    quint16 port_ = 0;

    QJsonObject Stand() {
        const HttpReply reply =
            AskHttp(port_, "GET /api/stand HTTP/1.1\r\nHost: localhost\r\n\r\n");
        return QJsonDocument::fromJson(reply.body).object();
    }
    // Each call fires one tick and waits up to 10 s for the cycle to finish, so measurements never
    // overlap and the counts stay exact.
    void Measure() {
        emit app_->MainWindow().TickFired();
        QTRY_VERIFY_WITH_TIMEOUT(!app_->Cycle().IsRunning(), 10'000);
    }
    QString Tip() { return app_->Tray().LastRecord().szTip; }

private slots:
    void initTestCase() {
        // Must happen before the Application is built so its settings land in the temporary
        // folder.
        qputenv("XDG_CONFIG_HOME", config_.dir.path().toUtf8());
        port_ = FreePort();
        QFile ini(folder_.File(QStringLiteral("Echolotse.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The ini must be written before the Application is constructed, because MetricsPort here
        // is what makes it serve the page on port_.
        ini.write("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\nMetricsPort=" +
                  QByteArray::number(port_) + "\r\n");
        ini.close();
        app_ = std::make_unique<Application>(ApplicationSetup{folder_.Path(), probe_});
        app_->Form_Load();
    }
    void cleanupTestCase() { app_.reset(); }

    void followsTheMeasurementsWithTheTraysSentence() {
        // QtTest runs the slots in declaration order, so this is the first measurement the counter
        // sees here.
        Measure();
        QJsonObject stand = Stand();
        QCOMPARE(stand["host"].toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(stand["zustand"].toString(), QStringLiteral("gut"));
        QCOMPARE(stand["nummer"].toInt(), 1);
        QCOMPARE(stand["zustandText"].toString(), Tip());
        QCOMPARE(stand["letzte"].toObject()["ms"].toInt(), 12);

        // The next three measurements all fail, taking the counter from 1 to 1 + 3 = 4.
        probe_->status = 11010;
        for (int i = 0; i < 3; ++i)
            Measure();
        stand = Stand();
        QCOMPARE(stand["zustand"].toString(), QStringLiteral("antwortet nicht"));
        QCOMPARE(stand["nummer"].toInt(), 4);
        QCOMPARE(stand["zustandText"].toString(), Tip());
        QCOMPARE(stand["letzte"].toObject()["ok"].toBool(), false);
        // Restored so later test cases measure successfully again.
        probe_->status = 0;
    }

    void todaysChartIsServed() {
        // The ISO date, for example 2024-05-01, forms the chart path /bild/tag/2024-05-01.png.
        const QByteArray day = QDate::currentDate().toString(Qt::ISODate).toLatin1();
        const HttpReply reply =
            AskHttp(port_, "GET /bild/tag/" + day + ".png HTTP/1.1\r\nHost: localhost\r\n\r\n");
        QCOMPARE(reply.status, 200);
        QVERIFY(!QImage::fromData(reply.body, "PNG").isNull());
    }

    void measuringSwitchedOffIsAus() {
        app_->MainWindow().DoPinkChk()->setChecked(false);
        QVERIFY(!app_->State().MeasuringOn);
        // Polled, because the page may take a moment to notice that measuring was switched off.
        QTRY_COMPARE_WITH_TIMEOUT(Stand()["zustand"].toString(), QStringLiteral("aus"), 5'000);
        QCOMPARE(Stand()["messung"].toBool(), false);
        QCOMPARE(Stand()["zustandText"].toString(), Tip());
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestWebWindow)
#include "test_web_window.moc"
