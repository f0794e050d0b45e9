// The settings file against what another local user or a hostile file can put at its name: a
// FIFO, a device, a sparse giant, a file over the size limit, a folder; links swapped while the
// program saves; a folder whose name is not UTF-8. Each read is bounded (a child with an alarm,
// so a read that blocks fails the case instead of hanging the run), what is refused is never
// written, and no save lands anywhere but in the program's folder.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/AppFolder.h"
#include "common/ProfileSettings.h"

#include <QElapsedTimer>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kOptions = QStringLiteral("Options");
const QString kDefault = QStringLiteral("<default>");
// A step that has not ended after this many seconds is taken to block.
constexpr unsigned kStepSeconds = 10;
// How long the other user swaps links while the program saves, in ms.
constexpr int kRaceMs = 2500;

QByteArray Bytes(const QString& path) {
    return QFile::encodeName(path);
}

struct stat StatOf(const QString& path) {
    struct stat info {};
    lstat(Bytes(path).constData(), &info);
    return info;
}

// The names in the folder, hidden ones included.
QStringList FilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// A file's bytes through a path given as bytes (QFile would decode a name that is not UTF-8).
bool WriteRaw(const QByteArray& path, const QByteArray& content) {
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool ok = fd >= 0 && write(fd, content.constData(), size_t(content.size())) ==
                                   ssize_t(content.size());
    if (fd >= 0)
        close(fd);
    return ok;
}

QByteArray ReadRaw(const QByteArray& path) {
    QByteArray content(4096, '\0');
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = fd >= 0 ? read(fd, content.data(), size_t(content.size())) : -1;
    if (fd >= 0)
        close(fd);
    return n >= 0 ? content.left(n) : QByteArray();
}

// Runs the step in a child that is ended by SIGALRM when it blocks.
int RunBounded(const std::function<int()>& step) {
    return RunInChild([&] {
        alarm(kStepSeconds);
        return step();
    });
}

} // namespace

class TestHostileSettingsFile : public QObject {
    Q_OBJECT
private slots:
    void refusedAtTheName_data();
    void refusedAtTheName();
    void fileAtTheLimitIsRead();
    void unchangedValueWritesNothing();
    void saveNeverFollowsASwappedLink();
    void linkInAFolderThatIsNotUtf8();
};

// Whatever stands at the name, a read ends at once with the default, the status says why, and a
// write leaves it as it was: no copy beside it, nothing written through it.
void TestHostileSettingsFile::refusedAtTheName_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("status");
    QTest::newRow("FIFO") << "fifo" << int(IniReadStatus::NotAFile);
    QTest::newRow("link to /dev/zero") << "zero" << int(IniReadStatus::NotAFile);
    QTest::newRow("folder") << "folder" << int(IniReadStatus::NotAFile);
    QTest::newRow("sparse 100 GB") << "sparse" << int(IniReadStatus::TooLarge);
    QTest::newRow("one byte over the limit") << "over" << int(IniReadStatus::TooLarge);
}

void TestHostileSettingsFile::refusedAtTheName() {
    QFETCH(QString, kind);
    QFETCH(int, status);
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    const QByteArray name = Bytes(path);
    const QByteArray section = "[Options]\r\nServer=aus-der-datei\r\n";
    if (kind == "fifo") {
        QCOMPARE(mkfifo(name.constData(), 0644), 0);
    } else if (kind == "zero") {
        QCOMPARE(symlink("/dev/zero", name.constData()), 0);
    } else if (kind == "folder") {
        QCOMPARE(mkdir(name.constData(), 0755), 0);
    } else if (kind == "sparse") {
        WriteBytes(path, section);
        QCOMPARE(truncate(name.constData(), off_t(100) * 1000 * 1000 * 1000), 0);
    } else {
        WriteBytes(path, section + QByteArray(kIniMaxFileBytes + 1 - section.size(), ';'));
    }
    const struct stat before = StatOf(path);

    const int result = RunBounded([&] {
        ProfileSettings profile;
        if (profile.ReadProfileString(kOptions, QStringLiteral("Server"), kDefault, path) !=
            kDefault)
            return 1;
        if (int(profile.FileStatus()) != status)
            return 2;
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("3"));
        return 0;
    });
    QCOMPARE(result, 0);

    const struct stat after = StatOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_size, before.st_size);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(FilesIn(folder.Path()), QStringList{QStringLiteral("Echolotse.ini")});
}

