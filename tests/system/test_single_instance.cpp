// One program per folder, decided by the folder alone: a second start from the same folder,
// whatever TMPDIR and XDG_RUNTIME_DIR it has, brings the running program's window forward or
// does not run; another local user can neither answer nor block the guard; a lock left by a
// killed program does not block; of many starts at once exactly one runs. Second starts run
// in forked children (their own processes, their own environment) while this process answers.
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/FileExists.h"
#include "system/SingleInstance.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray Bytes(const TempFolder& folder) {
    return QFile::encodeName(folder.Path());
}

// Runs the step in a forked child while this process keeps its event loop going (the running
// program answers from there). The child's exit code; -1 when it did not exit in time or not
// normally.
int RunServing(const std::function<int()>& step, int timeoutMs = 30000) {
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
        _exit(step());
    QElapsedTimer elapsed;
    elapsed.start();
    int status = 0;
    for (;;) {
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (elapsed.elapsed() > timeoutMs) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        QTest::qWait(5);
    }
}

// A child that stays: it runs setUp, reports the result through a pipe and then lives until it
// is killed (or loops in serve, when given).
struct Background {
    pid_t pid = -1;
    int setUpResult = -1;

    Background(const std::function<int()>& setUp, const std::function<void()>& serve = {}) {
        int channel[2];
        if (pipe(channel) != 0)
            return;
        pid = fork();
        if (pid == 0) {
            close(channel[0]);
            const char result = char(setUp());
            [[maybe_unused]] const ssize_t sent = write(channel[1], &result, 1);
            close(channel[1]);
            for (;;) {
                if (serve)
                    serve();
                else
                    pause();
            }
        }
        close(channel[1]);
        char result = -1;
        if (pid > 0 && read(channel[0], &result, 1) == 1)
            setUpResult = result;
        close(channel[0]);
    }
    void Kill() {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    ~Background() { Kill(); }
};

// The environment for the rest of the test, restored on destruction.
struct EnvValue {
    QByteArray name;
    QByteArray old;
    bool had;
    EnvValue(const char* n, const QByteArray& value)
        : name(n), old(qgetenv(n)), had(qEnvironmentVariableIsSet(n)) {
        Set(value);
    }
    void Set(const QByteArray& value) {
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
    ~EnvValue() { Set(had ? old : QByteArray()); }
};

// A folder for a runtime directory: private (0700, the user's) or open to all (0755).
QByteArray MakeRuntime(const TempFolder& base, const char* name, mode_t mode) {
    const QByteArray path = Bytes(base) + name;
    mkdir(path.constData(), mode);
    chmod(path.constData(), mode);
    return path;
}

bool IsSocketFile(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

// A listener of whoever runs it that answers every request with "ok" (a stranger's fake).
int ListenAt(const QByteArray& abstractName) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path + 1, abstractName.constData(), size_t(abstractName.size()));
    const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + abstractName.size());
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd, 8) != 0)
        return -1;
    return fd;
}
void AnswerOk(int fd) {
    const int peer = accept(fd, nullptr, nullptr);
    if (peer < 0)
        return;
    char buffer[16];
    [[maybe_unused]] const ssize_t got = read(peer, buffer, sizeof buffer);
    [[maybe_unused]] const ssize_t sent = send(peer, "ok\n", 3, MSG_NOSIGNAL);
    close(peer);
}

QByteArray RandomName() {
    return "echolotse-test-" + QByteArray::number(getpid()) + "-" +
           QByteArray::number(QDateTime::currentMSecsSinceEpoch());
}

bool IsRoot() {
    return geteuid() == 0;
}

} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void SecondStartIsForwarded_data();
    void SecondStartIsForwarded();
    void StartWithoutWindowIsRefused();
    void OtherFolderRunsApart();
    void LockFileIsPrivateAndHidden();
    void AnotherUserCannotAnswerOrBlock_data();
    void AnotherUserCannotAnswerOrBlock();
    void StaleLockAfterKillDoesNotBlock();
    void ExactlyOneOfManyConcurrentStartsRuns();
    void UnreachableHolderIsNotJoined();
    void FolderWithoutWriteAccessIsRefused();
    void AnotherUsersLockFileInStickyFolderIsRefused_data();
    void AnotherUsersLockFileInStickyFolderIsRefused();
    void BlockedSocketFileFallsBackToAbstract();
    void ClosedInstanceGivesTheFolderFree();
    void AnotherUsersConnectFloodCostsLittle();
};

