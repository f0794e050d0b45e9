// Where the program's files live, decided on real folders: a program folder the user can write
// keeps everything beside the program; a read-only one (or the package's program folder) sends
// the settings to $XDG_CONFIG_HOME/echolotse/ and the rest to $XDG_DATA_HOME/echolotse/, made
// private; no usable place refuses the start with a reason, never "/". Each case runs as the
// unprivileged user nobody, since root may write anywhere.
//
// Links in those folders' paths: another user (nobody) plants a link in a shared sticky folder
// used as XDG_DATA_HOME or XDG_CONFIG_HOME, or swaps one after the start; the program's user is
// a second unprivileged user. No link at the program's own folder is followed or made private,
// no other user's link on the way is followed, and rows written after a swap stay in the folder
// decided on at the start.
#include "FakeClock.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/FilePlaces.h"
#include "common/ProfileSettings.h"
#include "monitor/MonitorState.h"
#include "path/PathDayFile.h"
#include "path/PathDayRows.h"
#include "path/PathDayWriter.h"
#include "results/PingLog.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const QString& path) {
    return QFile::encodeName(path);
}

// Owned by nobody (the user of the case) or by root (read-only for the case).
void MakeFolder(const QByteArray& path, bool nobodysOwn, mode_t mode = 0755) {
    QVERIFY2(mkdir(path.constData(), mode) == 0 || errno == EEXIST, path.constData());
    QCOMPARE(chmod(path.constData(), mode), 0);
    if (nobodysOwn)
        QCOMPARE(chown(path.constData(), kNobodyId, kNobodyId), 0);
}

// The program's user in the link cases; nobody is the other user there.
constexpr int kUserId = 4242;

// A folder as root makes it, then given to owner (-1: root keeps it).
void MakeFolderOf(const QByteArray& path, int owner, mode_t mode) {
    QVERIFY2(mkdir(path.constData(), mode) == 0, path.constData());
    QCOMPARE(chmod(path.constData(), mode), 0);
    if (owner >= 0)
        QCOMPARE(chown(path.constData(), uid_t(owner), gid_t(owner)), 0);
}

// A link made by owner: as the user nobody itself (the other user's act), otherwise by root
// and handed to owner (-1: root's).
void MakeLinkOf(const QByteArray& target, const QByteArray& link, int owner) {
    if (owner == kNobodyId) {
        QCOMPARE(RunAsNobody([&] { return symlink(target.constData(), link.constData()); }), 0);
        return;
    }
    QVERIFY2(symlink(target.constData(), link.constData()) == 0, link.constData());
    if (owner >= 0)
        QCOMPARE(lchown(link.constData(), uid_t(owner), gid_t(owner)), 0);
}

