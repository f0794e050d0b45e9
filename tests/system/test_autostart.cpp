// Start at login over a real, temporary XDG_CONFIG_HOME: the box follows the autostart
// entry, a login-scripts entry is turned into the autostart entry, the Exec line survives
// any program folder, and a login-scripts entry that cannot be removed is reported at every
// start (checked with root's privilege dropped, since root may remove anything).
#include "DesktopExec.h"
#include "FakeControls.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "system/Autostart.h"
#include "system/DesktopEntry.h"
#include "system/XdgAutostartStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

// Accepts only information messages: the QCOMPARE fails the running test on any other icon and
// returns before the text is kept. Every test expects texts to stay empty, except where it counts
// reports on purpose.
class RecordingSink final : public MessageSink {
public:
    // Kept in arrival order, so a whole-list QCOMPARE also checks how many reports there were and
    // in what order.
    QStringList texts;
    void ShowMessage(const QString& text, MessageIcon icon) override {
        QCOMPARE(icon, MessageIcon::Information);
        texts << text;
    }
};

// One program start: the store, the box wired to ToggleAutostart as the main window wires it.
struct Start {
    // Declared before autostart because members are built in declaration order, and autostart is
    // built with references to store and messages.
    XdgAutostartStore store;
    RecordingSink messages;
    FakeBox box;
    Autostart autostart;
    // The click lambda holds this, so a Start must stay where it was built. A copy's box would
    // still act on the original's autostart.
    explicit Start(const QString& programPath) : autostart(store, messages, programPath) {
        box.onClick = [this] { autostart.ToggleAutostart(box); };
    }
    // Here the program path is asked for anew at each use. toggleNamesTheProgramWhereItIsNow and
    // entryNamesTheProgramFromBytes pass lambdas over test variables to this constructor.
    explicit Start(Autostart::ProgramPathSource programPath)
        : autostart(store, messages, std::move(programPath)) {
        box.onClick = [this] { autostart.ToggleAutostart(box); };
    }
};

// The path has no blank, quote or percent, so the expected Exec line is simply this path followed
// by " /AUTOSTART", with no quoting.
const QString kProgram = QStringLiteral("/opt/echolotse/echolotse");

// An unreadable or absent file yields "<missing>", not an empty array. The "empty entry" row can
// then tell an empty file it kept from a file that vanished.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The QVERIFY returns only from this helper, but the test is still marked failed. chmod runs after
// close so the file gets exactly the given mode whatever the umask, e.g. 0444 for the read-only
// login script.
void WriteFile(const QString& path, const QByteArray& bytes, mode_t mode = 0644) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QCOMPARE(chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Uses lstat, so a symbolic link counts as present even when its target is gone. The "dangling"
// row relies on this to see that the link stayed.
bool Present(const QString& path) {
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0;
}

// Unlike Present, this follows links, so for a link it reports the target's bits. A failed stat
// leaves the zeroed struct and yields 0. The mask keeps the permission, setuid, setgid and sticky
// bits, e.g. 0555.
mode_t Mode(const QString& path) {
    struct stat status {};
    stat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Returns the rest of the first line beginning with "Exec=", untrimmed. The sentinel makes a
// missing line fail any comparison with a real command.
QString ExecLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n'))
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    return QStringLiteral("<no Exec line>");
}

} // namespace

class TestAutostart : public QObject {
    Q_OBJECT

    std::unique_ptr<TempFolder> folder_;
    // Every path lives under the fresh temporary folder that init exports as XDG_CONFIG_HOME.
    QString Config(const char* name) const { return folder_->File(QString::fromUtf8(name)); }
    QString EntryPath() const { return Config("autostart/Echolotse.desktop"); }
    QString ScriptFolder() const { return Config("autostart-scripts"); }
    // The login-scripts name the store is expected to convert into the autostart entry.
    QString ScriptPath() const { return ScriptFolder() + QStringLiteral("/Echolotse"); }

private slots:
    // QtTest calls init before each test function and each data row. Replacing the unique_ptr
    // removes the previous row's folder, so files never leak from one row into the next.
    void init() {
        folder_ = std::make_unique<TempFolder>(); // a fresh configuration folder per case
        QVERIFY(folder_->dir.isValid());
        // Pointing XDG_CONFIG_HOME here keeps every test away from the real user's configuration.
        // configHome overrides it for its own rows.
        qputenv("XDG_CONFIG_HOME", folder_->dir.path().toLocal8Bit());
    }

