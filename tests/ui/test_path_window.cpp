// The "Strecke" window fed with snapshots through the program's path session: its title, host
// line, verdict, the hops' table in German figures, the route changes (newest first) and the
// earlier routes (the current one left out), the rounds line, a round's problem and how long it
// stays, Escape; the history window's past path panel with and without a recorded day; and,
// where the path session is built, that the window's opening and closing start and stop the
// trace.
#include "TempFolder.h"
#include "path/PathSession.h"
#include "path/PathTracer.h"
#include "ui/PathDayPanel.h"
#include "ui/PathTexts.h"
#include "ui/PathTimelineView.h"
#include "ui/PathView.h"
#include "ui/PathWindow.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <ctime>

// Registers HopRow so it can serve as a QTest data column in tableCells_data.
Q_DECLARE_METATYPE(HopRow)

namespace {

// 2026-03-01 12:00:00 UTC; the test runs with TZ=UTC.
constexpr qint64 kNoonMs = 1'772'366'400'000;
// One minute in milliseconds, used to place the snapshot's times relative to kNoonMs.
constexpr qint64 kMinuteMs = 60'000;

// A tracer that only notes what it is told.
struct NotingTracer final : PathTracer {
    QStringList calls;
    bool running = false;
    void Start(const QString& host, int intervalMs) override {
        calls << QStringLiteral("Start %1 %2").arg(host).arg(intervalMs);
        running = true;
    }
    void Stop() override {
        calls << QStringLiteral("Stop");
        running = false;
    }
    bool IsRunning() const override { return running; }
};

// All five timing fields take the same value last; lost is derived from sent and loss, e.g. 1200 ×
// 12.5 / 100 = 150, and jitter is 0.5 only when a time exists.
HopRow Row(int hop, QString address, double loss, int sent, std::optional<double> last) {
    HopRow row;
    row.hop = hop;
    row.addressText = std::move(address);
    row.lossPercent = loss;
    row.sent = sent;
    row.lost = int(std::lround(sent * loss / 100));
    row.lastMs = last;
    row.meanMs = last;
    row.bestMs = last;
    row.worstMs = last;
    row.jitterMs = last ? std::optional<double>(0.5) : std::nullopt;
    return row;
}

// Three hops over the hour before noon; the route changed at hop 3 at 11:40:05.
PathSnapshot Lab(int rounds = 120) {
    // rounds lets a test build a later snapshot of the same data: Lab(121) counts as a new round
    // in problemStaysUntilALaterRound.
    PathSnapshot s;
    s.host = QStringLiteral("ziel.example");
    s.targetText = QStringLiteral("10.99.9.9");
    // One hour before noon, 11:00:00, which the rounds line shows as its start.
    s.fromMs = kNoonMs - 60 * kMinuteMs;
    s.untilMs = kNoonMs;
    s.rounds = rounds;
    s.rows = {Row(1, QStringLiteral("10.99.1.1"), 0, 120, 1.5),
              Row(2, QStringLiteral("???"), 0, 120, std::nullopt),
              Row(3, QStringLiteral("10.99.7.2"), 12.5, 1200, 40)};
    s.rows[1].silent = true;
    s.rows[0].name = QStringLiteral("router.lab");
    for (const HopRow& row : s.rows)
        s.timelines.push_back(HopTimeline{row.hop, {}});
    // Listed oldest first; the window shows them newest first. 12:00:00 minus 20 minutes plus 5000
    // ms gives 11:40:05.
    s.changes = {RouteChange{kNoonMs - 30 * kMinuteMs, 3, QStringLiteral("10.99.3.2"),
                             QStringLiteral("10.99.5.2")},
                 RouteChange{kNoonMs - 20 * kMinuteMs + 5000, 3, QStringLiteral("10.99.5.2"),
                             QStringLiteral("10.99.7.2")}};
    // Three routes, each starting where the previous one ends; the last runs to untilMs and is the
    // current one, which the window leaves out.
    s.routes = {KnownRoute{s.fromMs,
                           kNoonMs - 30 * kMinuteMs,
                           {QStringLiteral("10.99.1.1"), QStringLiteral("???"),
                            QStringLiteral("10.99.3.2")}},
                KnownRoute{kNoonMs - 30 * kMinuteMs,
                           kNoonMs - 20 * kMinuteMs + 5000,
                           {QStringLiteral("10.99.1.1"), QStringLiteral("???"),
                            QStringLiteral("10.99.5.2")}},
                KnownRoute{kNoonMs - 20 * kMinuteMs + 5000,
                           kNoonMs,
                           {QStringLiteral("10.99.1.1"), QStringLiteral("???"),
                            QStringLiteral("10.99.7.2")}}};
    s.verdict = QStringLiteral("Verlust ab Hop 3 (10.99.7.2), er reicht bis zum Ziel: die Strecke "
                               "hinter Ihrem Router");
    return s;
}

QStringList Lines(const QListWidget* list) {
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Collects a row's cell texts from left to right, for comparison with HopTableCells.
QStringList RowTexts(const QTableWidget* table, int row) {
    QStringList cells;
    for (int column = 0; column < table->columnCount(); ++column)
        cells << table->item(row, column)->text();
    return cells;
}

// The tracer is created here so the test keeps a pointer to inspect it after the session takes
// ownership through unique_ptr; folder is declared first so its path exists when session is built.
struct Session {
    TempFolder folder;
    NotingTracer* tracer = new NotingTracer;
    PathSession session{std::unique_ptr<PathTracer>(tracer), folder.Path()};
};

} // namespace

class TestPathWindow : public QObject {
    Q_OBJECT
private slots:
    // German figures: comma as decimal sign and dot for thousands. 40 shows as "40 ms", while 0.25
    // shows as "0,3 ms" and 1234.5 as "1.234,5 ms".
    void tableCells_data() {
        QTest::addColumn<HopRow>("row");
        QTest::addColumn<QStringList>("cells");
        HopRow answering = Row(3, QStringLiteral("10.99.7.2"), 12.5, 1200, 40);
        answering.name = QStringLiteral("r3.lab");
        answering.bestMs = 0.25;
        answering.worstMs = 1234.5;
        QTest::newRow("answering, German figures")
            << answering << QStringList{"3",     "10.99.7.2", "r3.lab", "12,5 %",     "1.200",
                                        "40 ms", "40 ms",     "0,3 ms", "1.234,5 ms", "0,5 ms"};
        // A silent hop shows "keine Antwort" instead of a loss and dashes for every time.
        QTest::newRow("silent: no loss, no figures") << [] {
            HopRow r = Row(2, QStringLiteral("???"), 0, 60, std::nullopt);
            r.silent = true;
            return r;
        }() << QStringList{"2", "???", "", "keine Antwort", "60", "–", "–", "–", "–", "–"};
        // A host that is quiet now keeps its earlier loss in parentheses.
        QTest::newRow("the host, silent now") << [] {
            HopRow r = Row(4, QStringLiteral("10.99.4.2"), 12.5, 1200, 40);
            r.host = true;
            r.quietNow = true;
            return r;
        }() << QStringList{"4",     "10.99.4.2", "",      "antwortet nicht (12,5 %)",
                           "1.200", "40 ms",     "40 ms", "40 ms",
                           "40 ms", "0,5 ms"};
        // Direct echoes: 1 of 8 lost is 12.5 %, shown after the loss of 50 %.
        QTest::newRow("limiting, its direct echoes beside") << [] {
            HopRow r = Row(1, QStringLiteral("10.99.1.1"), 50, 120, 1);
            r.directSent = 8;
            r.directLost = 1;
            return r;
        }() << QStringList{"1",    "10.99.1.1", "",     "50,0 % · direkt 12,5 %",
                           "120",  "1 ms",      "1 ms", "1 ms",
                           "1 ms", "0,5 ms"};
        QTest::newRow("all lost so far, no address yet")
            << Row(4, QString(), 100, 7, std::nullopt)
            << QStringList{"4", "???", "", "100,0 %", "7", "–", "–", "–", "–", "–"};
    }
    void tableCells() {
        QFETCH(HopRow, row);
        QFETCH(QStringList, cells);
        QCOMPARE(HopTableCells(row), cells);
        // Ten headers, one for each of the ten cells above.
        QCOMPARE(HopTableHeaders(),
                 QStringList({"Hop", "Adresse", "Name", "Verlust", "Gesendet", "Letzte",
                              "Mittelwert", "Beste", "Schlechteste", "Jitter"}));
    }

