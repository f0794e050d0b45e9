// The down/up messages as the program runs them: sequences of measurement outcomes go in, the
// notifications that reach the notifier come out. The rule (N failures in a row on a clean line,
// longer after failures shortly before; one notification each way, nothing in between; the
// return told once it is sure, and a down followed by loss soon after is "schlecht" instead),
// measuring switched off during a streak, another host, a streak across midnight, and the
// German texts with their durations.
#include "alerts/AlertTexts.h"
#include "probe/EchoStatusText.h"
#include "quality/LineAlerts.h"

#include <QtTest>

namespace {

const QString kHost = QStringLiteral("router.example");
constexpr qint32 kIntervalSeconds = 30;
constexpr qint32 kReplyMs = 7;

struct RecordingNotifier : Notifier {
    QList<HostAlert> alerts;
    void Notify(const HostAlert& alert) override { alerts.append(alert); }
};

// Plays a sequence of outcomes, one character each, kIntervalSeconds apart from start:
//   '.' a reply     'x' a time-out (11010)   'u' host unreachable (11003)
//   'd' a failed lookup   'w' the sockets failed at start
// and, taking no time: '|' measuring switched off (and on again), 'H' the host changed.
// Returns the notifications as "D<i>" (down) / "B<i>" (back) / "S<i>" (schlecht) with i the
// index of the outcome (from 0) that raised it, separated by blanks. At this interval a return
// is sure ten outcomes after the first reply (one window length, 300 s): "+" stands for eleven
// replies.
struct Player {
    RecordingNotifier notifier;
    LineAlerts alerts{notifier};
    QList<int> raisedAt;

    QString Play(const QString& sequence, const QDateTime& start) {
        QString host = kHost;
        QDateTime time = start;
        int index = 0;
        QStringList events;
        const QString steps =
            QString(sequence).replace(QLatin1Char('+'), QString(11, QLatin1Char('.')));
        for (QChar c : steps) {
            if (c == QLatin1Char('|')) {
                alerts.MeasuringStopped();
                continue;
            }
            if (c == QLatin1Char('H')) {
                host = QStringLiteral("other.example");
                continue;
            }
            MeasurementOutcome outcome;
            outcome.host = host;
            outcome.intervalSeconds = kIntervalSeconds;
            outcome.time = time;
            switch (c.toLatin1()) {
            case '.':
                outcome.address = QStringLiteral("127.0.0.1");
                outcome.roundTripMs = kReplyMs;
                outcome.statusText = QStringLiteral("[127.0.0.1] = 7 ms");
                break;
            case 'x':
            case 'u':
                outcome.address = QStringLiteral("127.0.0.1");
                outcome.status = c == QLatin1Char('x') ? 11010 : 11003;
                outcome.statusText = EchoStatusText(outcome.status);
                break;
            case 'd':
                outcome.status = kOutcomeLookupFailed;
                outcome.statusText = QStringLiteral("DNS-Fehler: Name OK?");
                break;
            case 'w':
                outcome.status = kOutcomeWinsockFailed;
                outcome.statusText = QStringLiteral("Winsock-Fehler: Netz OK?");
                break;
            default:
                qFatal("unknown outcome '%c'", c.toLatin1());
            }
            const qsizetype before = notifier.alerts.size();
            alerts.Measured(outcome);
            for (qsizetype i = before; i < notifier.alerts.size(); ++i)
                events.append(QLatin1Char("DBSG"[int(notifier.alerts[i].kind)]) +
                              QString::number(index));
            ++index;
            time = time.addSecs(kIntervalSeconds);
        }
        return events.join(QLatin1Char(' '));
    }
};

const QDateTime kMorning{QDate(2026, 12, 13), QTime(10, 15, 0)};

} // namespace