// Up to the limit the file is read and written as ever.
void TestHostileSettingsFile::fileAtTheLimitIsRead() {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    const QByteArray tail = "[Options]\r\nServer=alt\r\n";
    const QByteArray padding(kIniMaxFileBytes - tail.size(), '\n');
    WriteBytes(path, padding + tail);
    ProfileSettings profile;
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), kDefault, path), "alt");
    QCOMPARE(profile.FileStatus(), IniReadStatus::Read);
    profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));
    QCOMPARE(ReadBytes(path), padding + "[Options]\r\nServer=neu\r\n");
    // A write that would take the file over the limit is not made: it could not be read back.
    profile.WriteProfileString(kOptions, QStringLiteral("Server"),
                               QStringLiteral("x").repeated(64));
    QCOMPARE(ReadBytes(path), padding + "[Options]\r\nServer=neu\r\n");
}

// A value written again as it stands (the interval written back at every start and reload)
// leaves the file alone: same inode, same time stamp.
void TestHostileSettingsFile::unchangedValueWritesNothing() {
    TempFolder folder;
    const QString path = folder.File(QStringLiteral("Echolotse.ini"));
    WriteBytes(path, "[Options]\r\nInterval=3\r\nServer=alt\r\n");
    const struct stat before = StatOf(path);
    ProfileSettings profile;
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Interval"), "-1", path), "3");
    for (int i = 0; i < 3; ++i) {
        profile.WriteProfileString(kOptions, QStringLiteral("Interval"), QStringLiteral("3"));
        profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("alt"));
    }
    const struct stat after = StatOf(path);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// The program in a sticky folder that everybody may write; another user (nobody) keeps
// swapping links at the settings file's name and at the name of the in-folder file it points
// to, between that file and a file of the program's user elsewhere, while the program saves
// again and again. The other file never changes, nor is its content copied into the folder.
void TestHostileSettingsFile::saveNeverFollowsASwappedLink() {
    if (geteuid() != 0)
        QSKIP("needs root to run the other user as nobody");
    TempFolder root;
    const QString shared = root.File(QStringLiteral("shared"));
    const QString home = root.File(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(shared) && QDir().mkpath(home));
    QCOMPARE(chmod(Bytes(root.Path()).constData(), 0755), 0);
    QCOMPARE(chmod(Bytes(shared).constData(), 01777), 0);
    QCOMPARE(chmod(Bytes(home).constData(), 0700), 0);
    const QString victim = home + QStringLiteral("/secret.txt");
    const QByteArray victimBytes = "the user's own file\n";
    WriteBytes(victim, victimBytes);
    const QString path = shared + QStringLiteral("/Echolotse.ini");

    // The other user: Echolotse.ini a link to "own.ini", and own.ini swapped (by rename, so
    // always present) between a file of that user and a link to the victim's file, as fast as
    // it goes.
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const pid_t attacker = fork();
    if (attacker == 0) {
        close(ready[0]);
        if (!DropToNobody())
            _exit(kDropFailed);
        const QByteArray dir = Bytes(shared) + '/';
        const QByteArray ini = dir + "Echolotse.ini", own = dir + "own.ini";
        const QByteArray master = dir + ".master", asLink = dir + ".link", asFile = dir + ".file";
        const QByteArray victimName = Bytes(victim);
        if (!TryWriteBytes(QFile::decodeName(master), "[Options]\r\nServer=fremd\r\n") ||
            link(master.constData(), own.constData()) != 0 ||
            symlink("own.ini", ini.constData()) != 0)
            _exit(2);
        if (write(ready[1], "!", 1) != 1)
            _exit(3);
        close(ready[1]);
        alarm(kRaceMs / 1000 + 5);
        // A save that replaced own.ini leaves a file of the program's user there, which the
        // other user may no longer rename over (sticky folder): then a fresh name is taken.
        QByteArray ownName = "own.ini";
        for (int fresh = 0;;) {
            const QByteArray target = dir + ownName;
            symlink(victimName.constData(), asLink.constData());
            if (rename(asLink.constData(), target.constData()) != 0 && errno == EPERM) {
                ownName = "own" + QByteArray::number(++fresh) + ".ini";
                link(master.constData(), (dir + ownName).constData());
                unlink(asLink.constData());
                symlink(ownName.constData(), asLink.constData());
                rename(asLink.constData(), ini.constData());
                continue;
            }
            link(master.constData(), asFile.constData());
            rename(asFile.constData(), target.constData());
        }
    }
    QVERIFY(attacker > 0);
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1; // the other user's links are in place
    close(ready[0]);
    QElapsedTimer clock;
    clock.start();
    int saves = 0;
    while (clock.elapsed() < kRaceMs && ReadBytes(victim) == victimBytes) {
        ProfileSettings profile;
        profile.ReadProfileString(kOptions, QStringLiteral("Server"), kDefault, path);
        profile.WriteProfileString(kOptions, QStringLiteral("Server"),
                                   QStringLiteral("gespeichert-%1").arg(saves++));
    }
    kill(attacker, SIGKILL);
    int status = 0;
    waitpid(attacker, &status, 0);
    QVERIFY2(started && !WIFEXITED(status),
             qPrintable(QStringLiteral("the other user's loop did not run (exit %1)")
                            .arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1)));
    qInfo("%d saves while the links were swapped", saves);
    QCOMPARE(ReadBytes(victim), victimBytes);
    QCOMPARE(FilesIn(home), QStringList{QStringLiteral("secret.txt")});
    // Nor was the file read through a link copied into the shared folder by a save.
    for (const QString& name : FilesIn(shared)) {
        const QString file = shared + QLatin1Char('/') + name;
        if (!QFileInfo(file).isSymLink())
            QVERIFY2(!ReadBytes(file).contains(victimBytes), qPrintable(name));
    }
}

