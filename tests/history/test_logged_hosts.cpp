// The hosts with log files in a real folder: only names the program itself gives a day's log
// count (a bad date, another suffix, a folder are passed over), each host once; and the host
// list: the measured host first in its own spelling, never twice.
#include "TempFolder.h"
#include "history/LoggedHosts.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestLoggedHosts : public QObject {
    Q_OBJECT
private slots:
    void hostsOfAFolder() {
        TempFolder folder;
        for (const char* name :
             {"ROUTER@2026.12.01-PINGPROTOKOLL.CSV", "ROUTER@2026.12.02-PINGPROTOKOLL.CSV",
              "127.0.0.1@2026.12.02-PINGPROTOKOLL.CSV", "2001-DB8--1@2026.12.02-PINGPROTOKOLL.CSV",
              "A@B@2026.12.02-PINGPROTOKOLL.CSV", "BAD@2026.13.40-PINGPROTOKOLL.CSV",
              "OTHER@2026.12.02-PINGPROTOKOLL.TXT", "lower@2026.12.02-PingProtokoll.csv",
              "Echolotse.ini"}) {
            QFile file(folder.File(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QVERIFY(QDir(folder.Path()).mkdir(QStringLiteral("DIR@2026.12.02-PINGPROTOKOLL.CSV")));
        QCOMPARE(HostsWithLogFiles(folder.Path()),
                 QStringList({"127.0.0.1", "2001-DB8--1", "A@B", "ROUTER"}));
        QCOMPARE(HostsWithLogFiles(folder.File(QStringLiteral("fehlt/"))), QStringList());
    }

    void choices_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<QStringList>("choices");
        const QStringList logged{"127.0.0.1", "LOCALHOST", "ROUTER"};
        QTest::newRow("measured has files")
            << "localhost" << logged << QStringList{"localhost", "127.0.0.1", "ROUTER"};
        QTest::newRow("measured has none")
            << "neu.example" << logged
            << QStringList{"neu.example", "127.0.0.1", "LOCALHOST", "ROUTER"};
        QTest::newRow("no measured host") << "" << logged << logged;
    }
    void choices() {
        QFETCH(QString, current);
        QFETCH(QStringList, logged);
        QFETCH(QStringList, choices);
        QCOMPARE(HostChoices(current, logged), choices);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLoggedHosts)
#include "test_logged_hosts.moc"