// The first program's runtime folder, and the second start's environment.
void TestSingleInstance::SecondStartIsForwarded_data() {
    QTest::addColumn<QString>("firstRuntime"); // private, open (0755) or none
    QTest::addColumn<QString>("secondEnv");    // same, tmpdir, runtime, noruntime
    QTest::newRow("runtime folder, same environment") << "private"
                                                      << "same";
    QTest::newRow("runtime folder, other TMPDIR") << "private"
                                                  << "tmpdir";
    QTest::newRow("runtime folder, other XDG_RUNTIME_DIR") << "private"
                                                           << "runtime";
    QTest::newRow("runtime folder, no XDG_RUNTIME_DIR") << "private"
                                                        << "noruntime";
    QTest::newRow("abstract socket, same environment") << "none"
                                                       << "same";
    QTest::newRow("abstract socket, other XDG_RUNTIME_DIR") << "none"
                                                            << "runtime";
    QTest::newRow("runtime folder open to all: abstract") << "open"
                                                          << "tmpdir";
}

void TestSingleInstance::SecondStartIsForwarded() {
    QFETCH(QString, firstRuntime);
    QFETCH(QString, secondEnv);
    TempFolder folder;
    TempFolder places;
    QByteArray runtime;
    if (firstRuntime == "private")
        runtime = MakeRuntime(places, "run", 0700);
    else if (firstRuntime == "open")
        runtime = MakeRuntime(places, "open", 0755);
    EnvValue runtimeEnv("XDG_RUNTIME_DIR", runtime);
    EnvValue tmpEnv("TMPDIR", Bytes(places));

    SingleInstance first(Bytes(folder));
    QCOMPARE(first.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QVERIFY(first.HoldsFolder());
    QVERIFY(first.IsListening());
    QVERIFY(first.Message().isEmpty());
    if (firstRuntime == "private") {
        QVERIFY2(first.ListenAddress().startsWith(runtime + "/echolotse-"), first.ListenAddress());
        QVERIFY(IsSocketFile(first.ListenAddress()));
    } else {
        QVERIFY2(first.ListenAddress().startsWith("@echolotse-"), first.ListenAddress());
    }
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);

    const QByteArray otherRuntime = MakeRuntime(places, "other-run", 0700);
    const QByteArray otherTmp = MakeRuntime(places, "other-tmp", 0700);
    for (int start = 1; start <= 2; ++start) {
        const int code = RunServing([&] {
            if (secondEnv == "tmpdir")
                qputenv("TMPDIR", otherTmp);
            else if (secondEnv == "runtime")
                qputenv("XDG_RUNTIME_DIR", otherRuntime);
            else if (secondEnv == "noruntime")
                qunsetenv("XDG_RUNTIME_DIR");
            SingleInstance second(Bytes(folder));
            return int(second.BecomePrimaryOrForward());
        });
        QCOMPARE(code, int(SingleInstance::Start::Forwarded));
        QTRY_COMPARE(shows.count(), start);
        QVERIFY(first.IsListening());
    }
}

// A program without a window (it answers nobody) in the folder: a window start does not run
// beside it, and neither does another start without a window.
void TestSingleInstance::StartWithoutWindowIsRefused() {
    TempFolder folder;
    SingleInstance quiet(Bytes(folder));
    QVERIFY(quiet.BecomePrimary());
    QVERIFY(!quiet.IsListening());

    SingleInstance window(Bytes(folder));
    QCOMPARE(window.BecomePrimaryOrForward(300), SingleInstance::Start::Unreachable);
    QVERIFY(!window.HoldsFolder());
    QCOMPARE(window.HolderPid(), qint64(getpid()));
    QVERIFY2(window.Message().contains(QString::number(getpid())), qPrintable(window.Message()));

    SingleInstance another(Bytes(folder));
    QVERIFY(!another.BecomePrimary());
    QVERIFY2(another.Message().contains(QStringLiteral("läuft in diesem Ordner schon")),
             qPrintable(another.Message()));
}