class TestHostAlerts : public QObject {
    Q_OBJECT
private slots:
    void sequences_data() {
        QTest::addColumn<int>("notifyAfter");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("downAtEnd");
        auto row = [](const char* name, int n, const char* sequence, const char* expected,
                      bool down) {
            QTest::newRow(name) << n << QString::fromLatin1(sequence)
                                << QString::fromLatin1(expected) << down;
        };
        row("N=1: one time-out is down, back once the return is sure", 1, "..x+", "D2 B13", false);
        row("N=1: not yet sure: still down", 1, "..x..", "D2", true);
        row("N=1: each streak once", 1, "xx.x+", "D0 D3 B14", false);
        row("N=3: the third failure in a row", 3, "..xxx+", "D4 B15", false);
        row("N=3: no repeat while it stays down", 3, "xxxxxxxxxx", "D2", true);
        row("N=3: two failures are not down", 3, "xx.xx.", "", false);
        // Two failures shortly before (2 of the last 20): the run must be 6 long.
        row("N=3: a streak broken by one reply starts again", 3, "xx.xxx", "", false);
        row("N=3: ... and is down when longer than the loss explains", 3, "xx.xxxxxx", "D8", true);
        row("N=3: lookup, time-out and unreachable all count", 3, "dux+", "D2 B13", false);
        row("N=3: sockets failing count", 3, "www+", "D2 B13", false);
        row("N=3: down, back, down, back", 3, "xxx+xxx+", "D2 B13 D16 B27", false);
        // A failure soon after the first reply makes the run likely by chance: a lossy line.
        row("N=3: down, then loss: schlecht, never back", 3, "xxx.xxx.", "D2 S4", false);
        row("N=3: replies only", 3, "......", "", false);
        row("N=0: never a notification", 0, "xxxxx.xxxx.", "", false);
        row("N=0: still counted as down for the tray", 0, "xxxx", "", true);
        row("N=0: fewer than three is not down", 0, "xx", "", false);
        row("off during a down state: no back after switching on", 3, "xxxx|.", "D2", false);
        row("off during a down state: a new streak counts afresh", 3, "xxxx|xxx", "D2 D6", true);
        row("off before the Nth failure: the streak starts again", 3, "xx|x.", "", false);
        row("off before the Nth failure, then three more", 3, "xx|xxx+", "D4 B15", false);
        row("another host: the old down state is no back", 3, "xxxH.", "D2", false);
        row("another host: its own streak", 3, "xxHx.", "", false);
    }
    void sequences() {
        QFETCH(int, notifyAfter);
        QFETCH(QString, sequence);
        QFETCH(QString, expected);
        QFETCH(bool, downAtEnd);
        Player player;
        player.alerts.SetNotifyAfter(notifyAfter);
        QCOMPARE(player.Play(sequence, kMorning), expected);
        QCOMPARE(player.alerts.IsDown(), downAtEnd);
    }