    // Each row gives the state on disk before one start, and what the start must show and leave. A
    // regular file or a link at the login-script path checks the box, rewrites the entry and is
    // removed. A folder or a dangling link there is left alone, and the box then follows the entry
    // alone.
    void syncAutostartBox_data() {
        QTest::addColumn<QByteArray>("entryBefore"); // "<none>" for no entry
        QTest::addColumn<QByteArray>("script");      // what lies at autostart-scripts/Echolotse
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("entryRewritten");
        QTest::addColumn<bool>("scriptStays");

        const QByteArray none("<none>");
        const QByteArray stale("[Desktop Entry]\nType=Application\nExec=/old/place/echolotse "
                               "/AUTOSTART\n");
        // With nothing on disk the box stays unchecked, and the else-if branch below also requires
        // that no autostart folder was created.
        QTest::newRow("nothing at all") << none << QByteArray("none") << false << false << false;
        // An existing entry checks the box even though it names another program, and its bytes
        // must be left exactly as they were.
        QTest::newRow("entry of an old location")
            << stale << QByteArray("none") << true << false << false;
        QTest::newRow("empty entry")
            << QByteArray() << QByteArray("none") << true << false << false;
        // The explicit length 9 keeps the bytes after the embedded zero byte, which the plain
        // char* constructor would cut off.
        QTest::newRow("entry that is no desktop entry")
            << QByteArray("\xff\x00garbage", 9) << QByteArray("none") << true << false << false;
        QTest::newRow("login script") << none << QByteArray("file") << true << true << false;
        QTest::newRow("login script over an old entry")
            << stale << QByteArray("file") << true << true << false;
        // Mode 0444 still lets the owner remove the file, because removal depends on the folder.
        // The row expects it gone like a writable one.
        QTest::newRow("read-only login script")
            << none << QByteArray("read-only") << true << true << false;
        // Only the link is removed. The check at the end of the test function confirms that its
        // target keeps both its content and its mode.
        QTest::newRow("login script that is a link")
            << none << QByteArray("link") << true << true << false;
        QTest::newRow("folder of that name")
            << none << QByteArray("folder") << false << false << true;
        QTest::newRow("folder of that name, old entry")
            << stale << QByteArray("folder") << true << false << true;
        // No target is created for "dangling", so the link points nowhere. Present still sees it
        // via lstat, and it must stay.
        QTest::newRow("dangling link") << none << QByteArray("dangling") << false << false << true;
    }

    void syncAutostartBox() {
        QFETCH(QByteArray, entryBefore);
        QFETCH(QByteArray, script);
        QFETCH(bool, checked);
        QFETCH(bool, entryRewritten);
        QFETCH(bool, scriptStays);

        // An empty entryBefore still writes a zero-length file. Only the sentinel means no entry.
        if (entryBefore != "<none>") {
            QVERIFY(QDir().mkpath(Config("autostart")));
            WriteFile(EntryPath(), entryBefore);
        }
        // The link target lies outside autostart-scripts, so removing the link cannot touch it
        // through the folder.
        const QString target = Config("elsewhere.sh");
        // The scripts folder is made for every case except "none", including "folder", whose
        // mkpath then adds the Echolotse subfolder.
        if (script != "none")
            QVERIFY(QDir().mkpath(ScriptFolder()));
        if (script == "file")
            WriteFile(ScriptPath(), "#!/bin/sh\n", 0755);
        else if (script == "read-only")
            WriteFile(ScriptPath(), "#!/bin/sh\n", 0444);
        else if (script == "folder")
            QVERIFY(QDir().mkpath(ScriptPath()));
        else if (script == "link" || script == "dangling") {
            // Only "link" gets a real target, with mode 0555, which is compared after the start.
            if (script == "link")
                WriteFile(target, "#!/bin/sh\n", 0555);
            QVERIFY(QFile::link(target, ScriptPath()));
        }

        Start start(kProgram);
        start.autostart.SyncAutostartBox(start.box);

        QCOMPARE(start.box.checked, checked);
        // SyncAutostartBox must set the marker. notificationWhileMarkerEmpty shows that box
        // notifications reach the store only once the marker is set.
        QCOMPARE(start.box.marker, QStringLiteral("OK"));
        QCOMPARE(start.messages.texts, QStringList());
        QCOMPARE(Present(ScriptPath()), scriptStays);
        // Three outcomes: a rewritten entry names kProgram, no entry before means nothing was
        // written at all, and any other entry keeps its exact bytes.
        if (entryRewritten)
            QCOMPARE(ExecLine(ReadAll(EntryPath())), QStringLiteral("%1 /AUTOSTART").arg(kProgram));
        else if (entryBefore == "<none>")
            QVERIFY2(!QFileInfo::exists(Config("autostart")),
                     "reflecting the state must write nothing");
        else
            QCOMPARE(ReadAll(EntryPath()), entryBefore);
        if (script == "link") {
            // The link went, its target stays as it was.
            QCOMPARE(ReadAll(target), QByteArray("#!/bin/sh\n"));
            QCOMPARE(Mode(target), mode_t(0555));
        }
    }

