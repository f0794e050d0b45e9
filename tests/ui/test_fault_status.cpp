// The whole program in one process under faults, as its status line tells them: no ICMP socket
// allowed, a read-only program folder, the day's log path taken by a folder. Each fault runs in
// a forked child inside a private network namespace (only loopback), as the unprivileged user
// nobody where a permission is the fault; the child runs the real start sequence, lets the
// one-second timer measure 127.0.0.1 and reports what the status line and the folder hold.
#include "NetNamespace.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "results/PingLog.h"
#include "ui/Application.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Fault { NoIcmpSocket, ReadOnlyFolder, LogPathIsFolder };

int LineCount(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
}

// What the child saw, passed back through a pipe: the status text after two measurements,
// then the names in the folder and the log's rows, one per line.
QByteArray RunFault(Fault fault, const TempFolder& folder, QString* whyNot) {
    const QString logName = PingLog::FileName(QStringLiteral("127.0.0.1"), QDate::currentDate());
    QByteArray report;
    const int code = RunInChild(
        [&](QByteArray& out) -> int {
            QString why;
            if (!TestNet::EnterPrivateNamespace(&why))
                return 20;
            const bool socketsAllowed = fault != Fault::NoIcmpSocket;
            if (!TestNet::WriteSysctl("net/ipv4/ping_group_range",
                                      socketsAllowed ? "0 2147483647" : "1 0"))
                return 21;
            if (fault == Fault::LogPathIsFolder && !QDir(folder.Path()).mkdir(logName))
                return 22;
            if (fault != Fault::LogPathIsFolder) {
                if (chmod(QFile::encodeName(folder.File("Echolotse.ini")).constData(), 0666) != 0 ||
                    chmod(QFile::encodeName(folder.dir.path()).constData(),
                          fault == Fault::ReadOnlyFolder ? 0555 : 0777) != 0)
                    return 23;
                if (!DropToNobody())
                    return kDropFailed;
            }
            {
                Application program({folder.Path(), nullptr});
                program.Form_Load();
                // Two measurements on the one-second timer at least; the status line is blank
                // only while a measurement runs. A slow machine (or the sanitizer build) may need
                // longer for them, so the child waits for them, within a bound.
                QLabel* status = program.MainWindow().StatusBar().TextPanel();
                QTest::qWait(2600);
                QTest::qWaitFor(
                    [&] {
                        // Where echoes fail, the header and two rows of failures.
                        return !status->text().isEmpty() && (fault != Fault::NoIcmpSocket ||
                                                             LineCount(folder.File(logName)) >= 3);
                    },
                    15000);
                out = status->text().toUtf8() + '\n';
            }
            out +=
                QDir(folder.Path())
                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)
                    .join(QLatin1Char('|'))
                    .toUtf8() +
                '\n';
            QFile log(folder.File(logName));
            if (log.open(QIODevice::ReadOnly))
                out += log.readAll();
            return 0;
        },
        &report);
    if (code == 20)
        *whyNot = QStringLiteral("no private network namespace (needs root)");
    else if (code != 0)
        *whyNot = QStringLiteral("the child ended with %1").arg(code);
    return code == 0 ? report : QByteArray();
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaultStatus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void StatusAndFiles_data();
    void StatusAndFiles();

private:
    TempFolder config_;
};

void TestFaultStatus::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.dir.path().toUtf8());
    if (geteuid() != 0 && !TestNet::NamespaceRequired())
        QSKIP("dropping to nobody and a private network namespace need root");
}

void TestFaultStatus::StatusAndFiles_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("status");    // a pattern for the status line
    QTest::addColumn<QString>("files");     // the folder's entries, "|" between them
    QTest::addColumn<QString>("lastField"); // of every log row; empty: no log rows
    const QString log = PingLog::FileName(QStringLiteral("127.0.0.1"), QDate::currentDate());
    QTest::newRow("no ICMP socket")
        << Fault::NoIcmpSocket << QStringLiteral("^11050   \\[ ip general failure \\]$")
        << log + QStringLiteral("|Echolotse.ini") << QStringLiteral("1000");
    QTest::newRow("read-only folder")
        << Fault::ReadOnlyFolder << QStringLiteral("^\\[127\\.0\\.0\\.1\\] = \\d+ ms$")
        << QStringLiteral("Echolotse.ini") << QString();
    QTest::newRow("log path taken by a folder")
        << Fault::LogPathIsFolder << QStringLiteral("^\\[127\\.0\\.0\\.1\\] = \\d+ ms$")
        << log + QStringLiteral("|Echolotse.ini") << QString();
}

void TestFaultStatus::StatusAndFiles() {
    QFETCH(Fault, fault);
    QFETCH(QString, status);
    QFETCH(QString, files);
    QFETCH(QString, lastField);
    TempFolder folder;
    QFile ini(folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\n");
    ini.close();

    QString whyNot;
    const QByteArray report = RunFault(fault, folder, &whyNot);
    chmod(QFile::encodeName(folder.dir.path()).constData(), 0700);
    if (report.isEmpty()) {
        if (whyNot.startsWith(QLatin1String("no private")) && !TestNet::NamespaceRequired())
            QSKIP(qPrintable(whyNot));
        QFAIL(qPrintable(whyNot));
    }
    QList<QByteArray> lines = report.split('\n');
    QVERIFY2(lines.size() >= 2, report.constData());
    const QString statusText = QString::fromUtf8(lines.takeFirst());
    QVERIFY2(QRegularExpression(status).match(statusText).hasMatch(), qPrintable(statusText));
    QCOMPARE(QString::fromUtf8(lines.takeFirst()), files);
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lastField.isEmpty()) {
        QVERIFY2(lines.isEmpty(), report.constData());
        return;
    }
    // The header, then at least two measurements, each a failure written as 1000.
    QVERIFY2(lines.size() >= 3, report.constData());
    QCOMPARE(lines.takeFirst(), QByteArray("Time,TimeInSec,IntervalInSec,PingInMilliSec\r"));
    for (const QByteArray& row : lines)
        QVERIFY2(row.endsWith(',' + lastField.toUtf8() + '\r'), row.constData());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestFaultStatus)
#include "test_fault_status.moc"