    // What the session hands over is what the window shows.
    void windowShowsTheSessionsSnapshot() {
        Session s;
        PathWindow window(s.session);
        window.SetMeasuredHost(QStringLiteral("ziel.example"));
        // Emitting Changed from the test drives the window with a known snapshot, without any
        // trace running.
        emit s.session.Changed(Lab());
        QCOMPARE(window.windowTitle(), QStringLiteral("Strecke – ziel.example"));
        QCOMPARE(window.HostLine()->text(), QStringLiteral("Host: ziel.example · Ziel: 10.99.9.9"));
        QCOMPARE(window.View().Verdict()->text(), Lab().verdict);
        const QTableWidget* table = window.View().Table();
        QCOMPARE(table->rowCount(), 3);
        QCOMPARE(RowTexts(table, 0), HopTableCells(Lab().rows[0]));
        QCOMPARE(table->item(1, 3)->text(), QStringLiteral("keine Antwort"));
        QCOMPARE(table->item(2, 3)->text(), QStringLiteral("12,5 %"));
        // Newest first, the reverse of the snapshot's order.
        QCOMPARE(Lines(window.View().Changes()),
                 QStringList({"11:40:05  Hop 3: 10.99.5.2 → 10.99.7.2",
                              "11:30:00  Hop 3: 10.99.3.2 → 10.99.5.2"}));
        // The current route, 11:40:05 to 12:00:00, is left out.
        QCOMPARE(Lines(window.View().Routes()),
                 QStringList({"11:30:00 bis 11:40:05: 10.99.1.1 → ??? → 10.99.5.2",
                              "11:00:00 bis 11:30:00: 10.99.1.1 → ??? → 10.99.3.2"}));
        QCOMPARE(window.RoundsLine()->text(),
                 QStringLiteral("120 Runden seit 11:00:00 · Stand 12:00:00"));
        QCOMPARE(window.View().Timeline()->Snapshot().rows.size(), std::size_t(3));

        // Fewer hops later (the route got shorter): the table follows.
        PathSnapshot shorter = Lab(121);
        // One hop, no changes and one route: the table shrinks from 3 rows to 1, and both lists
        // show their empty-case lines.
        shorter.rows.resize(1);
        shorter.timelines.resize(1);
        shorter.changes.clear();
        shorter.routes.resize(1);
        emit s.session.Changed(shorter);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(Lines(window.View().Changes()),
                 QStringList{"Kein Streckenwechsel in dieser Zeit."});
        QCOMPARE(Lines(window.View().Routes()),
                 QStringList{"Keine frühere Strecke in dieser Zeit."});
    }