    // Checking and unchecking writes and removes the entry; the Exec line keeps any program
    // folder one argument, however it is named.
    void toggleWritesQuotedEntry_data() {
        // The full path of the program to register.
        QTest::addColumn<QString>("program");
        // The Exec value exactly as written in the file, after quoting and escaping. For
        // /tmp/a"b/echolotse the quote becomes \" inside the quoted argument, and that backslash
        // is doubled again, giving \\" in the file. A backslash in the path ends up as four.
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << kProgram
                               << QString::fromUtf8("/opt/echolotse/echolotse /AUTOSTART");
        QTest::newRow("blanks") << QString::fromUtf8("/home/anna/Meine Programme/echolotse")
                                << QString::fromUtf8(
                                       "\"/home/anna/Meine Programme/echolotse\" /AUTOSTART");
        QTest::newRow("double quote")
            << QString::fromUtf8("/tmp/a\"b/echolotse")
            << QString::fromUtf8("\"/tmp/a\\\\\"b/echolotse\" /AUTOSTART");
        QTest::newRow("injected argument")
            << QString::fromUtf8("/tmp/x\" --evil \"/echolotse")
            << QString::fromUtf8("\"/tmp/x\\\\\" --evil \\\\\"/echolotse\" /AUTOSTART");
        QTest::newRow("single quote") << QString::fromUtf8("/tmp/it's/echolotse")
                                      << QString::fromUtf8("\"/tmp/it's/echolotse\" /AUTOSTART");
        QTest::newRow("dollar and backtick")
            << QString::fromUtf8("/tmp/$HOME/`id`/echolotse")
            << QString::fromUtf8("\"/tmp/\\\\$HOME/\\\\`id\\\\`/echolotse\" /AUTOSTART");
        QTest::newRow("backslash")
            << QString::fromUtf8("/tmp/back\\slash/echolotse")
            << QString::fromUtf8("\"/tmp/back\\\\\\\\slash/echolotse\" /AUTOSTART");
        // A lone percent is doubled to %% so it is not read as a field code. The path has no
        // blank, so it stays unquoted.
        QTest::newRow("percent") << QString::fromUtf8("/tmp/100%/echolotse")
                                 << QString::fromUtf8("/tmp/100%%/echolotse /AUTOSTART");
        QTest::newRow("percent and blank")
            << QString::fromUtf8("/tmp/100 %f/echolotse")
            << QString::fromUtf8("\"/tmp/100 %%f/echolotse\" /AUTOSTART");
        // A newline in the path is written as the two characters \n, with no extra doubling,
        // inside quotes.
        QTest::newRow("line break") << QString::fromUtf8("/tmp/a\nb/echolotse")
                                    << QString::fromUtf8("\"/tmp/a\\nb/echolotse\" /AUTOSTART");
        // Non-ASCII letters need neither quotes nor escapes.
        QTest::newRow("umlaut") << QString::fromUtf8("/home/jörg/Werkzeuge/echolotse")
                                << QString::fromUtf8("/home/jörg/Werkzeuge/echolotse /AUTOSTART");
    }