// Every file below folder (links too), as paths.
QStringList FilesBelow(const QByteArray& folder) {
    QStringList files;
    QDirIterator it(QString::fromUtf8(folder), QDir::Files | QDir::System | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Runs the program's side as the user kUserId in one child: start, then, after the other
// user's step (run here, by the parent), finish. The child's exit code: start's when it
// failed, otherwise finish's; -1 when the child did not end normally.
int RunUserAroundStep(const std::function<int()>& start, const std::function<void()>& between,
                      const std::function<int()>& finish) {
    int ready[2];
    int go[2];
    if (pipe(ready) != 0 || pipe(go) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        close(go[1]);
        const char code = char(DropToUser(kUserId) ? start() : kDropFailed);
        char byte = 0;
        if (write(ready[1], &code, 1) != 1 || read(go[0], &byte, 1) != 1 || code != 0)
            _exit(code != 0 ? code : kReportLost);
        _exit(finish());
    }
    close(ready[1]);
    close(go[0]);
    char code = 0;
    const bool started = read(ready[0], &code, 1) == 1;
    if (started && code == 0)
        between();
    const char byte = 1;
    [[maybe_unused]] const ssize_t told = write(go[1], &byte, 1);
    close(ready[0]);
    close(go[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

QByteArray ModeText(const QByteArray& path) {
    struct stat info {};
    if (stat(path.constData(), &info) != 0)
        return "missing";
    return QByteArray::number(info.st_mode & 07777, 8);
}

} // namespace

class TestFilePlaces : public QObject {
    Q_OBJECT
private slots:
    void FolderChoice_data();
    void FolderChoice();
    void LinksInThePath_data();
    void LinksInThePath();
    void RowsStayAfterSwap_data();
    void RowsStayAfterSwap();
};

void TestFilePlaces::FolderChoice_data() {
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<bool>("installed"); // the program folder is the package's
    QTest::addColumn<bool>("xdgSet");    // XDG_CONFIG_HOME and XDG_DATA_HOME point elsewhere
    QTest::addColumn<bool>("homeWritable");
    QTest::addColumn<QString>("existing"); // a data folder already there: "", "open", "foreign"
    QTest::addColumn<QString>("expected"); // portable, home, xdg, refused

    QTest::newRow("writable program folder") << true << false << false << true << ""
                                             << "portable";
    QTest::newRow("writable program folder, XDG set") << true << false << true << true << ""
                                                      << "portable";
    QTest::newRow("read-only program folder") << false << false << false << true << ""
                                              << "home";
    QTest::newRow("read-only program folder, XDG set") << false << false << true << true << ""
                                                       << "xdg";
    QTest::newRow("read-only program folder, home not writable")
        << false << false << false << false << ""
        << "refused";
    QTest::newRow("read-only program folder, home not writable, XDG set")
        << false << false << true << false << ""
        << "xdg";
    QTest::newRow("package's program folder, writable") << true << true << false << true << ""
                                                        << "home";
    QTest::newRow("data folder open to others is made private")
        << false << false << false << true << "open"
        << "home";
    QTest::newRow("data folder of another user") << false << false << false << true << "foreign"
                                                 << "refused";
}

void TestFilePlaces::FolderChoice() {
    QFETCH(bool, programWritable);
    QFETCH(bool, installed);
    QFETCH(bool, xdgSet);
    QFETCH(bool, homeWritable);
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    if (geteuid() != 0)
        QSKIP("needs root to act as the unprivileged user nobody");

    TempFolder root;
    const QByteArray base = Bytes(root.Path());
    QCOMPARE(chmod(base.constData(), 0755), 0);
    const QByteArray program = base + "program/";
    const QByteArray home = base + "home/";
    const QByteArray xdg = base + "xdg/";
    MakeFolder(program, programWritable);
    MakeFolder(home, homeWritable);
    MakeFolder(xdg, true);
    const QByteArray dataFolder = home + ".local/share/echolotse/";
    if (!existing.isEmpty()) {
        MakeFolder(home + ".local", true);
        MakeFolder(home + ".local/share", true);
        MakeFolder(dataFolder, existing == "open", 0777);
    }

    FilePlaceSources sources;
    sources.programFolder = program;
    sources.installedFolder = installed ? program : QByteArray("/usr/bin/");
    sources.home = home.chopped(1);
    if (xdgSet) {
        sources.xdgConfigHome = xdg + "config";
        sources.xdgDataHome = xdg + "data";
    }
    QByteArray report;
    const int code = RunAsNobody(
        [&](QByteArray& out) {
            const FilePlaces places = ChooseFilePlaces(sources);
            out = QByteArray::number(int(places.kind)) + '\n' + places.settingsFolder + '\n' +
                  places.dataFolder + '\n' + ModeText(places.settingsFolder) + '\n' +
                  ModeText(places.dataFolder) + '\n' + places.problem.toUtf8();
            return 0;
        },
        &report);
    QCOMPARE(code, 0);
    const QList<QByteArray> lines = report.split('\n');
    QVERIFY2(lines.size() >= 6, report);
    const auto kind = FilePlaces::Kind(lines[0].toInt());
    const QString problem = QString::fromUtf8(lines.mid(5).join('\n'));

    if (expected == "refused") {
        QCOMPARE(kind, FilePlaces::Kind::Refused);
        QVERIFY2(problem.startsWith(QStringLiteral("Echolotse startet nicht")), report);
        QVERIFY2(problem.contains(QString::fromUtf8(dataFolder.chopped(1))) ||
                     problem.contains(QString::fromUtf8(home + ".config")),
                 report);
        return;
    }
    QVERIFY2(problem.isEmpty(), report);
    if (expected == "portable") {
        QCOMPARE(kind, FilePlaces::Kind::Portable);
        QCOMPARE(lines[1], program);
        QCOMPARE(lines[2], program);
        return;
    }
    QCOMPARE(kind, FilePlaces::Kind::User);
    const QByteArray settings =
        expected == "xdg" ? xdg + "config/echolotse/" : home + ".config/echolotse/";
    const QByteArray data =
        expected == "xdg" ? xdg + "data/echolotse/" : home + ".local/share/echolotse/";
    QCOMPARE(lines[1], settings);
    QCOMPARE(lines[2], data);
    // Made (or left) private to the user, and the user's own.
    QCOMPARE(lines[3], QByteArray("700"));
    QCOMPARE(lines[4], QByteArray("700"));
    struct stat info {};
    QCOMPARE(stat(data.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(kNobodyId));
    // Nothing was put beside the program.
    QCOMPARE(QDir(QString::fromUtf8(program))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

void TestFilePlaces::LinksInThePath_data() {
    QTest::addColumn<QString>("variable"); // which folder the case is about: XDG_DATA_HOME or
                                           // XDG_CONFIG_HOME (the other one stays unset)
    QTest::addColumn<QString>("base");     // the variable's value below the case's folder; empty:
                                           // unset, the folder is home/.local/share or .config
    QTest::addColumn<QString>("linkAt");   // where the link lies, below the case's folder
    QTest::addColumn<QString>("linkTo");   // what it names, below the case's folder
    QTest::addColumn<int>("linkOwner");    // kUserId, kNobodyId (the other user) or -1 (root)
    QTest::addColumn<bool>("refused");

    for (const QString variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
        const bool data = variable == QLatin1String("XDG_DATA_HOME");
        const QString ownPlace = data ? "home/.local/share" : "home/.config";
        const QByteArray tag = data ? "data: " : "config: ";
        // Her own link at the folder's name: followed, it would make her public folder private
        // and put the program's files into it.
        QTest::newRow(tag + "own link as the program's folder")
            << variable << "" << ownPlace + "/echolotse"
            << "home/public" << kUserId << true;
        // The other user's link in the shared folder, at the name the program will use.
        QTest::newRow(tag + "other user's link as the program's folder")
            << variable << "shared"
            << "shared/echolotse"
            << "home/public" << kNobodyId << true;
        // The other user's link on the way: the program's folder would be made in his.
        QTest::newRow(tag + "other user's link on the way") << variable << "shared/base"
                                                            << "shared/base"
                                                            << "other" << kNobodyId << true;
        // Links that only she or root can have put there are followed as before.
        QTest::newRow(tag + "own link on the way") << variable << "home/mine"
                                                   << "home/mine"
                                                   << "home/real" << kUserId << false;
        QTest::newRow(tag + "root's link on the way in the shared folder")
            << variable << "shared/base"
            << "shared/base"
            << "home/real" << -1 << false;
    }
}

void TestFilePlaces::LinksInThePath() {
    QFETCH(QString, variable);
    QFETCH(QString, base);
    QFETCH(QString, linkAt);
    QFETCH(QString, linkTo);
    QFETCH(int, linkOwner);
    QFETCH(bool, refused);
    if (geteuid() != 0)
        QSKIP("needs root to act as two unprivileged users");

    TempFolder root;
    const QByteArray top = Bytes(root.Path());
    QCOMPARE(chmod(top.constData(), 0755), 0);
    MakeFolderOf(top + "program", -1, 0755);          // read-only to her: the user's folders
    MakeFolderOf(top + "shared", -1, 01777);          // a shared sticky folder, as /tmp
    MakeFolderOf(top + "other", kNobodyId, 0777);     // the other user's
    MakeFolderOf(top + "home", kUserId, 0755);        // hers
    MakeFolderOf(top + "home/public", kUserId, 0755); // hers, open to everybody
    MakeFolderOf(top + "home/real", kUserId, 0755);   // hers, where her own links lead
    const QByteArray linkPath = top + Bytes(linkAt);
    if (linkAt.startsWith(QLatin1String("home/."))) {
        MakeFolderOf(top + Bytes(linkAt.section(u'/', 0, 1)), kUserId, 0700);
        if (linkAt.count(u'/') > 2)
            MakeFolderOf(top + Bytes(linkAt.section(u'/', 0, 2)), kUserId, 0700);
    }
    MakeLinkOf(top + Bytes(linkTo), linkPath, linkOwner);

    FilePlaceSources sources;
    sources.programFolder = top + "program/";
    sources.installedFolder = "/usr/bin/";
    sources.home = top + "home";
    if (!base.isEmpty())
        (variable == QLatin1String("XDG_DATA_HOME") ? sources.xdgDataHome : sources.xdgConfigHome) =
            top + Bytes(base);

    QByteArray report;
    const int code = RunInChild(
        [&](QByteArray& out) {
            if (!DropToUser(kUserId))
                return kDropFailed;
            const FilePlaces places = ChooseFilePlaces(sources);
            const bool handles = places.dataHandle.Valid() && places.settingsHandle.Valid();
            out = QByteArray::number(int(places.kind)) + '\n' + (handles ? "1" : "0") + '\n' +
                  places.problem.toUtf8();
            return 0;
        },
        &report);
    QCOMPARE(code, 0);
    const QList<QByteArray> lines = report.split('\n');
    QVERIFY2(lines.size() >= 3, report);
    const auto kind = FilePlaces::Kind(lines[0].toInt());
    const QString problem = QString::fromUtf8(lines.mid(2).join('\n'));
    const bool data = variable == QLatin1String("XDG_DATA_HOME");
    const QByteArray folder =
        top +
        (base.isEmpty() ? QByteArray(data ? "home/.local/share" : "home/.config") : Bytes(base)) +
        "/echolotse";

    // Whatever the link named was neither made private nor given the program's files.
    QCOMPARE(ModeText(top + "home/public"), QByteArray("755"));
    QCOMPARE(FilesBelow(top + "home/public"), QStringList());
    QCOMPARE(
        QDir(QString::fromUtf8(top + "other")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList());
    if (refused) {
        QCOMPARE(kind, FilePlaces::Kind::Refused);
        QVERIFY2(problem.startsWith(QStringLiteral("Echolotse startet nicht")), report);
        QVERIFY2(problem.contains(QString::fromUtf8(folder)), report);
        QVERIFY2(problem.contains(QStringLiteral("Verknüpfung")), report);
        return;
    }
    QVERIFY2(problem.isEmpty(), report);
    QCOMPARE(kind, FilePlaces::Kind::User);
    QCOMPARE(lines[1], QByteArray("1"));
    // The folder was made where the link leads, hers and private.
    QCOMPARE(ModeText(top + "home/real/echolotse"), QByteArray("700"));
    struct stat info {};
    QCOMPARE(stat((top + "home/real/echolotse").constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(kUserId));
}

void TestFilePlaces::RowsStayAfterSwap_data() {
    QTest::addColumn<QString>("writer");  // "ping log", "path day file" or "settings file"
    QTest::addColumn<QString>("swapped"); // "own folder" or "parent"

    for (const QString writer : {"ping log", "path day file", "settings file"})
        for (const QString swapped : {"own folder", "parent"})
            QTest::newRow(qPrintable(writer + ", " + swapped + " swapped for a link"))
                << writer << swapped;
}

void TestFilePlaces::RowsStayAfterSwap() {
    QFETCH(QString, writer);
    QFETCH(QString, swapped);
    if (geteuid() != 0)
        QSKIP("needs root to act as two unprivileged users");

    // XDG_DATA_HOME and XDG_CONFIG_HOME lie in a folder of the other user's inside the shared
    // folder: he may rename what lies there and put links in its place at any time.
    TempFolder root;
    const QByteArray top = Bytes(root.Path());
    QCOMPARE(chmod(top.constData(), 0755), 0);
    MakeFolderOf(top + "program", -1, 0755);
    MakeFolderOf(top + "home", kUserId, 0755);
    MakeFolderOf(top + "shared", -1, 01777);
    MakeFolderOf(top + "shared/his", kNobodyId, 0777);
    MakeFolderOf(top + "shared/spy", kNobodyId, 0777);
    MakeFolderOf(top + "shared/spy/echolotse", kNobodyId, 0777);
    const bool parent = swapped == QLatin1String("parent");
    const QByteArray his = top + "shared/his/";
    // What she renames and where it goes; the link takes the old name.
    const QByteArray renamed = parent ? his + "data" : his + "echolotse";
    const QByteArray moved = his + "moved";
    const QByteArray movedFolder = parent ? moved + "/echolotse" : moved;

    FilePlaceSources sources;
    sources.programFolder = top + "program/";
    sources.installedFolder = "/usr/bin/";
    sources.home = top + "home";
    sources.xdgDataHome = parent ? his + "data" : his.chopped(1);
    sources.xdgConfigHome = sources.xdgDataHome;

    const FakeClock clock;
    MonitorState state;
    state.HostName = QStringLiteral("router");
    PathRound round;
    round.startedAtMs = QDateTime(clock.now).toMSecsSinceEpoch();
    round.host = state.HostName;
    round.hops = {HopProbe{1, HopOutcome::NoAnswer, std::nullopt, 0, round.startedAtMs}};
    const bool pingLog = writer == QLatin1String("ping log");
    const bool settings = writer == QLatin1String("settings file");
    const QString fileName = settings  ? QStringLiteral("Echolotse.ini")
                             : pingLog ? PingLog::FileName(state.HostName, clock.now.date())
                                       : PathDayFileName(state.HostName, clock.now.date());
    int writes = 0;

    std::optional<FilePlaces> places;
    const auto writeRow = [&] {
        if (settings) {
            ProfileSettings profile;
            profile.WriteProfileString(QStringLiteral("Options"), QStringLiteral("Server"),
                                       QString::number(++writes),
                                       places->SettingsFolder() + fileName);
        } else if (pingLog) {
            PingLog log(
                state, clock, [&] { return places->DataFolder(); }, places->dataHandle);
            log.AppendPingLog(36900, 1, 5);
        } else {
            PathDayWriter days(places->DataFolder(), places->dataHandle);
            days.Add(state.HostName, round, 1000);
            days.Flush();
        }
    };
    const int code = RunUserAroundStep(
        [&] {
            places = ChooseFilePlaces(sources);
            if (!places->CanRun())
                return 2;
            writeRow(); // the day's file and its first row, before anything was swapped
            return 0;
        },
        [&] {
            QCOMPARE(RunAsNobody([&] {
                         return rename(renamed.constData(), moved.constData()) == 0 &&
                                        symlink((top + "shared/spy").constData(),
                                                renamed.constData()) == 0
                                    ? 0
                                    : 1;
                     }),
                     0);
        },
        [&] {
            writeRow();
            return 0;
        });
    QCOMPARE(code, 0);

    // Both writes in the folder decided on at the start, wherever he moved it; none in his.
    QCOMPARE(FilesBelow(top + "shared/spy"), QStringList());
    QFile file(QString::fromUtf8(movedFolder + '/') + fileName);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    if (settings) {
        QVERIFY(file.readAll().contains("Server=2\r\n"));
        return;
    }
    const QList<QByteArray> rows = file.readAll().split('\n');
    // The ping log: header, two rows, the empty rest after the last CR LF. The path day file
    // keeps one row per hop and minute: the second writer (a restart within the minute) took
    // the first one's row over, so the minute's one row counts both requests.
    QCOMPARE(rows.size(), pingLog ? 4 : 3);
    QVERIFY(rows[0].startsWith("Time,TimeInSec,"));
    if (!pingLog) {
        const auto row = ParsePathDayRow(QByteArrayView(rows[1]).chopped(1));
        QVERIFY(row);
        QCOMPARE(row->hop.sent, 2);
    }
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestFilePlaces)
#include "test_file_places.moc"