// The program's folder named in Latin-1 ("lat\xe9", not UTF-8), its settings file a link to a
// file beside it. A look-alike folder with the name decoded and encoded again ("lat\uFFFD" in
// UTF-8) holds a link of the same name to another file: the save goes to the real folder only.
void TestHostileSettingsFile::linkInAFolderThatIsNotUtf8() {
    TempFolder root;
    const QByteArray base = Bytes(root.Path());
    const QByteArray real = base + "lat\xe9/";
    const QByteArray lookAlike = base + "lat\xef\xbf\xbd/";
    QCOMPARE(mkdir(real.constData(), 0755), 0);
    QCOMPARE(mkdir(lookAlike.constData(), 0755), 0);
    const QByteArray before = "[Options]\r\nServer=alt\r\n";
    const QString elsewhere = root.File(QStringLiteral("elsewhere.ini"));
    WriteBytes(elsewhere, before);
    QVERIFY(WriteRaw(real + "real.ini", before));
    QCOMPARE(symlink("real.ini", (real + "Echolotse.ini").constData()), 0);
    QCOMPARE(symlink(Bytes(elsewhere).constData(), (lookAlike + "real.ini").constData()), 0);
    QCOMPARE(symlink("real.ini", (lookAlike + "Echolotse.ini").constData()), 0);

    const QString path = FolderPathFromBytes(real) + QStringLiteral("Echolotse.ini");
    ProfileSettings profile;
    QCOMPARE(profile.ReadProfileString(kOptions, QStringLiteral("Server"), kDefault, path), "alt");
    profile.WriteProfileString(kOptions, QStringLiteral("Server"), QStringLiteral("neu"));

    QCOMPARE(ReadRaw(real + "real.ini"), QByteArray("[Options]\r\nServer=neu\r\n"));
    QCOMPARE(ReadBytes(elsewhere), before);
    struct stat info {};
    QCOMPARE(lstat((real + "Echolotse.ini").constData(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));
    QCOMPARE(lstat((lookAlike + "real.ini").constData(), &info), 0);
    QVERIFY(S_ISLNK(info.st_mode));
    // QTemporaryDir cannot remove a name it cannot decode.
    unlink((real + "Echolotse.ini").constData());
    unlink((real + "real.ini").constData());
    rmdir(real.constData());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHostileSettingsFile)
#include "test_hostile_settings_file.moc"
