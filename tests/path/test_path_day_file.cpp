// The path day file: one row per hop and minute (per round beyond a minute's interval) with the
// minute's counts, least, median and largest round trip; CR LF; a minute's rows whole or not at
// all; a link or a FIFO at the name neither written through nor blocking; read back, the same
// figures as the rounds gave.
#include "FileBytes.h"
#include "RunInChild.h"
#include "ScriptedRounds.h"
#include "TempFolder.h"
#include "common/FileSizeLimitSignal.h"
#include "path/PathDayFile.h"
#include "path/PathDayRows.h"
#include "path/PathDayWriter.h"
#include "results/PingLog.h"

#include <QtTest>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

const QStringList kLab{"10.99.0.1", "10.99.1.2", "10.99.2.2", "10.99.3.2"};
const QDate kDay(2026, 12, 14);
const QByteArray kHeader = "Time,TimeInSec,Hop,Address,Sent,Lost,MinMs,MedianMs,MaxMs";

// The script's rounds, the first at the given local time of kDay.
std::vector<PathRound> RoundsAt(const QTime& first, const PathScript& script, int count) {
    const qint64 shift = QDateTime(kDay, first).toMSecsSinceEpoch() - kFirstRoundMs;
    std::vector<PathRound> rounds = ScriptedRounds(script, count);
    for (PathRound& round : rounds) {
        round.startedAtMs += shift;
        for (HopProbe& probe : round.hops)
            probe.sentAtMs += shift;
    }
    return rounds;
}

QString Time(int second) {
    return PingLog::LocaleTimeText(QTime(0, 0).addSecs(second));
}

void Record(const QString& folder, const std::vector<PathRound>& rounds, int intervalMs,
            const QString& host = "ziel") {
    PathDayWriter writer(folder);
    for (const PathRound& round : rounds)
        writer.Add(host, round, intervalMs);
}

} // namespace

class TestPathDayFile : public QObject {
    Q_OBJECT
private:
    TempFolder folder_;
    QString FilePath(const QString& host = "ziel") const {
        return folder_.File(PathDayFileName(host, kDay));
    }

private slots:
    void init() {
        QDir(folder_.Path()).removeRecursively();
        QDir().mkpath(folder_.Path());
    }

