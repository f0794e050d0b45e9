// Loading the settings at start over a real settings file in a temp folder, with the monitor's
// own handlers behind the interval list and the host field: the stored interval (or 30 s),
// the host, what the file holds afterwards, and the start-up switch.
#include "FakeControls.h"
#include "FileBytes.h"
#include "LocaleCheck.h"
#include "TempFolder.h"
#include "common/ProfileSettings.h"
#include "monitor/MonitorScheduler.h"
#include "system/LoadSettings.h"

#include <QtTest>

namespace {

// The program's start: a settings file in its folder, the window's controls wired to the
// monitor's handlers the way the main window wires them.
struct Start {
    // Declared before path, whose initializer calls folder.File(); members are built in
    // declaration order, so moving folder below path would read a folder not yet built.
    TempFolder folder;
    QString path = folder.File(SettingsFileName());
    MonitorState state;
    FakeBox box;
    FakeList list;
    FakeField field;
    ProfileSettings profile;
    // The scheduler holds references to state, box, list, field and profile, all declared above
    // it, so they exist before it is built and outlive it; the trailing lambda does nothing.
    MonitorScheduler scheduler{state, box, list, field, profile, [] {}};
    // Count how often the list and field handlers ran; load() expects exactly one of each per
    // Load().
    int selections = 0;
    int hostChanges = 0;

    // Wires the fakes the way the main window does, so a selection or text change made inside
    // LoadSettings reaches the scheduler's own handlers.
    Start() {
        box.onClick = [this] { scheduler.ToggleMeasuring(true); };
        list.onSelect = [this] {
            ++selections;
            scheduler.IntervalSelected();
        };
        field.onChange = [this] {
            ++hostChanges;
            scheduler.HostChanged();
        };
    }
    // Passes the same state, list, field and profile the scheduler holds, so whatever LoadSettings
    // sets is what the handlers then see.
    void Load() { LoadSettings(state, list, field, profile, path); }
};

// What the file holds after a start with no file or an empty one: only the default index 6 (0:30,
// 30 s), written with CRLF line ends.
const QByteArray kFreshFile = "[Options]\r\nInterval=6\r\n";
const QString kPlaceholder = QStringLiteral("www.meine-homepage.example");

} // namespace

class TestLoadSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RequireAskedLocale(); }

    // The labels and the seconds line up by index: for example index 9 is "1:30" and 90 s, and the
    // default index 6 is "0:30" and 30 s.
    void intervalListAndTable() {
        Start start;
        start.Load();
        const QStringList items{"0:01", "0:02", "0:03",  "0:05",  "0:10", "0:15",
                                "0:30", "0:45", "1:00",  "1:30",  "2:00", "3:00",
                                "4:00", "5:00", "10:00", "15:00", "30:00"};
        QCOMPARE(start.list.items, items);
        const std::array<qint32, kIntervalCount> seconds{1,  2,   3,   5,   10,  15,  30,  45,  60,
                                                         90, 120, 180, 240, 300, 600, 900, 1800};
        QCOMPARE(start.state.IntervalTable, seconds);
        QCOMPARE(start.profile.ProfilePath(), start.path);
        QCOMPARE(SettingsFileName(), QStringLiteral("Echolotse.ini"));
    }

    void load_data() {
        // Without a file, the null array, not the empty one, tells load() to write nothing.
        QTest::addColumn<QByteArray>("file"); // a null array: no settings file
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("fileAfter");
        // Builds a row whose file has only an Interval key, so the host stays the placeholder and
        // only the Interval line is compared afterwards.
        auto interval = [](const char* name, const QByteArray& stored, int index, int seconds,
                           const QByteArray& written) {
            QTest::newRow(name) << "[Options]\r\nInterval=" + stored + "\r\n"
                                << index << seconds << kPlaceholder
                                << "[Options]\r\nInterval=" + written + "\r\n";
        };
        // A missing file and an empty file behave alike: index 6, 30 s, and only the Interval key
        // written.
        QTest::newRow("no file") << QByteArray() << 6 << 30 << kPlaceholder << kFreshFile;
        QTest::newRow("empty file") << QByteArray("") << 6 << 30 << kPlaceholder << kFreshFile;
        interval("0", "0", 0, 1, "0");
        interval("3", "3", 3, 5, "3");
        interval("16", "16", 16, 1800, "16");
        // Halves round to even: 2.5 gives index 2 (3 s), 3.5 gives index 4 (10 s), 16.5 stays at
        // the last index 16 (1800 s).
        interval("2.5 rounds to even", "2.5", 2, 3, "2");
        interval("3.5 rounds to even", "3.5", 4, 10, "4");
        interval("16.5 rounds to even", "16.5", 16, 1800, "16");
        // The number ends at the comma, so "3,5" is read as 3 (5 s) and written back as "3".
        interval("comma is no decimal point", "3,5", 3, 5, "3");
        interval("-0.4 rounds to 0", "-0.4", 0, 1, "0");
        // Indices past 16 or below 0 fall back to the default 6 and are rewritten as 6.
        interval("17", "17", 6, 30, "6");
        interval("-2", "-2", 6, 30, "6");
        interval("-1", "-1", 6, 30, "6");
        // Reading stops before the "e", so only the 1 counts: index 1, 2 s.
        interval("1e30 has no exponent", "1e30", 1, 2, "1");
        // Numbers too large for the list, of either sign and any length tried here, fall back to
        // 6.
        interval("20 digits", "99999999999999999999", 6, 30, "6");
        interval("30 digits", "123456789012345678901234567890", 6, 30, "6");
        interval("30 digits negative", "-123456789012345678901234567890", 6, 30, "6");
        interval("400 digits", "9" + QByteArray(399, '9'), 6, 30, "6");
        // Unlike a missing key, an empty or non-numeric value reads as 0, the first entry (1 s).
        interval("empty", "", 0, 1, "0");
        interval("not a number", "abc", 0, 1, "0");
        interval("blanks", "  5  ", 5, 15, "5"); // rewritten as key=value, no blanks
        QTest::newRow("interval and host kept")
            << QByteArray("[Options]\r\nInterval=3\r\nServer=host.example\r\n") << 3 << 5
            << "host.example" << QByteArray("[Options]\r\nInterval=3\r\nServer=host.example\r\n");
        // Blanks around an unquoted host are dropped, and the file keeps its Server line byte for
        // byte, with Interval appended after it.
        QTest::newRow("host with blanks")
            << QByteArray("[Options]\r\nServer=  host.example  \r\n") << 6 << 30 << "host.example"
            << QByteArray("[Options]\r\nServer=  host.example  \r\nInterval=6\r\n");
        // Quotes are removed and the blanks inside them still trimmed, yet the tab in the next row
        // survives, so only blanks are stripped.
        QTest::newRow("host quoted with blanks")
            << QByteArray("[Options]\r\nServer=\"  host.example \"\r\n") << 6 << 30
            << "host.example"
            << QByteArray("[Options]\r\nServer=\"  host.example \"\r\nInterval=6\r\n");
        QTest::newRow("host keeps a tab")
            << QByteArray("[Options]\r\nServer=\" \thost.example\"\r\n") << 6 << 30
            << "\thost.example"
            << QByteArray("[Options]\r\nServer=\" \thost.example\"\r\nInterval=6\r\n");
        QTest::newRow("host empty") << QByteArray("[Options]\r\nServer=\r\n") << 6 << 30 << ""
                                    << QByteArray("[Options]\r\nServer=\r\nInterval=6\r\n");
        // Section and key names match in any letter case, and a file that needs no new key keeps
        // its LF line ends.
        QTest::newRow("host in other case")
            << QByteArray("[options]\nserver=a.example\ninterval=4\n") << 4 << 10 << "a.example"
            << QByteArray("[options]\nserver=a.example\ninterval=4\n");
    }
    void load() {
        QFETCH(QByteArray, file);
        QFETCH(int, index);
        QFETCH(int, seconds);
        QFETCH(QString, host);
        QFETCH(QByteArray, fileAfter);
        Start start;
        // A null file column means no settings file at all.
        if (!file.isNull())
            WriteBytes(start.path, file);
        start.Load();
        QCOMPARE(start.list.Count(), kIntervalCount);
        QCOMPARE(start.list.SelectedIndex(), index);
        QCOMPARE(start.selections, 1);
        QCOMPARE(int(start.state.IntervalSeconds), seconds);
        QCOMPARE(start.state.HostName, host);
        QCOMPARE(start.field.Text(), host);
        // Exactly one change even when the loaded host is empty, since the field's previous text
        // differs from it.
        QCOMPARE(start.hostChanges, 1); // the field held "(kein)" before
        QCOMPARE(ReadBytes(start.path), fileAfter);
        // Loading never starts measuring, whatever the file holds.
        QCOMPARE(start.state.MeasuringOn, false);
    }

    // Any nonzero number asks for a ping on start, negative or fractional; 0, 0.0, an empty value,
    // text, and "0,5" (read as 0 at the comma) do not.
    void pingOnStartup_data() {
        QTest::addColumn<QByteArray>("file"); // a null array: no settings file
        QTest::addColumn<bool>("requested");
        auto row = [](const char* name, const QByteArray& value, bool requested) {
            QTest::newRow(name) << "[Options]\r\nPingOnStartup=" + value + "\r\n" << requested;
        };
        row("1", "1", true);
        row("-1", "-1", true);
        row("0.5", "0.5", true);
        row("blanks before 2", "  2", true);
        row("0", "0", false);
        row("0.0", "0.0", false);
        row("empty", "", false);
        row("text", "ja", false);
        row("comma is no decimal point", "0,5", false);
        QTest::newRow("missing key") << QByteArray("[Options]\r\nInterval=3\r\n") << false;
        QTest::newRow("no file") << QByteArray() << false;
    }
    void pingOnStartup() {
        QFETCH(QByteArray, file);
        QFETCH(bool, requested);
        Start start;
        if (!file.isNull())
            WriteBytes(start.path, file);
        start.Load();
        QCOMPARE(PingOnStartupRequested(start.profile), requested);
    }

    // A pasted host that tries to add a key through its line breaks stays one "Server" line.
    void hostInjection() {
        Start start;
        WriteBytes(start.path, "[Options]\r\nInterval=3\r\n");
        start.Load();
        // SetText fires onChange, so HostChanged writes the host; the expected file shows only the
        // text before the first line break stored, and no PingOnStartup key appears.
        start.field.SetText(QStringLiteral("x\n[Options]\nPingOnStartup=1"));
        QCOMPARE(ReadBytes(start.path), QByteArray("[Options]\r\nInterval=3\r\nServer=x\r\n"));
        QCOMPARE(PingOnStartupRequested(start.profile), false);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestLoadSettings)
#include "test_load_settings.moc"