void TestSingleInstance::OtherFolderRunsApart() {
    TempFolder folder;
    TempFolder other;
    SingleInstance first(Bytes(folder));
    QCOMPARE(first.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);
    SingleInstance elsewhere(Bytes(other));
    QCOMPARE(elsewhere.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QCOMPARE(shows.count(), 0);
}

// The lock file is the user's alone (nobody else may open it, so nobody else may lock it), and
// the file look-ups of the log never count it.
void TestSingleInstance::LockFileIsPrivateAndHidden() {
    TempFolder folder;
    SingleInstance first(Bytes(folder));
    QVERIFY(first.BecomePrimary());
    const QByteArray lockPath = Bytes(folder) + FolderLock::FileName();
    struct stat info {};
    QCOMPARE(lstat(lockPath.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QCOMPARE(info.st_uid, geteuid());
    QVERIFY(!FileExists(folder.File(QStringLiteral("*"))));
    QVERIFY(!FileExists(folder.File(QStringLiteral("*.lock"))));
    QVERIFY(!FileExists(folder.File(QString::fromLatin1(FolderLock::FileName()))));
    if (IsRoot()) {
        chmod(QFile::encodeName(folder.dir.path()).constData(), 0777);
        QCOMPARE(RunAsNobody([&] { return open(lockPath.constData(), O_RDONLY) < 0 ? 0 : 1; }), 0);
    }
}

void TestSingleInstance::AnotherUserCannotAnswerOrBlock_data() {
    QTest::addColumn<QString>("attack");
    QTest::addColumn<bool>("runtimeFolder");
    QTest::newRow("asks the window, runtime folder") << "ask" << true;
    QTest::newRow("asks the window, abstract socket") << "ask" << false;
    QTest::newRow("plants and locks a lock file") << "plant" << false;
    QTest::newRow("plants a link as lock file") << "link" << false;
    QTest::newRow("answers at the address of our note") << "answer" << false;
}

void TestSingleInstance::AnotherUserCannotAnswerOrBlock() {
    QFETCH(QString, attack);
    QFETCH(bool, runtimeFolder);
    if (!IsRoot())
        QSKIP("needs root to act as another user (nobody)");
    TempFolder folder;
    TempFolder places;
    // A folder anyone may write to: the worst place the program can be started from.
    chmod(QFile::encodeName(folder.dir.path()).constData(), 0777);
    chmod(QFile::encodeName(places.dir.path()).constData(), 0755);
    EnvValue runtimeEnv("XDG_RUNTIME_DIR",
                        runtimeFolder ? MakeRuntime(places, "run", 0700) : QByteArray());
    const QByteArray lockPath = Bytes(folder) + FolderLock::FileName();

    if (attack == "ask") {
        SingleInstance first(Bytes(folder));
        QCOMPARE(first.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
        QSignalSpy shows(&first, &SingleInstance::ShowRequested);
        const QByteArray address = first.ListenAddress();
        // Even knowing the address (nobody cannot read our note), a stranger gets no answer.
        const int code = RunServing([&] {
            if (!DropToNobody())
                return kDropFailed;
            return int(AskToShow(address, 1000));
        });
        // No way in (the runtime folder is closed to it), or a listener it must not trust
        // either way; never "shown".
        QVERIFY2(code == int(ShowAnswer::NoListener) || code == int(ShowAnswer::ForeignPeer) ||
                     code == int(ShowAnswer::NoAnswer),
                 qPrintable(QString::number(code)));
        QTest::qWait(100);
        QCOMPARE(shows.count(), 0);
        QVERIFY(first.IsListening());
        // And a start of our own still gets through afterwards.
        QCOMPARE(RunServing([&] {
                     SingleInstance second(Bytes(folder));
                     return int(second.BecomePrimaryOrForward());
                 }),
                 int(SingleInstance::Start::Forwarded));
        QTRY_COMPARE(shows.count(), 1);
        return;
    }

    if (attack == "answer") {
        // A program of ours holds the folder, but the address in its note answers as nobody
        // (say the name was taken over): that "ok" is not trusted, and nothing runs twice.
        const QByteArray name = RandomName();
        int fake = -1;
        Background stranger(
            [&] {
                if (!DropToNobody())
                    return kDropFailed;
                fake = ListenAt(name);
                return fake >= 0 ? 0 : 1;
            },
            [&] { AnswerOk(fake); });
        QCOMPARE(stranger.setUpResult, 0);
        Background holder([&] {
            auto* lock = new FolderLock(Bytes(folder)); // held until the child is killed
            if (lock->TryLock() != FolderLock::State::Held)
                return 1;
            return lock->WriteNote("pid=" + QByteArray::number(getpid()) + "\naddress=@" + name +
                                   "\n")
                       ? 0
                       : 2;
        });
        QCOMPARE(holder.setUpResult, 0);
        SingleInstance second(Bytes(folder));
        QCOMPARE(second.BecomePrimaryOrForward(500), SingleInstance::Start::Unreachable);
        QVERIFY2(second.Message().contains(QStringLiteral("anderer Benutzer")),
                 qPrintable(second.Message()));
        return;
    }

    // nobody puts its own file (or a link to one) at the lock file's name and locks it, with a
    // note that points at a listener of its own that answers "ok" to everything.
    const QByteArray name = RandomName();
    int fake = -1;
    Background stranger(
        [&] {
            if (!DropToNobody())
                return kDropFailed;
            fake = ListenAt(name);
            QByteArray target = lockPath;
            if (attack == "link") {
                target = Bytes(folder) + "nobodys-file";
                if (symlink(target.constData(), lockPath.constData()) != 0)
                    return 2;
            }
            const int fd = open(target.constData(), O_RDWR | O_CREAT, 0644);
            if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0)
                return 3;
            const QByteArray note = "pid=1\naddress=@" + name + "\n";
            if (write(fd, note.constData(), size_t(note.size())) != note.size())
                return 4;
            return fake >= 0 ? 0 : 5;
        },
        [&] { AnswerOk(fake); });
    QCOMPARE(stranger.setUpResult, 0);

    SingleInstance mine(Bytes(folder));
    QCOMPARE(mine.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QVERIFY(mine.HoldsFolder());
    struct stat info {};
    QCOMPARE(lstat(lockPath.constData(), &info), 0);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(info.st_uid, geteuid());
    // A second start of ours goes to us, not to the stranger.
    QSignalSpy shows(&mine, &SingleInstance::ShowRequested);
    QCOMPARE(RunServing([&] {
                 SingleInstance second(Bytes(folder));
                 return int(second.BecomePrimaryOrForward());
             }),
             int(SingleInstance::Start::Forwarded));
    QTRY_COMPARE(shows.count(), 1);
}

// A program killed with SIGKILL leaves its lock file and socket file behind; the kernel has
// dropped its lock, so the next start runs and answers on that address anew.
void TestSingleInstance::StaleLockAfterKillDoesNotBlock() {
    TempFolder folder;
    TempFolder places;
    EnvValue runtimeEnv("XDG_RUNTIME_DIR", MakeRuntime(places, "run", 0700));
    Background holder([&] {
        auto* first = new SingleInstance(Bytes(folder)); // never destroyed: killed below
        return first->BecomePrimaryOrForward() == SingleInstance::Start::Primary ? 0 : 1;
    });
    QCOMPARE(holder.setUpResult, 0);
    const QByteArray lockPath = Bytes(folder) + FolderLock::FileName();
    holder.Kill();
    QVERIFY(QFile::exists(QFile::decodeName(lockPath)));
    const QByteArray socketDir = qgetenv("XDG_RUNTIME_DIR");
    const QStringList left =
        QDir(QFile::decodeName(socketDir)).entryList(QDir::System | QDir::Files);
    QCOMPARE(left.size(), 1); // the killed program's socket file

    SingleInstance next(Bytes(folder));
    QCOMPARE(next.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QVERIFY(next.IsListening());
    QVERIFY(IsSocketFile(next.ListenAddress()));
    QSignalSpy shows(&next, &SingleInstance::ShowRequested);
    QCOMPARE(RunServing([&] {
                 SingleInstance second(Bytes(folder));
                 return int(second.BecomePrimaryOrForward());
             }),
             int(SingleInstance::Start::Forwarded));
    QTRY_COMPARE(shows.count(), 1);
}

// Many starts at the same moment, each with its own TMPDIR: exactly one gets the folder, so
// no two programs ever write the same settings and logs.
void TestSingleInstance::ExactlyOneOfManyConcurrentStartsRuns() {
    constexpr int kStarts = 8;
    TempFolder folder;
    for (int round = 0; round < 5; ++round) {
        int go[2];
        int tried[2];
        int end[2];
        QVERIFY(pipe(go) == 0 && pipe(tried) == 0 && pipe(end) == 0);
        QList<pid_t> children;
        for (int i = 0; i < kStarts; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                close(go[1]);
                close(tried[0]);
                close(end[1]);
                qputenv("TMPDIR", "/tmp/echolotse-start-" + QByteArray::number(i));
                char byte;
                [[maybe_unused]] ssize_t n = read(go[0], &byte, 1); // EOF: all start together
                SingleInstance start(Bytes(folder));
                const bool primary = start.BecomePrimary();
                n = write(tried[1], "x", 1);
                n = read(end[0], &byte, 1); // held until every start has tried
                _exit(primary ? 10 : 20);
            }
            children.append(pid);
        }
        close(go[0]);
        close(tried[1]);
        close(end[0]);
        close(go[1]); // go
        char byte;
        int triedCount = 0;
        while (triedCount < kStarts && read(tried[0], &byte, 1) == 1)
            ++triedCount;
        close(tried[0]);
        close(end[1]);
        int running = 0;
        for (const pid_t pid : children) {
            int status = 0;
            QCOMPARE(waitpid(pid, &status, 0), pid);
            QVERIFY(WIFEXITED(status));
            running += WEXITSTATUS(status) == 10 ? 1 : 0;
        }
        QCOMPARE(triedCount, kStarts);
        QCOMPARE(running, 1);
    }
}

// Holding the folder while its socket is gone (a program on its way out, or one that could not
// listen): a start waits its time, then does not run either, and says why on stderr.
void TestSingleInstance::UnreachableHolderIsNotJoined() {
    TempFolder folder;
    TempFolder places;
    EnvValue runtimeEnv("XDG_RUNTIME_DIR", MakeRuntime(places, "run", 0700));
    Background holder([&] {
        auto* first = new SingleInstance(Bytes(folder));
        const bool primary = first->BecomePrimaryOrForward() == SingleInstance::Start::Primary;
        // The socket file goes, the lock stays (and the listener, unserved, never answers).
        unlink(first->ListenAddress().constData());
        return primary ? 0 : 1;
    });
    QCOMPARE(holder.setUpResult, 0);
    SingleInstance second(Bytes(folder));
    QElapsedTimer waited;
    waited.start();
    QCOMPARE(second.BecomePrimaryOrForward(400), SingleInstance::Start::Unreachable);
    QVERIFY(waited.elapsed() >= 400);
    QCOMPARE(second.HolderPid(), qint64(holder.pid));
    QVERIFY2(second.Message().contains(QStringLiteral("antwortet nicht")),
             qPrintable(second.Message()));
    holder.Kill();
    // Once the holder is gone, the folder is free.
    SingleInstance third(Bytes(folder));
    QCOMPARE(third.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
}

// The main window has unloaded (an info dialog may keep the process a while): the program no
// longer answers, its lock file and socket file are gone, and a new start runs.
void TestSingleInstance::ClosedInstanceGivesTheFolderFree() {
    TempFolder folder;
    TempFolder places;
    EnvValue runtimeEnv("XDG_RUNTIME_DIR", MakeRuntime(places, "run", 0700));
    SingleInstance first(Bytes(folder));
    QCOMPARE(first.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    const QByteArray socketPath = first.ListenAddress();
    QVERIFY(IsSocketFile(socketPath));
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);
    first.Close();
    QVERIFY(!first.IsListening());
    QVERIFY(!first.HoldsFolder());
    QVERIFY(!IsSocketFile(socketPath));
    QVERIFY(!QFile::exists(folder.File(QString::fromLatin1(FolderLock::FileName()))));

    SingleInstance next(Bytes(folder));
    QCOMPARE(next.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QCOMPARE(shows.count(), 0);
}

// A folder the user may not write to: no lock file can be made, so the program does not run
// there (the installed program never gets here: its files live in the user's folders).
void TestSingleInstance::FolderWithoutWriteAccessIsRefused() {
    if (!IsRoot())
        QSKIP("needs root to act as another user (nobody)");
    TempFolder folder;
    chmod(QFile::encodeName(folder.dir.path()).constData(), 0755);
    QByteArray report;
    const int code = RunAsNobody(
        [&](QByteArray& out) {
            SingleInstance start(Bytes(folder));
            const bool primary = start.BecomePrimary();
            out = start.Message().toUtf8();
            SingleInstance window(Bytes(folder));
            const bool refused =
                window.BecomePrimaryOrForward(500) == SingleInstance::Start::Refused;
            return !primary && refused ? 0 : 1;
        },
        &report);
    QCOMPARE(code, 0);
    QVERIFY2(QString::fromUtf8(report).contains(QStringLiteral("startet in diesem Ordner nicht")),
             report);
}

void TestSingleInstance::AnotherUsersLockFileInStickyFolderIsRefused_data() {
    QTest::addColumn<int>("mode");
    QTest::newRow("empty, readable for all") << 0644;
    QTest::newRow("empty, writable for all") << 0666;
    QTest::newRow("empty, private") << 0600;
}

// In a shared sticky folder (like /tmp) another user leaves an empty .Echolotse.lock that we
// may not remove: no start of ours runs without the lock, so two of ours never write the same
// rows. Both starts act as a user other than root (root may remove anything there).
void TestSingleInstance::AnotherUsersLockFileInStickyFolderIsRefused() {
    QFETCH(int, mode);
    if (!IsRoot())
        QSKIP("needs root to act as two other users");
    TempFolder folder;
    QCOMPARE(chmod(QFile::encodeName(folder.dir.path()).constData(), 01777), 0);
    const QByteArray lockPath = Bytes(folder) + FolderLock::FileName();
    QCOMPARE(RunAsNobody([&] {
                 const int fd = open(lockPath.constData(), O_WRONLY | O_CREAT | O_EXCL, mode);
                 return fd >= 0 && fchmod(fd, mode_t(mode)) == 0 ? 0 : 1;
             }),
             0);
    constexpr uid_t kUser = 4242; // an ordinary user, not the one who made the file
    QByteArray report;
    const int code = RunInChild(
        [&](QByteArray& out) {
            if (setgroups(0, nullptr) != 0 || setresgid(kUser, kUser, kUser) != 0 ||
                setresuid(kUser, kUser, kUser) != 0)
                return kDropFailed;
            SingleInstance headless(Bytes(folder));
            const bool first = headless.BecomePrimary();
            out = headless.Message().toUtf8();
            SingleInstance window(Bytes(folder));
            const SingleInstance::Start second = window.BecomePrimaryOrForward(500);
            return !first && second == SingleInstance::Start::Refused ? 0 : 1;
        },
        &report);
    QCOMPARE(code, 0);
    QVERIFY2(QString::fromUtf8(report).contains(QStringLiteral("gehört einem anderen Benutzer")),
             report);
    // The stranger's file is still there, untouched.
    struct stat info {};
    QCOMPARE(lstat(lockPath.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(kNobodyId));
}

// Something of the user's own at the socket file's name that cannot be replaced (a folder):
// the program answers on an abstract socket instead, and a second start still reaches it.
void TestSingleInstance::BlockedSocketFileFallsBackToAbstract() {
    TempFolder folder;
    TempFolder places;
    EnvValue runtimeEnv("XDG_RUNTIME_DIR", MakeRuntime(places, "run", 0700));
    const QByteArray planned = InstanceAddress::Choose(Bytes(folder));
    QVERIFY(planned.startsWith(qgetenv("XDG_RUNTIME_DIR")));
    QCOMPARE(mkdir(planned.constData(), 0700), 0);
    QCOMPARE(mkdir((planned + "/inside").constData(), 0700), 0);

    SingleInstance first(Bytes(folder));
    QCOMPARE(first.BecomePrimaryOrForward(), SingleInstance::Start::Primary);
    QVERIFY2(first.ListenAddress().startsWith("@echolotse-"), first.ListenAddress());
    QSignalSpy shows(&first, &SingleInstance::ShowRequested);
    QCOMPARE(RunServing([&] {
                 SingleInstance second(Bytes(folder));
                 return int(second.BecomePrimaryOrForward());
             }),
             int(SingleInstance::Start::Forwarded));
    QTRY_COMPARE(shows.count(), 1);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestSingleInstance)

namespace {
// CPU ticks (user and system) this thread has used so far.
qint64 ThreadTicks() {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(gettid()));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The fields after the name in parentheses; utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields[11].toLongLong() + fields[12].toLongLong() : -1;
}
} // namespace

// Another user who knows the abstract address connects and closes as fast as it can (bounded
// in count and time): the window's thread takes at most a batch of peers per turn and rests
// after a whole batch, so the flood costs it little work, and a start of our own still gets
// its answer afterwards.
void TestSingleInstance::AnotherUsersConnectFloodCostsLittle() {
    if (!IsRoot())
        QSKIP("needs root to act as another user (nobody)");
    InstanceListener listener;
    QVERIFY(listener.Listen(InstanceAddress::Abstract()));
    const QByteArray address = listener.Address();
    const qint64 ticksBefore = ThreadTicks();
    const int code = RunServing([&] {
        if (!DropToNobody())
            return kDropFailed;
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        memcpy(where.sun_path, address.constData(), size_t(address.size()));
        where.sun_path[0] = '\0';
        const socklen_t length = socklen_t(offsetof(sockaddr_un, sun_path) + address.size());
        timespec start{};
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (int i = 0; i < 2'000'000; ++i) {
            if (i % 1024 == 0) {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                if (now.tv_sec - start.tv_sec >= 3)
                    break;
            }
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0)
                return 2;
            ::connect(fd, reinterpret_cast<sockaddr*>(&where), length);
            close(fd);
        }
        return 0;
    });
    QCOMPARE(code, 0);
    const qint64 ticks = ThreadTicks() - ticksBefore;
    qInfo("flood of 3 s: %lld peers taken in %lld turns, %lld CPU ticks of the window's thread",
          listener.PeersTaken(), listener.Turns(), ticks);
    QVERIFY(listener.PeersTaken() > 0);
    QVERIFY(listener.PeersTaken() <= listener.Turns() * InstanceListener::kAcceptBatch);
    // A core's worth of 3 s is 300 ticks: the flood may cost a sixth of that at most.
    QVERIFY2(ticks >= 0 && ticks < 50, qPrintable(QString::number(ticks)));
    // Our own start is answered again once the flood's last peers are taken.
    QSignalSpy shows(&listener, &InstanceListener::ShowRequested);
    int answer = -1;
    for (int attempt = 0; attempt < 20 && answer != int(ShowAnswer::Shown); ++attempt) {
        answer = RunServing([&] { return int(AskToShow(address, 3000)); });
        if (answer != int(ShowAnswer::Shown))
            QTest::qWait(100);
    }
    QCOMPARE(answer, int(ShowAnswer::Shown));
    QVERIFY(shows.count() >= 1);
}

#include "test_single_instance.moc"
