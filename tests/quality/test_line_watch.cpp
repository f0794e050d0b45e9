// The line states as the program runs them: tables of outcome sequences go in (steady random
// loss at several rates, outages inside lossy stretches, measuring switched off, another host,
// thresholds off, a slow round trip) on a fake clock, the changes of state come out; and the
// bubbles the user sees, with the episode that lets each replace the one before. Then the
// pieces: the sliding window, the run that makes an outage, and the German texts.
#include "quality/LineAlerts.h"
#include "quality/LineTexts.h"
#include "quality/LossWindow.h"
#include "quality/OutageRun.h"

#include <QtTest>

#include <random>

namespace {

const QString kHost = QStringLiteral("127.0.0.1");
const QDateTime kStart{QDate(2026, 12, 13), QTime(10, 0, 0)};

struct RecordingNotifier : Notifier {
    QList<HostAlert> alerts;
    void Notify(const HostAlert& alert) override { alerts.append(alert); }
};

// Plays a sequence written as blank-separated steps, intervalSeconds apart on a fake clock:
//   ".*300"   300 replies of 12 ms          "x*30"   30 time-outs (11010)
//   "L40*600" 600 measurements, each lost with 40 % (a fixed pseudo-random sequence)
//   "r150*60" 60 replies of 150 ms          "xx.x"   one outcome per character ('.' or 'x')
//   "|"       measuring switched off        "H"      another host from here on
// Every change of state is written as D (antwortet nicht), U (antwortet wieder), B (schlecht),
// G (gut again), lower case where the user is not told; blank-separated, in order.
struct Player {
    RecordingNotifier notifier;
    LineAlerts alerts{notifier};
    qint32 intervalSeconds = 1;
    std::mt19937 random{20261213};
    QDateTime time = kStart;
    QString host = kHost;
    QStringList changes;
    qint32 run = 0;
    qint32 longestRun = 0; // the longest run of failures in the lossy steps

    void Measure(bool reply, qint32 ms, bool lossy) {
        MeasurementOutcome o;
        o.host = host;
        o.address = kHost;
        o.intervalSeconds = intervalSeconds;
        o.time = time;
        o.status = reply ? 0 : 11010;
        o.roundTripMs = reply ? ms : -1;
        o.statusText = reply ? QStringLiteral("[127.0.0.1] = %1 ms").arg(ms)
                             : QStringLiteral("11010   [ ip req timed out ]");
        run = reply ? 0 : run + 1;
        if (lossy)
            longestRun = qMax(longestRun, run);
        const LineChange c = alerts.Measured(o);
        auto note = [&](const char* letter, bool told) {
            changes << (told ? QString::fromLatin1(letter) : QString::fromLatin1(letter).toLower());
        };
        if (c.reach.kind == Reachability::WentDown)
            note("D", c.reach.announce);
        if (c.reach.kind == Reachability::CameBack)
            note("U", c.reach.announce);
        if (c.quality == QualityChange::WentBad)
            note("B", c.announceQuality);
        if (c.quality == QualityChange::WentGood)
            note("G", c.announceQuality);
        time = time.addSecs(intervalSeconds);
    }

    QString Play(const QString& steps) {
        for (const QString& step : steps.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (step == QLatin1String("|")) {
                alerts.MeasuringStopped();
                continue;
            }
            if (step == QLatin1String("H")) {
                host = QStringLiteral("127.0.0.2");
                continue;
            }
            const qsizetype star = step.indexOf(QLatin1Char('*'));
            if (star < 0) {
                for (QChar c : step)
                    Measure(c == QLatin1Char('.'), 12, false);
                continue;
            }
            const int count = step.mid(star + 1).toInt();
            const QString what = step.left(star);
            for (int i = 0; i < count; ++i) {
                if (what == QLatin1String("."))
                    Measure(true, 12, false);
                else if (what == QLatin1String("x"))
                    Measure(false, -1, false);
                else if (what.startsWith(QLatin1Char('L')))
                    Measure(int(random() % 100) >= what.mid(1).toInt(), 12, true);
                else if (what.startsWith(QLatin1Char('r')))
                    Measure(true, what.mid(1).toInt(), false);
                else
                    qFatal("unknown step %s", qPrintable(step));
            }
        }
        return changes.join(QLatin1Char(' '));
    }
};

} // namespace