    // The texts of one down-and-back, the first failure's time and the last status text in
    // the first, the time it was down and the round trip in the second.
    void texts_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QStringList>("expected"); // summary, body, summary, body
        QTest::newRow("same day")
            << kMorning
            << QStringLiteral(".xxd"
                              "xxxxxxxxxxxxxxxxxxxxx.")
            << QStringList{QStringLiteral("Echolotse: router.example antwortet nicht"),
                           QStringLiteral("Keine Antwort seit 10:15:30\n"
                                          "Zuletzt: DNS-Fehler: Name OK?"),
                           QStringLiteral("Echolotse: router.example antwortet wieder"),
                           QStringLiteral("nach 12 Minuten, Antwortzeit 7 ms")};
        // The first failure at 23:59:30, the third after midnight: the date is named, and the
        // time down is counted across the change of day.
        QTest::newRow("across midnight")
            << QDateTime(QDate(2026, 12, 12), QTime(23, 59, 0)) << QStringLiteral(".xxx+")
            << QStringList{QStringLiteral("Echolotse: router.example antwortet nicht"),
                           QStringLiteral("Keine Antwort seit 12.12.2026 23:59:30\n"
                                          "Zuletzt: ") +
                               EchoStatusText(11010),
                           QStringLiteral("Echolotse: router.example antwortet wieder"),
                           QStringLiteral("nach 2 Minuten, Antwortzeit 7 ms")};
    }
    void texts() {
        QFETCH(QDateTime, start);
        QFETCH(QString, sequence);
        QFETCH(QStringList, expected);
        Player player;
        player.alerts.SetNotifyAfter(3);
        player.Play(sequence, start);
        QStringList got;
        for (const HostAlert& alert : player.notifier.alerts) {
            QCOMPARE(alert.host, kHost);
            got << alert.summary << alert.body;
        }
        QCOMPARE(got, expected);
    }

    // Notifications switched off while the host is down: its return is not announced either,
    // and switched on while down, a return without a "down" before it is not announced.
    void notifyAfterChangedWhileDown_data() {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("expected");
        QTest::newRow("on, then off while down") << 3 << 0 << "D2";
        QTest::newRow("off, then on while down") << 0 << 3 << "";
        QTest::newRow("3, then 5 while down") << 3 << 5 << "D2 B14";
    }
    void notifyAfterChangedWhileDown() {
        QFETCH(int, before);
        QFETCH(int, after);
        QFETCH(QString, expected);
        Player player;
        player.alerts.SetNotifyAfter(before);
        QString events = player.Play(QStringLiteral("xxx"), kMorning);
        player.alerts.SetNotifyAfter(after);
        const QString rest = player.Play(QStringLiteral("x+"), kMorning.addSecs(90));
        // Indexes of the second part count from 0 again: shift them behind the first three.
        QStringList all = events.isEmpty() ? QStringList() : events.split(QLatin1Char(' '));
        for (const QString& e : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            all << e.left(1) + QString::number(e.mid(1).toInt() + 3);
        QCOMPARE(all.join(QLatin1Char(' ')), expected);
    }

    // The time down counts the whole seconds that the texts and the log show.
    void durationInShownSeconds() {
        RecordingNotifier notifier;
        LineAlerts alerts(notifier);
        alerts.SetNotifyAfter(1);
        MeasurementOutcome outcome;
        outcome.host = kHost;
        outcome.status = 11010;
        outcome.time = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 30, 900));
        alerts.Measured(outcome);
        outcome.status = 0;
        outcome.roundTripMs = 3;
        outcome.time = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 36, 100));
        alerts.Measured(outcome);
        // The return is sure after as many replies as the window holds at least.
        for (int i = 1; i < LineQualityOptions().minSamples; ++i) {
            QCOMPARE(notifier.alerts.size(), 1);
            outcome.time = outcome.time.addSecs(1);
            alerts.Measured(outcome);
        }
        QCOMPARE(notifier.alerts.size(), 2);
        QCOMPARE(notifier.alerts.at(0).body.left(27),
                 QStringLiteral("Keine Antwort seit 10:15:30"));
        QCOMPARE(notifier.alerts.at(1).body, QStringLiteral("nach 6 Sekunden, Antwortzeit 3 ms"));
    }

    void durations_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("expected");
        auto row = [](qint64 s, const char* text) {
            QTest::newRow(text) << s << QString::fromUtf8(text);
        };
        row(0, "nach 0 Sekunden");
        row(1, "nach 1 Sekunde");
        row(59, "nach 59 Sekunden");
        row(60, "nach 1 Minute");
        row(89, "nach 1 Minute");
        row(90, "nach 2 Minuten");
        row(12 * 60, "nach 12 Minuten");
        row(59 * 60 + 29, "nach 59 Minuten");
        row(59 * 60 + 30, "nach 1 Stunde");
        row(3600 + 60, "nach 1 Stunde 1 Minute");
        row(2 * 3600 + 5 * 60, "nach 2 Stunden 5 Minuten");
        row(24 * 3600, "nach 1 Tag");
        row(24 * 3600 + 3 * 3600 + 20, "nach 1 Tag 3 Stunden");
        row(3 * 24 * 3600 + 3600, "nach 3 Tagen 1 Stunde");
        QTest::newRow("a clock set back") << qint64(-5) << QStringLiteral("nach 0 Sekunden");
    }
    void durations() {
        QFETCH(qint64, seconds);
        QFETCH(QString, expected);
        QCOMPARE(DownDurationText(seconds), expected);
    }

    void trayToolTip_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("expected");
        QTest::newRow("reply") << "[127.0.0.1] = 12 ms"
                               << QStringLiteral("Echolotse \u2013 [127.0.0.1] = 12 ms");
        QTest::newRow("time-out") << "11010 [ ip req timed out ]"
                                  << QStringLiteral("Echolotse \u2013 11010 [ ip req timed out ]");
        QTest::newRow("nothing yet") << ""
                                     << "Echolotse";
    }
    void trayToolTip() {
        QFETCH(QString, status);
        QFETCH(QString, expected);
        QCOMPARE(TrayToolTipText(QStringLiteral("Echolotse"), status), expected);
    }

    // While down the tip names the host and since when, whole, within the tray's 63 characters.
    void downToolTip_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QDateTime>("since");
        QTest::addColumn<QString>("expected");
        const QDateTime evening(QDate(2026, 12, 13), QTime(20, 0, 31));
        QTest::newRow("address") << "127.0.0.1" << evening
                                 << QStringLiteral(
                                        "Echolotse \u2013 127.0.0.1 antwortet nicht seit 20:00:31");
        QTest::newRow("since yesterday")
            << "127.0.0.1" << evening.addDays(-1)
            << QStringLiteral(
                   "Echolotse \u2013 127.0.0.1 antwortet nicht seit 12.12.2026 20:00:31");
        QTest::newRow("long host shortened")
            << "www.eine-sehr-lange-homepage.example" << evening
            << QStringLiteral(
                   "Echolotse \u2013 www.eine-sehr-lange-\u2026 antwortet nicht seit 20:00:31");
        // A character of two UTF-16 units where the cut falls is left out whole.
        QTest::newRow("cut before a pair")
            << QStringLiteral("abcdefghijklmnopqrs\U0001F600xyz") << evening
            << QStringLiteral(
                   "Echolotse \u2013 abcdefghijklmnopqrs\u2026 antwortet nicht seit 20:00:31");
    }
    void downToolTip() {
        QFETCH(QString, host);
        QFETCH(QDateTime, since);
        QFETCH(QString, expected);
        const QDateTime now(QDate(2026, 12, 13), QTime(20, 5, 0));
        const QString tip = DownToolTipText(QStringLiteral("Echolotse"), host, since, now, 63);
        QCOMPARE(tip, expected);
        QVERIFY(tip.size() <= 63);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHostAlerts)
#include "test_host_alerts.moc"
