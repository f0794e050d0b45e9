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

QByteArray ReadAll(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    QByteArray all;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        all.append(buffer, qsizetype(n));
    return all;
}

void WriteSettings(const TempFolder& folder, const QByteArray& text) {
    WriteBytes(folder.File("Echolotse.ini"), text);
}

} // namespace

class TestHeadlessProgram : public QObject {
    Q_OBJECT
private slots:
    void measuresFromTheStartAndWritesLinesAndRows() {
        TempFolder folder;
        WriteSettings(folder, "[Options]\r\nInterval=0\r\nServer=router\r\nPingOnStartup=0\r\n");
        auto probe = std::make_shared<FakeProbe>();
        FakeClock clock;
        std::FILE* out = std::tmpfile();
        HeadlessProgram program({folder.Path(), probe, &clock, out});
        program.Start();
        QVERIFY(program.State().MeasuringOn);
        QTRY_VERIFY_WITH_TIMEOUT(probe->Resolved().size() >= 2, 10'000);
        QCOMPARE(probe->Resolved().first(), QString("router"));
        const QByteArray lines = ReadAll(out);
        QVERIFY2(lines.startsWith("2001-03-05 10:15:00 [192.0.2.7] = 7 ms\n"), lines.constData());
        QCOMPARE(lines.count('\n'), lines.count("[192.0.2.7] = 7 ms\n")); // no blank lines
        const QByteArray log =
            ReadBytes(folder.File(PingLog::FileName("router", QDate(2001, 3, 5))));
        QVERIFY2(log.startsWith("Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n"),
                 log.constData());
        QVERIFY(log.contains(",36900,1,7\r\n"));
        std::fclose(out);
    }

    void failedLookupIsALineWithoutRow() {
        TempFolder folder;
        WriteSettings(folder, "[Options]\r\nInterval=0\r\nServer=nowhere\r\n");
        auto probe = std::make_shared<FakeProbe>();
        FakeClock clock;
        std::FILE* out = std::tmpfile();
        HeadlessProgram program({folder.Path(), probe, &clock, out});
        program.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!probe->Resolved().isEmpty(), 10'000);
        QCOMPARE(ReadAll(out), QByteArray("2001-03-05 10:15:00 DNS-Fehler: Name OK?\n"));
        QVERIFY(!QFile::exists(folder.File(PingLog::FileName("nowhere", QDate(2001, 3, 5)))));
        std::fclose(out);
    }

    void readingTheSettingsAgainTakesTheNewHostAndInterval() {
        TempFolder folder;
        WriteSettings(folder, "[Options]\r\nInterval=0\r\nServer=first\r\n");
        auto probe = std::make_shared<FakeProbe>();
        FakeClock clock;
        std::FILE* out = std::tmpfile();
        HeadlessProgram program({folder.Path(), probe, &clock, out});
        program.Start();
        QTRY_VERIFY_WITH_TIMEOUT(!probe->Resolved().isEmpty(), 10'000);
        WriteSettings(folder, "[Options]\r\nInterval=1\r\nServer=second\r\n");
        program.ReloadSettings();
        QCOMPARE(program.State().HostName, QString("second"));
        QCOMPARE(int(program.State().IntervalSeconds), 2);
        QVERIFY(program.State().MeasuringOn);
        QTRY_VERIFY_WITH_TIMEOUT(probe->Resolved().last() == QLatin1String("second"), 10'000);
        std::fclose(out);
    }
};

QTEST_GUILESS_MAIN(TestHeadlessProgram)
#include "test_headless_program.moc"