class TestLineWatch : public QObject {
    Q_OBJECT
private slots:
    void sequences_data() {
        QTest::addColumn<QString>("options"); // "key=value" blank-separated; empty: defaults
        QTest::addColumn<int>("interval");
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("stateAtEnd");
        QTest::addColumn<int>("runsOfAtLeast"); // the lossy steps had a run this long
        auto row = [](const char* name, const char* options, int interval, const char* steps,
                      const char* expected, const char* state, int runs = 0) {
            QTest::newRow(name) << QString::fromLatin1(options) << interval
                                << QString::fromLatin1(steps) << QString::fromLatin1(expected)
                                << QString::fromUtf8(state) << runs;
        };
        // Steady loss at any rate: one message when it turns bad, one when it is good again,
        // nothing between, though runs of three and more failures come again and again.
        row("steady 5 %", "", 1, ".*300 L5*3600 .*900", "B G", "gut");
        row("steady 25 %", "", 1, ".*300 L25*3600 .*900", "B G", "gut", 5);
        row("steady 40 %", "", 1, ".*300 L40*3600 .*900", "B G", "gut", 8);
        row("steady 60 %", "", 1, ".*300 L60*1800 .*900", "B G", "gut", 12);
        row("steady 100 %: an outage, not a bad line", "", 1, ".*300 x*600 .*900", "D U", "gut");
        row("still 40 % at the end", "", 1, ".*300 L40*900", "B", "schlecht");
        row("1 % stays good", "", 1, ".*300 L1*3600", "", "gut");
        // A few failures in a row inside a lossy stretch are part of it; a host that stops
        // answering there is reported once the run is longer than the loss makes likely
        // (16 at 40 %), and its return once; the line is still bad after it.
        row("short outage inside 25 %", "", 1, ".*300 L25*600 x*6 L25*600 .*900", "B G", "gut");
        row("long outage inside 40 %", "", 1, ".*300 L40*600 x*60 L40*600 .*900", "B D U G", "gut");
        row("outage inside 40 % until the end", "", 1, ".*300 L40*600 x*60", "B D",
            "antwortet nicht");
        row("a clean line: three in a row, as ever", "", 1, ".*300 xxx", "D", "antwortet nicht");
        row("two failures and a reply raise the run", "", 30, "xx.xxx", "", "gut");
        row("... until it is longer than the loss explains", "", 30, "xx.xxxxxx", "D",
            "antwortet nicht");
        row("an outage on a clean line never makes it bad", "", 1, ".*300 x*200 .*600", "D U",
            "gut");
        row("one lost echo is no bad line", "", 30, ".*19 x .*30", "", "gut");
        // Slow intervals: the window reaches back over the last 20 measurements.
        row("30 s interval, 25 %", "", 30, ".*20 L25*200 .*60", "B G", "gut");
        // Switching off and another host forget every state: nothing is told for what was.
        row("off while bad", "", 1, ".*300 L40*600 | .*900", "B", "gut");
        row("off while down", "", 1, ".*300 x*10 | .*10", "D", "gut");
        row("off, then a new stretch counts afresh", "", 1, ".*300 L40*600 | .*300 L40*600", "B B",
            "schlecht");
        row("another host while bad", "", 1, ".*300 L40*600 H .*900", "B", "gut");
        row("another host while down", "", 1, ".*300 x*10 H .*10", "D", "gut");
        // Thresholds off: no bad line at any loss, outages as ever.
        row("loss trigger off", "LossBadPercent=0", 1, ".*300 L40*600 x*60 .*600", "D U", "gut");
        row("latency over its threshold", "LatencyBadMs=100", 1, ".*300 r150*600 .*900", "B G",
            "gut");
        row("latency between good and bad stays bad", "LatencyBadMs=100", 1,
            ".*300 r150*600 r90*900", "B", "schlecht");
        row("latency off by default", "", 1, ".*300 r400*600", "", "gut");
        // Notifications off: the states change, nobody is told.
        row("notifications off", "NotifyAfter=0", 1, ".*300 L40*600 x*60 L40*300 .*900", "b d u g",
            "gut");
        row("a short window", "LossWindowMinutes=0.5", 1, ".*30 L40*120 .*90", "B G", "gut", 4);
        // The return is told only when it is sure: a run that the loss after it makes likely by
        // chance was the start of a lossy stretch, and the down state becomes "schlecht".
        row("three in a row that start a lossy stretch", "", 1, ".*300 xxx ..x.x... L30*600 .*900",
            "D B G", "gut");
        row("a lossy line from the first measurement", "", 1, "xxx L26*900 .*900", "D B G", "gut");
        row("35 % from the first measurement", "", 1, "xxx L35*900 .*900", "D B G", "gut");
        row("a real outage: told once the return is sure", "", 1, ".*300 x*8 .*19", "D",
            "antwortet nicht");
        row("... after minSamples replies", "", 1, ".*300 x*8 .*20", "D U", "gut");
        row("a long outage: told at its first reply", "", 1, ".*300 x*400 .", "D U", "gut");
        row("silent again before the return is sure", "", 1, ".*300 x*8 .*5 x*8 .*30", "D D U",
            "gut");
        row("a 30 s interval: sure after one window length", "", 30, ".*20 x*4 .*11", "D U", "gut");
        // Down when the run filled the window: its return is sure at the first reply.
        row("a dead host in a lossy stretch, short window",
            "LossWindowMinutes=0.25 LossMinSamples=15", 1, ".*30 L40*60 x*20 .", "B D U",
            "schlecht");
        row("loss trigger off: every run of three is an outage", "LossBadPercent=0", 1,
            ".*300 xxx ..x.x... .*30", "D U", "gut");
    }
    void sequences() {
        QFETCH(QString, options);
        QFETCH(int, interval);
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        QFETCH(QString, stateAtEnd);
        QFETCH(int, runsOfAtLeast);
        Player player;
        player.intervalSeconds = interval;
        LineQualityOptions o;
        qint32 notifyAfter = 3;
        for (const QString& pair : options.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString key = pair.section(QLatin1Char('='), 0, 0);
            const double value = pair.section(QLatin1Char('='), 1).toDouble();
            if (key == QLatin1String("LossBadPercent"))
                o.lossBadPercent = value;
            else if (key == QLatin1String("LatencyBadMs"))
                o.latencyBadMs = qint32(value), o.latencyGoodMs = qint32(value * 0.8);
            else if (key == QLatin1String("LossWindowMinutes"))
                o.windowSeconds = qint32(value * 60);
            else if (key == QLatin1String("LossMinSamples"))
                o.minSamples = qint32(value);
            else if (key == QLatin1String("NotifyAfter"))
                notifyAfter = qint32(value);
            else
                QFAIL(qPrintable(QStringLiteral("unknown option ") + key));
        }
        player.alerts.SetOptions(o);
        player.alerts.SetNotifyAfter(notifyAfter);
        QCOMPARE(player.Play(steps), expected);
        QCOMPARE(LineStateName(player.alerts.State()), stateAtEnd);
        QVERIFY2(
            player.longestRun >= runsOfAtLeast,
            qPrintable(
                QStringLiteral("the lossy steps had runs of %1 at most").arg(player.longestRun)));
        // Announced messages went to the notifier, one per upper-case change.
        qsizetype told = 0;
        for (const QString& c : player.changes)
            told += c == c.toUpper();
        QCOMPARE(player.notifier.alerts.size(), told);
    }