    void nothingMeasuredYet() {
        Session s;
        PathWindow window(s.session);
        window.SetMeasuredHost(QStringLiteral("neu.example"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Strecke – neu.example"));
        QCOMPARE(window.View().Verdict()->text(), QStringLiteral("Noch keine Runde gemessen."));
        QCOMPARE(window.RoundsLine()->text(), QStringLiteral("Noch keine Runde gemessen."));
        QCOMPARE(window.View().Table()->rowCount(), 0);
        // Another host measured now: the former host's figures go.
        emit s.session.Changed(Lab());
        // After figures for ziel.example, switching the host clears the table; the host line drops
        // its Ziel part because no snapshot for the new host has come yet.
        window.SetMeasuredHost(QStringLiteral("anders.example"));
        QCOMPARE(window.View().Table()->rowCount(), 0);
        QCOMPARE(window.HostLine()->text(), QStringLiteral("Host: anders.example"));
    }

    // A round that could not be made is said until a later round arrives or the host changes.
    void problemStaysUntilALaterRound_data() {
        QTest::addColumn<int>("nextRounds");
        QTest::addColumn<QString>("nextHost");
        QTest::addColumn<bool>("stays");
        QTest::newRow("no round since") << 120 << "ziel.example" << true;
        QTest::newRow("a round since") << 121 << "ziel.example" << false;
        QTest::newRow("another host") << 0 << "anders.example" << false;
    }
    void problemStaysUntilALaterRound() {
        QFETCH(int, nextRounds);
        QFETCH(QString, nextHost);
        QFETCH(bool, stays);
        Session s;
        PathWindow window(s.session);
        emit s.session.Changed(Lab());
        emit s.session.Problem(QStringLiteral("Name nicht gefunden"));
        QCOMPARE(window.ProblemLine()->text(), QStringLiteral("Name nicht gefunden"));
        QVERIFY(!window.ProblemLine()->isHidden());
        PathSnapshot next = Lab(nextRounds);
        next.host = nextHost;
        emit s.session.Changed(next);
        // The problem line stays only when neither the round count nor the host has changed.
        QCOMPARE(!window.ProblemLine()->isHidden(), stays);
    }

    void escapeCloses() {
        Session s;
        QPointer<PathWindow> window = new PathWindow(s.session);
        // Deleted on close, so the QPointer becomes null once Escape closes it.
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Escape);
        QTRY_VERIFY(!window);
    }

    // The path is traced while the window is open, to the host measured; closed, it stops.
    void openWindowRunsTheTrace() {
#ifndef ECHOLOTSE_PATH_SESSION_BUILT
        QSKIP("the path session is not in this source tree yet (src/path/PathSession.cpp)");
#endif
        Session s;
        // Setting the target alone does not start the trace; showing the window does.
        s.session.SetTarget(QStringLiteral("127.0.0.1"), 2000);
        QVERIFY(!s.session.IsRunning());
        auto* window = new PathWindow(s.session);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        QTRY_VERIFY(s.session.IsRunning());
        QVERIFY(s.tracer->calls.contains(QStringLiteral("Start 127.0.0.1 2000")));
        window->close();
        QTRY_VERIFY(!s.session.IsRunning());
        // Stop must be the last call, after the Start checked above.
        QCOMPARE(s.tracer->calls.last(), QStringLiteral("Stop"));
    }

    // The history window's panel: a day without a recorded path says so; a recorded day shows
    // the same table and timeline as the window.
    void pastDayPanel() {
        TempFolder folder;
        PathDayPanel panel(folder.Path());
        panel.show();
        QVERIFY(panel.NoneLine()->isVisible());
        QCOMPARE(panel.NoneLine()->text(),
                 QStringLiteral("Für diesen Tag wurde keine Strecke aufgezeichnet."));
        QVERIFY(!panel.View().isVisible());
        panel.Show(Lab());
        QVERIFY(!panel.NoneLine()->isVisible());
        QVERIFY(panel.View().isVisible());
        QCOMPARE(panel.View().Table()->rowCount(), 3);
        QCOMPARE(panel.View().Verdict()->text(), Lab().verdict);
        // A read of a day without a file comes back as "none".
        QSignalSpy shown(&panel, &PathDayPanel::DayShown);
        // The temp folder is empty, so no file exists for that day; DayShown then carries false.
        panel.ShowDay(QStringLiteral("ziel.example"), QDate(2026, 3, 1));
        // The read finishes asynchronously, so the test waits up to five seconds for the signal.
        QVERIFY(shown.wait(5000));
        QCOMPARE(shown.first().first().toBool(), false);
        QVERIFY(panel.NoneLine()->isVisible());
    }
};

int main(int argc, char** argv) {
    // TZ is set and tzset called before QApplication starts, so local times show as UTC, e.g.
    // 11:40:05.
    qputenv("TZ", "UTC");
    tzset();
    QApplication app(argc, argv);
    TestPathWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_path_window.moc"
