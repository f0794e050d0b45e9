// The scheduler against fake controls: which ticks measure, how switching and interval
// changes move the counter, and what the host and interval handlers write.
#include "FakeControls.h"
#include "monitor/MonitorScheduler.h"

#include <QtTest>

namespace {
// Seconds for each interval index in ascending order; the rows use index 0 (1 s), 2 (3 s), 3 (5
// s), 4 (10 s), 6 (30 s) and 16 (1800 s), the table's last index.
constexpr std::array<qint32, kIntervalCount> kTable{1,  2,   3,   5,   10,  15,  30,  45,  60,
                                                    90, 120, 180, 240, 300, 600, 900, 1800};

// Wires the scheduler to fakes and, in its constructor, feeds each fake's notification back into
// the scheduler, so user clicks and programmatic sets reach it as they would in a window.
struct Fixture {
    MonitorState state;
    FakeBox box;
    FakeList list;
    FakeField field;
    RecordingProfile profile;
    // Calls of the measure callback; a tick that raises it has measured.
    int pings = 0;
    // Answer of the scheduler's second callback; while it is true, ticks are dropped (the W rows).
    bool measurementUnderWay = false;
    // Declared after every member it binds to, so they are built before it.
    MonitorScheduler scheduler{state,
                               box,
                               list,
                               field,
                               profile,
                               [this] { ++pings; },
                               [this] { return measurementUnderWay; }};

    Fixture() {
        // Set before any selection, which reads its seconds from this table.
        state.IntervalTable = kTable;
        // One item per table index, so every index up to kIntervalCount - 1 can be selected.
        for (int i = 0; i < kIntervalCount; ++i)
            list.AddItem(QString::number(i));
        // A box click arrives with true, code toggles with false (script letter C); only the code
        // path also sets the box, as toggleFromCodeFlipsTheBoxOnce shows.
        box.onClick = [this] { scheduler.ToggleMeasuring(true); };
        list.onSelect = [this] { scheduler.IntervalSelected(); };
        field.onChange = [this] { scheduler.HostChanged(); };
    }

    // Runs a script and returns one character per tick: 'P' measured, '.' did not.
    // Script letters: T tick, B user click on the box, C ToggleMeasuring(false) from code,
    // I<index>, a digit sequence up to the next space or letter, selects an interval.
    // W: a measurement stays under way (its lookup or echo waits); D: it is done.
    QString Run(const QString& script) {
        QString trace;
        for (qsizetype i = 0; i < script.size(); ++i) {
            const QChar c = script.at(i);
            if (c == QLatin1Char('T')) {
                const int before = pings;
                scheduler.Tick();
                // One trace character per T, so a trace has as many characters as the script has T
                // letters.
                trace.append(pings > before ? QLatin1Char('P') : QLatin1Char('.'));
            } else if (c == QLatin1Char('B')) {
                box.UserClick();
            } else if (c == QLatin1Char('W')) {
                measurementUnderWay = true;
            } else if (c == QLatin1Char('D')) {
                measurementUnderWay = false;
            } else if (c == QLatin1Char('C')) {
                scheduler.ToggleMeasuring(false);
            } else if (c == QLatin1Char('I')) {
                // Reads the digits after I; i is left on the last digit so that the loop's ++i
                // lands on the next letter.
                qsizetype end = i + 1;
                while (end < script.size() && script.at(end).isDigit())
                    ++end;
                list.SetSelectedIndex(script.mid(i + 1, end - i - 1).toInt());
                i = end - 1;
            }
        }
        return trace;
    }
};

// Ticks builds a run of T for a script, Quiet the matching run of dots for a trace.
QString Ticks(int count) {
    return QString(count, QLatin1Char('T'));
}
QString Quiet(int count) {
    return QString(count, QLatin1Char('.'));
}
} // namespace

class TestMonitorScheduler : public QObject {
    Q_OBJECT
private slots:
    void schedule_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("trace");
        // TickCounter at the end of the script.
        QTest::addColumn<int>("counter");

