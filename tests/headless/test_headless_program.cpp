// The program without a window, against a fake probe in a temp folder: it measures from the
// start whatever PingOnStartup says, writes each status text as a dated line and each sample
// as a log row, and takes a changed host from the settings file when told to read it again.
#include "FakeClock.h"
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "headless/HeadlessProgram.h"
#include "results/PingLog.h"

#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Called on the measurement's worker thread; the test reads what it saw on its own.
struct FakeProbe : EchoProbe {
    QStringList Resolved() const {
        QMutexLocker lock(&mutex);
        return resolved;
    }
    bool StartWinsock() override { return true; }
    void StopWinsock() override {}
    QString ResolveHost(const QString& host) override {
        QMutexLocker lock(&mutex);
        resolved << host;
        return host == QLatin1String("nowhere") ? QString() : QStringLiteral("192.0.2.7");
    }
    qint32 SendEcho(const QString&, const QString&, EchoReply& reply) override {
        reply.RoundTripTime = 7;
        return 0;
    }

private:
    mutable QMutex mutex;
    QStringList resolved;
};

void WriteSettings(const TempFolder& folder, const QByteArray& text) {
    WriteBytes(folder.File("Echolotse.ini"), text);
}

// The program over a temp folder with the given settings, its standard output in a file there.
struct Run {
    TempFolder folder;
    std::shared_ptr<FakeProbe> probe = std::make_shared<FakeProbe>();
    FakeClock clock;
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    std::unique_ptr<HeadlessProgram> program;

    explicit Run(const QByteArray& settings) {
        WriteSettings(folder, settings);
        out = std::fopen(QFile::encodeName(folder.File("stdout.txt")).constData(), "w");
        err = std::fopen(QFile::encodeName(folder.File("stderr.txt")).constData(), "w");
        program = std::make_unique<HeadlessProgram>(
            HeadlessSetup{folder.Path(), probe, &clock, out, err});
        program->Start();
    }
    ~Run() {
        program.reset();
        std::fclose(out);
        std::fclose(err);
    }
    // What the program wrote to its standard output so far (it flushes every line).
    QByteArray Lines() const { return ReadBytes(folder.File("stdout.txt")); }
    QString Said() const { return QString::fromLocal8Bit(ReadBytes(folder.File("stderr.txt"))); }
    QString Settings() const { return folder.File("Echolotse.ini"); }
    QByteArray Log(const QString& host) const {
        return ReadBytes(folder.File(PingLog::FileName(host, clock.now.date())));
    }
};

} // namespace