    // The bubbles the user sees: each with its kind and its episode, the number that makes the
    // notifier replace the bubble before ("1:D 1:B" is a down that became "schlecht" in place).
    void bubbles_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("expected");
        auto row = [](const char* name, const char* steps, const char* expected) {
            QTest::newRow(name) << QString::fromLatin1(steps) << QString::fromLatin1(expected);
        };
        row("an outage and its return", ".*300 x*10 .*30", "1:D 1:U");
        row("two outages are two bubbles", ".*300 x*10 .*30 x*10 .*30", "1:D 1:U 2:D 2:U");
        row("a down that starts a lossy stretch becomes schlecht in place",
            ".*300 xxx ..x.x... L30*600 .*900", "1:D 1:B 1:G");
        row("lossy from the start: never antwortet wieder", "xxx L26*900 .*900", "1:D 1:B 1:G");
        row("35 % from the start", "xxx L35*900 .*900", "1:D 1:B 1:G");
        row("an outage inside a lossy stretch is of its episode",
            ".*300 L40*600 x*60 L40*600 .*900", "1:B 1:D 1:U 1:G");
        row("silent again before the return was sure: one bubble", ".*300 x*8 .*5 x*8 .*30",
            "1:D 1:D 1:U");
        row("a bad stretch, then an outage: two episodes", ".*300 L40*600 .*900 x*10 .*30",
            "1:B 1:G 2:D 2:U");
    }
    void bubbles() {
        QFETCH(QString, steps);
        QFETCH(QString, expected);
        Player player;
        player.Play(steps);
        QStringList bubbles;
        const char* letters = "DUBG";
        for (const HostAlert& alert : player.notifier.alerts)
            bubbles << QStringLiteral("%1:%2")
                           .arg(alert.episode)
                           .arg(QLatin1Char(letters[int(alert.kind)]));
        QCOMPARE(bubbles.join(QLatin1Char(' ')), expected);
    }

    // A down that becomes "schlecht": the loss is that of the stretch from the run's first
    // failure on, the run included (here 4 of 6 measurements in 6 seconds).
    void downBecomesBadWithTheRunCounted() {
        Player player;
        player.Play(QStringLiteral(".*300 xxx ..x"));
        const QList<HostAlert>& a = player.notifier.alerts;
        QCOMPARE(a.size(), 2);
        QCOMPARE(a.at(0).kind, HostAlertKind::WentDown);
        QCOMPARE(a.at(1).kind, HostAlertKind::WentBad);
        QCOMPARE(a.at(1).episode, a.at(0).episode);
        QCOMPARE(
            a.at(1).summary,
            QStringLiteral("Echolotse: 127.0.0.1 \u2013 67 % Verlust in den letzten 6 Sekunden"));
        QCOMPARE(a.at(1).body, QStringLiteral("4 von 6 Messungen ohne Antwort, Median 12 ms"));
        QCOMPARE(LineStateName(player.alerts.State()), QStringLiteral("schlecht"));
    }

    // The messages of one bad stretch and its end, from the table's texts.
    void texts() {
        Player player;
        // Every fourth measurement lost after a clean window: bad at the 15th failure in 300.
        player.Play(QStringLiteral(".*300"));
        QStringList pattern;
        for (int i = 0; i < 100; ++i)
            pattern << QString::fromLatin1(i % 4 == 1 ? "x" : ".");
        player.Play(pattern.join(QString()));
        player.Play(QStringLiteral(".*840"));
        QCOMPARE(player.changes.join(QLatin1Char(' ')), QStringLiteral("B G"));
        const QList<HostAlert>& a = player.notifier.alerts;
        QCOMPARE(a.at(0).kind, HostAlertKind::WentBad);
        QCOMPARE(
            a.at(0).summary,
            QStringLiteral("Echolotse: 127.0.0.1 \u2013 5 % Verlust in den letzten 5 Minuten"));
        QCOMPARE(a.at(0).body, QStringLiteral("15 von 300 Messungen ohne Antwort, Median 12 ms"));
        QCOMPARE(a.at(1).kind, HostAlertKind::WentGood);
        QVERIFY2(
            a.at(1).summary.startsWith(QStringLiteral("Echolotse: 127.0.0.1 wieder gut nach ")),
            qPrintable(a.at(1).summary));
        QVERIFY2(a.at(1).summary.endsWith(QStringLiteral(" Minuten (Verlust 0 %, Median 12 ms)")),
                 qPrintable(a.at(1).summary));
        QVERIFY(a.at(1).body.startsWith(QStringLiteral("Schlecht seit 10:0")));
    }

    void summaries_data() {
        QTest::addColumn<int>("kind"); // 0 bad, 1 good
        QTest::addColumn<bool>("byLoss");
        QTest::addColumn<bool>("byLatency");
        QTest::addColumn<double>("loss");
        QTest::addColumn<int>("median");
        QTest::addColumn<qint64>("seconds"); // the window's span, or the time it was bad
        QTest::addColumn<QString>("expected");
        QTest::newRow("loss")
            << 0 << true << false << 23.0 << 12 << qint64(300)
            << "Echolotse: 127.0.0.1 \u2013 23 % Verlust in den letzten 5 Minuten";
        QTest::newRow("latency")
            << 0 << false << true << 0.0 << 250 << qint64(300)
            << "Echolotse: 127.0.0.1 \u2013 Median 250 ms in den letzten 5 Minuten";
        QTest::newRow("both") << 0 << true << true << 12.5 << 250 << qint64(600)
                              << "Echolotse: 127.0.0.1 \u2013 12 % Verlust, Median 250 ms in den "
                                 "letzten 10 Minuten";
        QTest::newRow("good") << 1 << false << false << 0.0 << 12 << qint64(14 * 60)
                              << "Echolotse: 127.0.0.1 wieder gut nach 14 Minuten (Verlust 0 %, "
                                 "Median 12 ms)";
        QTest::newRow("good without replies") << 1 << false << false << 0.0 << -1 << qint64(90)
                                              << "Echolotse: 127.0.0.1 wieder gut nach 2 Minuten "
                                                 "(Verlust 0 %)";
    }
    void summaries() {
        QFETCH(int, kind);
        QFETCH(bool, byLoss);
        QFETCH(bool, byLatency);
        QFETCH(double, loss);
        QFETCH(int, median);
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        LineChange c;
        c.byLoss = byLoss;
        c.byLatency = byLatency;
        c.figures.lossPercent = loss;
        c.figures.medianMs = median;
        c.windowSeconds = seconds;
        c.badSeconds = seconds;
        QCOMPARE(kind == 0 ? BadSummary(kHost, c) : GoodSummary(kHost, c), expected);
    }

    void windowSpans_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        auto row = [](qint64 s, const char* text) {
            QTest::newRow(text) << s << QString::fromUtf8(text);
        };
        row(1, "in der letzten Sekunde");
        row(30, "in den letzten 30 Sekunden");
        row(60, "in der letzten Minute");
        row(89, "in der letzten Minute");
        row(300, "in den letzten 5 Minuten");
        row(119 * 60, "in den letzten 119 Minuten");
        row(120 * 60, "in den letzten 2 Stunden");
        row(24 * 3600, "in den letzten 24 Stunden");
    }
    void windowSpans() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(WindowSpanText(seconds), expected);
    }

    void outageRuns_data() {
        QTest::addColumn<double>("loss");
        QTest::addColumn<int>("cap");
        QTest::addColumn<int>("expected");
        QTest::newRow("clean line") << 0.0 << 300 << 1;
        QTest::newRow("0.3 %") << 0.003 << 300 << 3;
        QTest::newRow("5 %") << 0.05 << 300 << 5;
        QTest::newRow("25 %") << 0.25 << 300 << 10;
        QTest::newRow("40 %") << 0.4 << 300 << 16;
        QTest::newRow("60 %") << 0.6 << 300 << 28;
        QTest::newRow("95 %: at most the window") << 0.95 << 20 << 20;
        QTest::newRow("all lost") << 1.0 << 20 << 20;
    }
    void outageRuns() {
        QFETCH(double, loss);
        QFETCH(int, cap);
        QFETCH(int, expected);
        QCOMPARE(OutageRunLength(loss, cap), expected);
    }

    // The window: its time span, reaching back to minSamples measurements, outages kept apart,
    // the median of an even count.
    void window() {
        LossWindow w;
        w.SetSize(60, 4);
        for (int i = 0; i < 10; ++i)
            w.Add(i * 30, i % 5 == 0 ? -1 : 10 + i, false); // failures at 0 and 150 s
        // 60 s hold two measurements: the window reaches back to four (180 to 270 s).
        WindowFigures f = w.Figures();
        QCOMPARE(f.measurements, 4);
        QCOMPARE(f.failures, 0);
        QCOMPARE(f.medianMs, 18); // 16 17 18 19: 17.5, to even
        QCOMPARE(f.spanSeconds, qint64(90));
        w.Add(300, -1, false);
        w.Add(330, -1, false);
        // The two counted when they came and let the oldest two go; as an outage they count
        // no more.
        w.MarkNewestAsOutage(2);
        f = w.Figures();
        QCOMPARE(f.measurements, 2);
        QCOMPARE(f.failures, 0);
        QCOMPARE(w.LossBeforeRun(0), 0.0);
        w.Add(360, -1, false);
        f = w.Figures();
        QCOMPARE(f.measurements, 3);
        QCOMPARE(f.failures, 1);
        QCOMPARE(f.lossPercent, 100.0 / 3);
        QCOMPARE(w.LossBeforeRun(1), 0.0); // the run itself does not count
        w.Clear();
        QCOMPARE(w.Figures().measurements, 0);
        QCOMPARE(w.Figures().medianMs, -1);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLineWatch)
#include "test_line_watch.moc"