        // Switching on measures at the next tick; from there the counter runs 1 to 29 and wraps,
        // so 61 ticks give P, 29 dots, P, 29 dots, P and end at 1.
        QTest::newRow("30 s: next tick, then every 30th")
            << "I6B" + Ticks(61) << "P" + Quiet(29) + "P" + Quiet(29) + "P" << 1;
        // With 1 s the counter wraps at each tick and stays 0.
        QTest::newRow("1 s: every tick") << "I0B" + Ticks(4) << "PPPP" << 0;
        QTest::newRow("ticks while off change nothing") << "I6" + Ticks(5) << Quiet(5) << 0;
        // Seven ticks leave the counter at 7; switched off, three more ticks neither measure nor
        // count.
        QTest::newRow("off keeps the counter")
            << "I6B" + Ticks(7) + "B" + Ticks(3) << "P" + Quiet(6) + Quiet(3) << 7;
        // Index 3 is 5 s: switched off after three ticks and on again, it measures at the next
        // tick rather than waiting out the 5 s.
        QTest::newRow("off and on mid-interval restarts at once") << "I3BTTTBTBT"
                                                                  << "P...P" << 1;
        // At counter 12 the new 5 s interval has already passed; the scheduler does not measure on
        // the first tick after the change but on the second, ending at 1.
        QTest::newRow("30 s to 5 s at counter 12") << "I6B" + Ticks(12) + "I3TT"
                                                   << "P" + Quiet(11) + ".P" << 1;
        // From counter 3 under the new 30 s the ticks count 3 to 29, 27 quiet ones, then wrap to 0
        // and measure at the 28th.
        QTest::newRow("5 s to 30 s at counter 3 counts on to 29")
            << "I3BTTTI6" + Ticks(28) << "P.." + Quiet(27) + "P" << 1;
        // Switched on from code behaves like a click: index 4 is 10 s, so measurements fall at the
        // first tick and the eleventh.
        QTest::newRow("switched on from code") << "I4C" + Ticks(11) << "P" + Quiet(9) + "P" << 1;
        // While a measurement is under way the three ticks are dropped; after D each tick measures
        // again.
        QTest::newRow("1 s: ticks while a measurement waits are dropped")
            << "I0BTW" + Ticks(3) + "DTT"
            << "P" + Quiet(3) + "PP" << 0;
        // With 3 s the counter is 1 after the first P; the two dropped ticks leave it there, so it
        // takes ticks at 1, 2 and 0 to measure again, ending at 1.
        QTest::newRow("3 s: dropped ticks are not counted")
            << "I2BTWTTD" + Ticks(3) << "P" + Quiet(2) + "..P" << 1;
        // Switched off while waiting and on again after D: the next tick measures at once.
        QTest::newRow("switched off while waiting, on again after") << "I0BTWTBTDTBT"
                                                                    << "P...P" << 0;
        // Code can switch off and the user on again; each switching on measures at the next tick.
        QTest::newRow("code switch off, user switch on") << "I4CTCTBT"
                                                         << "P.P" << 1;
    }
    void schedule() {
        QFETCH(QString, script);
        QFETCH(QString, trace);
        QFETCH(int, counter);
        Fixture f;
        QCOMPARE(f.Run(script), trace);
        QCOMPARE(int(f.state.TickCounter), counter);
    }

    // Box and state agree before the call, once unchecked and off, once checked and on, so each
    // direction of the flip is covered.
    void toggleFromCodeFlipsTheBoxOnce_data() {
        QTest::addColumn<bool>("boxChecked");
        QTest::addColumn<bool>("measuringOn");
        QTest::newRow("unchecked box, off") << false << false;
        QTest::newRow("checked box, on") << true << true;
    }
    void toggleFromCodeFlipsTheBoxOnce() {
        QFETCH(bool, boxChecked);
        QFETCH(bool, measuringOn);
        Fixture f;
        f.box.checked = boxChecked;
        f.state.MeasuringOn = measuringOn;
        f.scheduler.ToggleMeasuring(false);
        // The box's notification re-entered ToggleMeasuring and changed nothing more.
        QCOMPARE(f.state.MeasuringOn, !measuringOn);
        QCOMPARE(f.box.checked, !boxChecked);
        QCOMPARE(f.box.programmaticSets, 1);
        // ToggleBusy is false again once the call returns, so the next toggle is not blocked.
        QVERIFY(!f.state.ToggleBusy);
    }

    void userClickFlipsOnceAndLeavesTheBox() {
        Fixture f;
        f.box.UserClick();
        QVERIFY(f.state.MeasuringOn);
        QVERIFY(f.box.checked);
        // The click already changed the box, so the scheduler sets it zero times.
        QCOMPARE(f.box.programmaticSets, 0);
        f.box.UserClick();
        QVERIFY(!f.state.MeasuringOn);
        QCOMPARE(f.box.programmaticSets, 0);
    }

    void switchingOnResetsTheCounterSwitchingOffDoesNot() {
        Fixture f;
        // Measuring is off in a fresh Fixture; switching on resets the counter from 12 to 0.
        f.state.TickCounter = 12;
        f.scheduler.ToggleMeasuring(false);
        QCOMPARE(int(f.state.TickCounter), 0);
        // Now on; switching off leaves 9 as it is.
        f.state.TickCounter = 9;
        f.scheduler.ToggleMeasuring(false);
        QCOMPARE(int(f.state.TickCounter), 9);
    }

    void intervalSelectionSetsAndStores_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::newRow("first") << 0 << 1;
        // Index 6 is 30 s.
        QTest::newRow("fallback") << 6 << 30;
        QTest::newRow("last") << 16 << 1800;
    }
    void intervalSelectionSetsAndStores() {
        QFETCH(int, index);
        QFETCH(int, seconds);
        Fixture f;
        // SetSelectedIndex notifies, so IntervalSelected reads the seconds from the table and
        // stores the index.
        f.list.SetSelectedIndex(index);
        QCOMPARE(int(f.state.IntervalSeconds), seconds);
        // Exactly one write, of the index, not of the seconds.
        QCOMPARE(f.profile.writes, QStringList{"Options/Interval=" + QString::number(index)});
    }

    void intervalSelectionOutsideTheTableIsIgnored() {
        Fixture f;
        f.state.IntervalSeconds = 30;
        // selected is set directly, without a notification.
        f.list.selected = 3;
        f.list.SetSelectedIndex(-1); // a cleared list
        f.list.selected = 17;
        // Index 17, one past the last table index 16, is ignored like -1: the seconds stay 30 and
        // nothing is written.
        f.scheduler.IntervalSelected();
        QCOMPARE(int(f.state.IntervalSeconds), 30);
        QVERIFY(f.profile.writes.isEmpty());
    }

    void hostChange_data() {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QStringList>("writes");
        QTest::newRow("new name") << "a.example"
                                  << "b.example"
                                  << "b.example" << QStringList{"Options/Server=b.example"};
        QTest::newRow("blanks trimmed") << ""
                                        << "  b.example  "
                                        << "b.example" << QStringList{"Options/Server=b.example"};
        // Trimmed, the text equals the held name, yet it is written: the comparison that skips the
        // write uses the text as typed, as the row where code sets exactly the held name shows.
        QTest::newRow("trailing blank writes the same name again")
            << "a.example"
            << "a.example "
            << "a.example" << QStringList{"Options/Server=a.example"};
        // Only blanks are trimmed; a tab stays in the name and is written with it.
        QTest::newRow("tabs are not blanks")
            << ""
            << "\ta.example"
            << "\ta.example" << QStringList{"Options/Server=\ta.example"};
        QTest::newRow("set by code to exactly the held name writes nothing")
            << "a.example"
            << "a.example"
            << "a.example" << QStringList{};
        // Names are compared with case.
        QTest::newRow("case matters") << "a.example"
                                      << "A.example"
                                      << "A.example" << QStringList{"Options/Server=A.example"};
        // Emptying the field writes an empty value.
        QTest::newRow("emptied") << "a.example"
                                 << ""
                                 << "" << QStringList{"Options/Server="};
        // Measured as stored: the settings file cuts a value at its first line break, so the
        // host is the text up to there (a restart measures the same host).
        QTest::newRow("pasted with CR LF")
            << "a.example"
            << "localhost\r\nPingOnStartup=0\r\n[Options]"
            << "localhost" << QStringList{"Options/Server=localhost"};
        // The text is cut at the LF before the blanks are trimmed: trimmed first, " b.example
        // \nmore" would keep the blank before the LF.
        QTest::newRow("pasted with LF and blanks")
            << ""
            << " b.example \nmore"
            << "b.example" << QStringList{"Options/Server=b.example"};
        // A lone CR ends the value too.
        QTest::newRow("lone CR") << ""
                                 << "b.example\rx"
                                 << "b.example" << QStringList{"Options/Server=b.example"};
        // So does a NUL.
        QTest::newRow("NUL") << "" << QString("b.example") + QChar(0) + "x"
                             << "b.example" << QStringList{"Options/Server=b.example"};
        // A line break at the very start leaves an empty host, which is written.
        QTest::newRow("line break first") << "a.example"
                                          << "\nb.example"
                                          << "" << QStringList{"Options/Server="};
    }
    void hostChange() {
        QFETCH(QString, held);
        QFETCH(QString, typed);
        QFETCH(QString, host);
        QFETCH(QStringList, writes);
        Fixture f;
        f.state.HostName = held;
        f.field.SetText(typed); // the field held its design text, so this notifies
        QCOMPARE(f.state.HostName, host);
        QCOMPARE(f.profile.writes, writes);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestMonitorScheduler)
#include "test_monitor_scheduler.moc"