class TestHeadlessProgram : public QObject {
    Q_OBJECT
private slots:
    void measuresFromTheStartAndWritesLinesAndRows() {
        Run run("[Options]\r\nInterval=0\r\nServer=router\r\nPingOnStartup=0\r\n");
        QVERIFY(run.program->State().MeasuringOn);
        QTRY_VERIFY_WITH_TIMEOUT(run.Lines().count('\n') >= 2, 10'000);
        QCOMPARE(run.probe->Resolved().first(), QString("router"));
        const QByteArray lines = run.Lines();
        QVERIFY2(lines.startsWith("2001-03-05 10:15:00 [192.0.2.7] = 7 ms\n"), lines.constData());
        QCOMPARE(lines.count('\n'), lines.count("[192.0.2.7] = 7 ms\n")); // no blank lines
        const QByteArray log = run.Log("router");
        QVERIFY2(log.startsWith("Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n"),
                 log.constData());
        QVERIFY(log.contains(",36900,1,7\r\n"));
    }

    void failedLookupIsALineWithoutRow() {
        Run run("[Options]\r\nInterval=0\r\nServer=nowhere\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!run.Lines().isEmpty(), 10'000);
        QVERIFY(run.Lines().startsWith("2001-03-05 10:15:00 DNS-Fehler: Name OK?\n"));
        QVERIFY(!QFile::exists(run.folder.File(PingLog::FileName("nowhere", QDate(2001, 3, 5)))));
    }

    void readingTheSettingsAgainTakesTheNewHostAndInterval() {
        Run run("[Options]\r\nInterval=0\r\nServer=first\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!run.Lines().isEmpty(), 10'000);
        WriteSettings(run.folder, "[Options]\r\nInterval=1\r\nServer=second\r\n");
        run.program->ReloadSettings();
        QCOMPARE(run.program->State().HostName, QString("second"));
        QCOMPARE(int(run.program->State().IntervalSeconds), 2);
        QVERIFY(run.program->State().MeasuringOn);
        QTRY_VERIFY_WITH_TIMEOUT(!run.Log("second").isEmpty(), 10'000);
    }

    // Reading the settings again (SIGHUP) when nothing changed writes nothing: the file keeps
    // its inode and its time stamp, however often it is asked.
    void readingAgainUnchangedWritesNothing() {
        Run run("[Options]\r\nInterval=0\r\nServer=first\r\n");
        struct stat before {};
        QCOMPARE(stat(QFile::encodeName(run.Settings()).constData(), &before), 0);
        for (int i = 0; i < 50; ++i)
            run.program->ReloadSettings();
        struct stat after {};
        QCOMPARE(stat(QFile::encodeName(run.Settings()).constData(), &after), 0);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    }

    // A settings file that became unreadable (chmod 000, run as nobody: root reads anything), a
    // FIFO or too large when it is read again: host and interval stay, the program says why on
    // stderr, and the file is not touched.
    void refusedFileAtAReloadKeepsTheSettings_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("chmod 000") << "unreadable";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("over the limit") << "large";
    }
    void refusedFileAtAReloadKeepsTheSettings() {
        QFETCH(QString, kind);
        QByteArray report;
        const int result = RunAsNobody(
            [&](QByteArray& said) {
                Run run("[Options]\r\nInterval=1\r\nServer=first\r\n");
                const QByteArray name = QFile::encodeName(run.Settings());
                if (kind == "unreadable") {
                    chmod(name.constData(), 0);
                } else if (kind == "fifo") {
                    unlink(name.constData());
                    mkfifo(name.constData(), 0600);
                } else {
                    WriteSettings(run.folder, "[Options]\r\nServer=second\r\n" +
                                                  QByteArray(kIniMaxFileBytes, ';'));
                }
                struct stat before {};
                lstat(name.constData(), &before);
                run.program->ReloadSettings();
                struct stat after {};
                lstat(name.constData(), &after);
                said = run.program->State().HostName.toUtf8() + '|' +
                       QByteArray::number(run.program->State().IntervalSeconds) + '|' +
                       run.Said().toUtf8() + '|' +
                       QByteArray::number(after.st_ino == before.st_ino &&
                                          after.st_mtim.tv_nsec == before.st_mtim.tv_nsec);
                return 0;
            },
            &report);
        QCOMPARE(result, 0);
        const QList<QByteArray> seen = report.split('|');
        QCOMPARE(seen.size(), 4);
        QCOMPARE(seen[0], QByteArray("first"));
        QCOMPARE(seen[1], QByteArray("2"));
        QVERIFY2(seen[2].contains("Die bisherigen Einstellungen bleiben in Kraft."),
                 seen[2].constData());
        QCOMPARE(seen[3], QByteArray("1"));
    }

    // At start a refused file leaves the defaults in force and says so.
    void refusedFileAtStartIsSaid() {
        TempFolder folder;
        QCOMPARE(mkfifo(QFile::encodeName(folder.File("Echolotse.ini")).constData(), 0600), 0);
        std::FILE* err = std::fopen(QFile::encodeName(folder.File("stderr.txt")).constData(), "w");
        std::FILE* out = std::fopen("/dev/null", "w");
        FakeClock clock;
        {
            HeadlessProgram program(
                HeadlessSetup{folder.Path(), std::make_shared<FakeProbe>(), &clock, out, err});
            program.Start();
            QCOMPARE(program.State().HostName, QString("www.meine-homepage.example"));
        }
        std::fclose(err);
        std::fclose(out);
        QCOMPARE(QString::fromUtf8(ReadBytes(folder.File("stderr.txt"))),
                 QString("Die Einstellungsdatei Echolotse.ini ist keine gewöhnliche Datei und wird "
                         "weder gelesen noch geschrieben. Es gelten die Voreinstellungen.\n"));
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHeadlessProgram)
#include "test_headless_program.moc"