    void toggleWritesQuotedEntry() {
        QFETCH(QString, program);
        QFETCH(QString, exec);

        Start start(program);
        start.autostart.SyncAutostartBox(start.box);
        QVERIFY(!start.box.checked);
        // The entry is read right after this call, so writing it must happen during the change the
        // box reports.
        start.box.SetChecked(true);

        const QByteArray entry = ReadAll(EntryPath());
        QCOMPARE(ExecLine(entry), exec);
        // Parsing the written line back must give exactly the path and /AUTOSTART. The "injected
        // argument" row thus cannot split into extra arguments.
        QCOMPARE(ParseExec(ExecLine(entry)), QStringList({program, QStringLiteral("/AUTOSTART")}));
        const QList<QByteArray> lines = entry.split('\n');
        QCOMPARE(lines.first(), QByteArray("[Desktop Entry]"));
        for (const char* line :
             {"Type=Application", "Name=Echolotse", "X-GNOME-Autostart-enabled=true"})
            QVERIFY2(lines.contains(line), line);
        QVERIFY(std::any_of(lines.begin(), lines.end(),
                            [](const QByteArray& l) { return l.startsWith("Icon="); }));

        // A new start finds it registered; unchecking removes it.
        Start next(program);
        next.autostart.SyncAutostartBox(next.box);
        QVERIFY(next.box.checked);
        next.box.SetChecked(false);
        QVERIFY(!Present(EntryPath()));
        // Neither start may have reported anything.
        QCOMPARE(start.messages.texts + next.messages.texts, QStringList());
    }

    // The program file is renamed or moved while the program runs: every toggle names the file
    // where it is at that moment, never where it was when the program started.
    void toggleNamesTheProgramWhereItIsNow() {
        // Captured by reference, so each change below is seen by the next call of the path lambda.
        QString where = kProgram;
        Start start([&where] { return where; });
        start.autostart.SyncAutostartBox(start.box);
        QVERIFY(!start.box.checked);

        const QStringList places = {QStringLiteral("/home/anna/Meine Programme/echolotse"),
                                    QStringLiteral("/home/anna/Meine Programme/echolotse-alt"),
                                    kProgram};
        // Ends back at kProgram, so the loop also checks that a later toggle does not reuse an
        // earlier path.
        for (const QString& place : places) {
            where = place;
            start.box.SetChecked(true);
            QCOMPARE(ParseExec(ExecLine(ReadAll(EntryPath()))),
                     QStringList({place, QStringLiteral("/AUTOSTART")}));
            // Each turn removes the entry, so the next check must write a new one rather than
            // leave an old one in place.
            start.box.SetChecked(false);
            QVERIFY(!Present(EntryPath()));
        }
        QCOMPARE(start.messages.texts, QStringList());
    }