    void fileName_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("name");
        QTest::newRow("name") << "router.example"
                              << "ROUTER.EXAMPLE@2026.12.14-STRECKE.CSV";
        QTest::newRow("IPv4") << "10.99.3.2"
                              << "10.99.3.2@2026.12.14-STRECKE.CSV";
        QTest::newRow("IPv6") << "2001:db8::1"
                              << "2001-DB8--1@2026.12.14-STRECKE.CSV";
    }
    void fileName() {
        QFETCH(QString, host);
        QFETCH(QString, name);
        QCOMPARE(PathDayFileName(host, kDay), name);
        // The host part is the ping log's.
        QCOMPARE(PingLog::FileName(host, kDay).section(u'@', 0, 0), name.section(u'@', 0, 0));
    }

    void median_data() {
        QTest::addColumn<QList<double>>("values");
        QTest::addColumn<double>("median");
        QTest::newRow("one") << QList<double>{5} << 5.0;
        QTest::newRow("odd") << QList<double>{3, 1, 2} << 2.0;
        QTest::newRow("even") << QList<double>{4, 1, 3, 2} << 2.5;
        QTest::newRow("equal middle") << QList<double>{7, 1, 7, 9} << 7.0;
    }
    void median() {
        QFETCH(QList<double>, values);
        QFETCH(double, median);
        QCOMPARE(MedianOf({values.begin(), values.end()}), median);
    }

    // 90 rounds a second from 10:15:00: the minute 10:15 whole, 10:16 half; hop 3 and the host
    // lose every fifth request, hop 2 never answers.
    void rowsPerMinute() {
        Record(folder_.Path(), RoundsAt(QTime(10, 15), {kLab, {0, -1, 5, 5}}, 90), 1000);
        const QByteArray bytes = ReadBytes(FilePath());
        QVERIFY(bytes.endsWith("\r\n"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast(); // after the last line end
        const QString t1 = Time(36900), t2 = Time(36960);
        // Rounds 0..59: hop h answers after h ms + 0, 0.1, 0.2 ms in turn; rounds 4, 9, … lost.
        const QStringList expected{
            kHeader,
            t1 + ",36900,1,10.99.0.1,60,0,1,1.1,1.2",
            t1 + ",36900,2,???,60,60,,,",
            t1 + ",36900,3,10.99.2.2,60,12,3,3.1,3.2",
            t1 + ",36900,4,10.99.3.2,60,12,4,4.1,4.2",
            t2 + ",36960,1,10.99.0.1,30,0,1,1.1,1.2",
            t2 + ",36960,2,???,30,30,,,",
            t2 + ",36960,3,10.99.2.2,30,6,3,3.1,3.2",
            t2 + ",36960,4,10.99.3.2,30,6,4,4.1,4.2",
        };
        QStringList seen;
        for (const QByteArray& line : lines)
            seen << QString::fromUtf8(line.chopped(1));
        QCOMPARE(seen, expected);
    }

    // A hop balanced over two routers has a row per address; nothing is written beyond the
    // host's hop (the first round lost the host's answer and found it a hop further); a
    // restart within the minute is read back as one minute.
    void rowsPerAddressUpToTheHost() {
        auto rounds = RoundsAt(QTime(10, 15), {kLab, {0, 0, 0, 0}}, 60);
        for (size_t n = 0; n < rounds.size(); ++n) {
            PathRound& round = rounds[n];
            if (n % 2 == 1)
                round.hops[1].from = Address("10.99.5.2");
            if (n == 0) {
                round.hops[3].outcome = HopOutcome::NoAnswer;
                round.hops[3].from.reset();
                HopProbe beyond = rounds[1].hops[3];
                beyond.hop = 5;
                round.hops.push_back(beyond);
            }
        }
        PathFigures figures;
        figures.Reset("ziel");
        for (size_t part : {0, 1}) { // the program ends after half a minute and starts again
            PathDayWriter writer(folder_.Path());
            for (size_t n = part * 30; n < part * 30 + 30; ++n) {
                figures.AddRound(rounds[n]);
                writer.Add("ziel", rounds[n], 1000, figures.HostHop());
            }
        }
        QStringList seen;
        for (const QByteArray& line : ReadBytes(FilePath()).split('\n'))
            seen << QString::fromUtf8(line).section(u',', 2, 5);
        // The second part took the first part's rows over: one row per hop, address and minute.
        const QStringList minute{"1,10.99.0.1,60,0", "2,10.99.1.2,30,0", "2,10.99.5.2,30,0",
                                 "3,10.99.2.2,60,0", "4,10.99.3.2,60,1"};
        QCOMPARE(seen, QStringList{"Hop,Address,Sent,Lost"} + minute + QStringList{""});
        // Least and largest of both parts exactly; the median of the minute.
        QVERIFY(ReadBytes(FilePath()).contains(",1,10.99.0.1,60,0,1,1.1,1.2\r\n"));

        const auto groups = ReadPathDayGroups(folder_.Path(), "ziel", kDay);
        QVERIFY(groups);
        QCOMPARE(groups->size(), size_t(1));
        const auto day = ReadPathDay(folder_.Path(), "ziel", kDay);
        QVERIFY(day);
        QCOMPARE(day->rows.size(), size_t(4));
        QCOMPARE(day->rows[1].sent, 60);
        QCOMPARE(day->rows[3].sent, 60);
        QCOMPARE(day->rows[3].lost, 1);
        QVERIFY(day->changes.empty());
        QCOMPARE(day->routes.size(), size_t(1));
        QCOMPARE(day->routes[0].addresses[1], QString("10.99.1.2 / 10.99.5.2"));
    }

    // With an interval beyond a minute each round is its own row at its own second; a second
    // writer (a restart) appends without a second header.
    void rowsPerRound() {
        Record(folder_.Path(), RoundsAt(QTime(8, 0, 7), {kLab, {0, 0, 0, 0}, true, 8, 120'000}, 2),
               120'000);
        Record(folder_.Path(), RoundsAt(QTime(8, 4, 7), {kLab, {0, 0, 0, 0}, true, 8, 120'000}, 1),
               120'000);
        const QList<QByteArray> lines = ReadBytes(FilePath()).split('\n');
        QCOMPARE(lines.size(), 1 + 3 * 4 + 1);
        QCOMPARE(lines.count(kHeader + '\r'), 1);
        QVERIFY(lines[1].startsWith(Time(28807).toUtf8() + ",28807,1,10.99.0.1,1,0,1,1,1\r"));
        QVERIFY(lines[5].startsWith(Time(28927).toUtf8() + ",28927,1,10.99.0.1,1,0,1.1,1.1,1.1"));
        QVERIFY(lines[9].startsWith(Time(29047).toUtf8() + ",29047,1,"));
    }

    // Read back, the day's figures are those of the rounds: counts, least and largest exactly.
    void readBackEqualsWritten_data() {
        QTest::addColumn<QStringList>("addresses");
        QTest::addColumn<QList<int>>("lossEvery");
        QTest::newRow("IPv4 with loss and a silent hop") << kLab << QList<int>{0, -1, 5, 5};
        QTest::newRow("IPv6 limited router")
            << QStringList{"2001:db8::1", "2001:db8:1::2", "2001:db8:3::2"} << QList<int>{3, 0, 0};
    }
    void readBackEqualsWritten() {
        QFETCH(QStringList, addresses);
        QFETCH(QList<int>, lossEvery);
        const auto rounds = RoundsAt(QTime(9, 30), {addresses, lossEvery}, 200);
        Record(folder_.Path(), rounds, 1000);
        PathFigures live(26LL * 3600 * 1000);
        live.Reset("ziel");
        for (const PathRound& round : rounds)
            live.AddRound(round);
        const PathSnapshot want = live.Snapshot();

        const auto day = ReadPathDay(folder_.Path(), "ziel", kDay);
        QVERIFY(day);
        QCOMPARE(day->host, QString("ziel"));
        QCOMPARE(day->verdict, want.verdict);
        QCOMPARE(day->reachesHost, true);
        QCOMPARE(day->rows.size(), want.rows.size());
        for (size_t i = 0; i < want.rows.size(); ++i) {
            const HopRow& got = day->rows[i];
            const HopRow& was = want.rows[i];
            QCOMPARE(got.hop, was.hop);
            QCOMPARE(got.addressText, was.addressText);
            QCOMPARE(got.sent, was.sent);
            QCOMPARE(got.lost, was.lost);
            QCOMPARE(got.silent, was.silent);
            QCOMPARE(got.bestMs, was.bestMs);
            QCOMPARE(got.worstMs, was.worstMs);
            QVERIFY(!got.jitterMs); // the file keeps no successive round trips
            // One timeline sample per minute's row: 200 rounds from 9:30:00 span four minutes.
            QCOMPARE(day->timelines[i].samples.size(), size_t(4));
            QCOMPARE(day->timelines[i].samples[0].atMs,
                     QDateTime(kDay, QTime(9, 30)).toMSecsSinceEpoch());
        }
    }

    // A recorded day's verdict weighs the whole day, not its last minutes: loss from hop 3 in
    // the first ten of forty minutes is the day's finding.
    void recordedDayIsJudgedWhole() {
        std::vector<PathRound> rounds = RoundsAt(QTime(9, 0), {kLab, {0, 0, 5, 5}}, 600);
        const auto after = RoundsAt(QTime(9, 10), {kLab, {0, 0, 0, 0}}, 1800);
        rounds.insert(rounds.end(), after.begin(), after.end());
        Record(folder_.Path(), rounds, 1000);
        const auto day = ReadPathDay(folder_.Path(), "ziel", kDay);
        QVERIFY(day);
        QCOMPARE(day->verdict, QString("Verlust ab Hop 3 (10.99.2.2), er reicht bis zum Ziel: die "
                                       "Strecke hinter Ihrem Router"));
    }

    // Rows that are no rows are passed over, the rest read.
    void damagedLinesArePassedOver() {
        const QByteArray good = "10:00:00,36000,1,10.99.0.1,60,3,0.5,0.7,2\r\n";
        WriteBytes(FilePath(), kHeader + "\r\n" + good + "garbage\r\n" +
                                   "10:00:00,36000,2,10.99.1.2,60,70,1,1,1\r\n" + // lost > sent
                                   "10:00:00,36000,2,10.99.1.2,60,0,2,1,3\r\n" +  // min > median
                                   "10:00:00,36000,2,not-an-address,60,0,1,1,1\r\n" +
                                   "10:00:00,99999,2,10.99.1.2,60,0,1,1,1\r\n" +
                                   "10:00:00,36000,31,10.99.1.2,60,0,1,1,1\r\n" +
                                   "10:00:00,36000,2,???,60,60,1,1,1\r\n" +  // lost with times
                                   "10:00:00,36000,2,10.99.1.2,60,0,1,1,1"); // cut off
        const auto day = ReadPathDay(folder_.Path(), "ziel", kDay);
        QVERIFY(day);
        QCOMPARE(day->rows.size(), size_t(1));
        QCOMPARE(day->rows[0].sent, 60);
        QCOMPARE(day->rows[0].lost, 3);
        QCOMPARE(*day->rows[0].bestMs, 0.5);
        QCOMPARE(*day->rows[0].worstMs, 2.0);
    }

    // A link at the file's name is neither written through nor read; a FIFO neither blocks the
    // writer nor the reader, and nothing is written into it.
    void nothingButAFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link") << "link";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
    }
    void nothingButAFile() {
        QFETCH(QString, kind);
        const QString target = folder_.File("elsewhere.csv");
        const QByteArray before = kHeader + "\r\n10:00:00,36000,1,10.99.0.1,1,0,1,1,1\r\n";
        WriteBytes(target, before);
        const QByteArray name = QFile::encodeName(FilePath());
        if (kind == "link")
            QCOMPARE(symlink(QFile::encodeName(target).constData(), name.constData()), 0);
        else if (kind == "fifo")
            QCOMPARE(mkfifo(name.constData(), 0600), 0);
        else
            QVERIFY(QDir().mkdir(FilePath()));
        Record(folder_.Path(), RoundsAt(QTime(10, 15), {kLab, {0, 0, 0, 0}}, 70), 1000);
        QVERIFY(!ReadPathDay(folder_.Path(), "ziel", kDay));
        QCOMPARE(ReadBytes(target), before);
        struct stat status {};
        QCOMPARE(lstat(name.constData(), &status), 0);
        QVERIFY(!S_ISREG(status.st_mode));
    }

    // At the file-size limit a minute's rows land whole or not at all: the file keeps whole
    // minutes, and the next minute is written when there is room again.
    void wholeMinutesOnly() {
        const auto rounds = RoundsAt(QTime(10, 15), {kLab, {0, 0, 0, 0}}, 120);
        Record(folder_.Path(), {rounds.begin(), rounds.begin() + 60}, 1000);
        const QByteArray first = ReadBytes(FilePath());
        QCOMPARE(first.count('\n'), 1 + 4);
        const int result = RunInChild([&] {
            IgnoreFileSizeLimitSignal();
            // Room for two of the next minute's four rows.
            const rlim_t room = rlim_t(first.size() + first.size() / 3);
            const rlimit limit{room, room};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            Record(folder_.Path(), {rounds.begin() + 60, rounds.end()}, 1000);
            return 0;
        });
        QCOMPARE(result, 0);
        QCOMPARE(ReadBytes(FilePath()), first);
        Record(folder_.Path(), {rounds.begin() + 60, rounds.end()}, 1000);
        QCOMPARE(ReadBytes(FilePath()).count('\n'), 1 + 8);
    }

    // A file beyond the reader's bound is not a day of this program: nothing is read.
    void oversizedFileIsNotRead() {
        QFile file(FilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(kHeader + "\r\n10:00:00,36000,1,10.99.0.1,1,0,1,1,1\r\n");
        QVERIFY(file.resize(kPathDayReadLimit + 1));
        file.close();
        QVERIFY(!ReadPathDay(folder_.Path(), "ziel", kDay));
        QVERIFY(!ReadPathDay(folder_.Path(), "nobody", kDay)); // no file at all
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPathDayFile)
#include "test_path_day_file.moc"
