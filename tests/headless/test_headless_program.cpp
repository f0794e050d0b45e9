// The program without a window, against a fake probe in a temp folder: it measures from the
// start whatever PingOnStartup says, writes each status text as a dated line and each sample
// as a log row, and takes a changed host from the settings file when told to read it again.
#include "FakeClock.h"
#include "FileBytes.h"
#include "TempFolder.h"
#include "headless/HeadlessProgram.h"
#include "results/PingLog.h"

#include <QtTest>

#include <cstdio>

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
    std::unique_ptr<HeadlessProgram> program;

    explicit Run(const QByteArray& settings) {
        WriteSettings(folder, settings);
        out = std::fopen(QFile::encodeName(folder.File("stdout.txt")).constData(), "w");
        program =
            std::make_unique<HeadlessProgram>(HeadlessSetup{folder.Path(), probe, &clock, out});
        program->Start();
    }
    ~Run() {
        program.reset();
        std::fclose(out);
    }
    // What the program wrote to its standard output so far (it flushes every line).
    QByteArray Lines() const { return ReadBytes(folder.File("stdout.txt")); }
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
};

QTEST_GUILESS_MAIN(TestHeadlessProgram)
#include "test_headless_program.moc"