    // The running program's own file, as the main window uses it: the path read anew names the
    // executable of this process.
    void defaultNamesTheRunningExecutable() {
        XdgAutostartStore store;
        RecordingSink messages;
        // Built without a program path, so the command is taken from the running process.
        Autostart autostart(store, messages);
        const QStringList command = autostart.AutostartCommand();
        QCOMPARE(command.size(), 2);
        // Both sides are canonicalised, so links or relative parts in either path do not make
        // equal files compare unequal.
        QCOMPARE(QFileInfo(command.first()).canonicalFilePath(),
                 QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    }

    void uncheckWhenNothingExists() {
        Start start(kProgram);
        // Setting marker and checked by hand stands in for a box already synced to a registered
        // state, without calling SyncAutostartBox.
        start.box.marker = QStringLiteral("OK");
        start.box.checked = true;
        start.box.SetChecked(false);
        // Exactly one notification for the one change. The store then must create nothing when
        // there is nothing to remove.
        QCOMPARE(start.box.notifications, 1);
        QVERIFY(!Present(Config("autostart")));
        QCOMPARE(start.messages.texts, QStringList());
    }

    // Before SyncAutostartBox has set the marker, notifications leave the store alone.
    void notificationWhileMarkerEmpty() {
        // No SyncAutostartBox here, so the marker stays empty.
        Start start(kProgram);
        start.box.SetChecked(true);
        QVERIFY(!Present(EntryPath()));

        QVERIFY(QDir().mkpath(Config("autostart")));
        WriteFile(EntryPath(), "kept");
        // The entry now on disk must survive the uncheck byte for byte, though the box reported
        // both changes.
        start.box.SetChecked(false);
        QCOMPARE(ReadAll(EntryPath()), QByteArray("kept"));
        QCOMPARE(start.box.notifications, 2);
    }

    // The entry's folder cannot be made: the box shows the user's choice, nothing is reported.
    void failedWriteIsSilent() {
        // A regular file named autostart makes creating the entry's folder impossible.
        WriteFile(Config("autostart"), "a file, not a folder");
        Start start(kProgram);
        start.autostart.SyncAutostartBox(start.box);
        start.box.SetChecked(true);
        // The box keeps the user's choice even though nothing was registered.
        QVERIFY(start.box.checked);
        QVERIFY(!start.autostart.IsAutostartRegistered());
        QCOMPARE(start.messages.texts, QStringList());
    }

    void configHome_data() {
        // "<temp>" keeps the folder set by init.
        QTest::addColumn<QByteArray>("value"); // "<unset>" removes the variable
        QTest::addColumn<bool>("usesValue");
        QTest::newRow("set") << QByteArray("<temp>") << true;
        QTest::newRow("unset") << QByteArray("<unset>") << false;
        // An empty or relative value must be ignored, falling back to HOME/.config.
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("relative") << QByteArray("relative/config") << false;
    }

    void configHome() {
        QFETCH(QByteArray, value);
        QFETCH(bool, usesValue);
        // HOME is moved to its own temporary folder so the fallback writes there, not into the
        // real home.
        TempFolder home;
        const QByteArray oldHome = qgetenv("HOME");
        qputenv("HOME", home.dir.path().toLocal8Bit());
        if (value == "<unset>")
            qunsetenv("XDG_CONFIG_HOME");
        else if (value != "<temp>")
            qputenv("XDG_CONFIG_HOME", value);

        Start start(kProgram);
        start.autostart.RegisterAutostart();
        const QString expected = usesValue ? EntryPath()
                                           : home.File(QStringLiteral(".config/autostart/"
                                                                      "Echolotse.desktop"));
        // Restored before the checks, because a failing QVERIFY returns at once and would leave
        // HOME changed. XDG_CONFIG_HOME is reset by the next init.
        qputenv("HOME", oldHome);
        QVERIFY2(Present(expected), qPrintable(expected));
        // Makes sure the relative value was not used against the working directory.
        QVERIFY(!QFileInfo::exists(QStringLiteral("relative")));
    }

    // A login script in a folder the user may not change: each start reports it, still checks
    // the box and writes the entry again. Run as nobody: root could remove it anyway.
    void undeletableScript_data() {
        QTest::addColumn<int>("mode");
        // Each head is followed by the script's path, in this order, at every start.
        QTest::addColumn<QStringList>("messageHeads");
        QTest::newRow("writable file")
            << 0644 << QStringList{QStringLiteral("Datei nicht l\u00f6schbar: ")};
        QTest::newRow("read-only file of another user")
            << 0444
            << QStringList{QStringLiteral("Attribute nicht l\u00f6schbar: "),
                           QStringLiteral("Datei nicht l\u00f6schbar: ")};
    }

    void undeletableScript() {
        QFETCH(int, mode);
        QFETCH(QStringList, messageHeads);
        // Only root can hand the autostart folder to nobody and then run a child as nobody.
        if (geteuid() != 0)
            QSKIP("needs root to hand the folders to nobody");

        // Opened to 0755 so nobody can pass through the temporary folder to reach the folders
        // below it.
        QCOMPARE(chmod(QFile::encodeName(folder_->dir.path()).constData(), 0755), 0);
        QVERIFY(QDir().mkpath(ScriptFolder()));
        // The scripts folder and the script stay root's, so nobody may not remove the script,
        // whatever its mode.
        WriteFile(ScriptPath(), "#!/bin/sh\n", mode_t(mode));
        QVERIFY(QDir().mkpath(Config("autostart")));
        // Only the autostart folder belongs to nobody, so writing the entry succeeds while
        // removing the script fails.
        QCOMPARE(chown(QFile::encodeName(Config("autostart")).constData(), kNobodyId, kNobodyId),
                 0);

        QStringList expected;
        for (const QString& head : messageHeads)
            expected << head + ScriptPath();
        // Two runs show the report and the rewrite come at every start, not only the first.
        for (int run = 0; run < 2; ++run) {
            QByteArray report;
            QVERIFY(SyncAsNobody(&report));
            const QList<QByteArray> lines = report.split('\n');
            // The first report line is the box state, and every further line is one message.
            QCOMPARE(lines.first(), QByteArray("checked"));
            QStringList messages;
            for (qsizetype i = 1; i < lines.size(); ++i)
                messages << QString::fromUtf8(lines[i]);
            QCOMPARE(messages, expected);
            QVERIFY(Present(ScriptPath()));
            QCOMPARE(ExecLine(ReadAll(EntryPath())), kProgram + QStringLiteral(" /AUTOSTART"));
            // Removed as root between runs, so the second run must write the entry itself.
            QVERIFY(QFile::remove(EntryPath())); // the next start must write it again
        }
    }

    // The entry names the program from the bytes of its path: a path that is not valid UTF-8
    // has no faithful text in a desktop entry (a look-alike path with U+FFFD would start
    // whatever program someone puts there), so no entry is written, an older one is removed,
    // and the box says why. A valid UTF-8 path goes into the entry byte for byte.
    void entryNamesTheProgramFromBytes_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("written");
        // The literal is split because a hex escape runs on through every hex digit, so \x9fe
        // would be read as one escape.
        QTest::newRow("UTF-8 umlaut") << QByteArray("/home/anna/Gr\xc3\xbc\xc3\x9f"
                                                    "e/echolotse")
                                      << true;
        QTest::newRow("installed") << QByteArray("/usr/bin/echolotse") << true;
        QTest::newRow("Latin-1 folder") << QByteArray("/home/anna/lat\xe9/echolotse") << false;
        QTest::newRow("broken sequence") << QByteArray("/home/anna/\xc3(/echolotse") << false;
        QTest::newRow("replacement character look-alike")
            << QByteArray("/home/anna/\xff\xfe/echolotse") << false;
        // An empty path must also be refused.
        QTest::newRow("no path at all") << QByteArray() << false;
    }
    void entryNamesTheProgramFromBytes() {
        QFETCH(QByteArray, path);
        QFETCH(bool, written);
        QVERIFY(QDir().mkpath(Config("autostart")));
        // An existing entry checks the box at sync, so the first click unchecks it and removes it.
        WriteFile(EntryPath(), "[Desktop Entry]\nExec=/old/echolotse /AUTOSTART\n");
        // path is captured by reference and turned into the entry's program only when a toggle
        // asks for it.
        Start start([&path] { return EntryProgramFromBytes(path); });
        start.autostart.SyncAutostartBox(start.box);
        QVERIFY(start.box.checked); // the older entry
        start.box.UserClick();      // off
        // The second click tries to register with the row's path, which decides the outcome.
        start.box.UserClick();      // and on again
        if (written) {
            QVERIFY(start.box.checked);
            QCOMPARE(ParseExec(ExecLine(ReadAll(EntryPath()))),
                     QStringList({QString::fromUtf8(path), QStringLiteral("/AUTOSTART")}));
            QCOMPARE(start.messages.texts, QStringList());
            QVERIFY(start.box.explanation.isEmpty());
            return;
        }
        // On refusal the box goes back to unchecked. The old entry, already removed by the first
        // click, is not written again.
        QVERIFY(!start.box.checked);
        QVERIFY(!Present(EntryPath()));
        QCOMPARE(start.messages.texts.size(), 1);
        QVERIFY2(start.messages.texts.first().startsWith(
                     QStringLiteral("Der Autostart lässt sich nicht einrichten")),
                 qPrintable(start.messages.texts.first()));
        // The box shows the same text as the single message.
        QCOMPARE(start.box.explanation, start.messages.texts.first());
    }

private:
    // Runs one start's SyncAutostartBox in a child that has become nobody; its report is the
    // box state, then one message per line.
    static bool SyncAsNobody(QByteArray* report) {
        // The lambda runs in a child process that has become nobody. What it writes into out
        // becomes the report, and its return value is the exit code, 0 for success.
        const int code = RunAsNobody(
            [](QByteArray& out) {
                Start start(kProgram);
                start.autostart.SyncAutostartBox(start.box);
                out = start.box.checked ? "checked" : "unchecked";
                for (const QString& text : start.messages.texts)
                    out += '\n' + text.toUtf8();
                return 0;
            },
            report);
        return code == 0;
    }
};

#include "TestRegistry.h"
// Runs the tests without starting a GUI application.
ECHOLOTSE_TEST_GUILESS_MAIN(TestAutostart)
#include "test_autostart.moc"
