// The program's folder is taken from the kernel as bytes, so that a folder whose name is not
// valid UTF-8 (Latin-1 "lat\xe9", a broken sequence) still gets the settings file and every
// other file beside the program, never in "/" or the current folder. A copy of this test runs
// from such folders as the program would ("--child": writes its settings file beside itself).
#include "TempFolder.h"
#include "common/AppFolder.h"
#include "common/FileExists.h"
#include "common/ProfileSettings.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Removes a temp folder whose entries Qt cannot name (QTemporaryDir decodes names).
struct RemoveByBytes {
    QByteArray folder;
    ~RemoveByBytes() {
        if (!folder.isEmpty() && !folder.contains('\'')) {
            [[maybe_unused]] const int ignored = system(("rm -rf '" + folder + "'").constData());
        }
    }
};

bool IsFileAt(const QByteArray& path) {
    struct stat info {};
    return lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

QByteArray ReadAt(const QByteArray& path) {
    QByteArray bytes;
    const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, n);
    close(fd);
    return bytes;
}

bool CopyFile(const QByteArray& from, const QByteArray& to) {
    const QByteArray bytes = ReadAt(from);
    const int fd = open(to.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0755);
    if (bytes.isEmpty() || fd < 0)
        return false;
    const bool written = write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return close(fd) == 0 && written;
}

// The copy's part: what the program does at start with its settings file.
int ChildWritesBesideItself() {
    const QString folder = AppFolder();
    const QString settings = folder + QStringLiteral("Echolotse.ini");
    ProfileSettings profile;
    profile.WriteProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                               QStringLiteral("3"), settings);
    const bool readBack =
        profile.ReadProfileString(QStringLiteral("Options"), QStringLiteral("Interval"),
                                  QString()) == QStringLiteral("3");
    const bool found = FileExists(settings);
    std::fwrite(AppFolderBytes().constData(), 1, size_t(AppFolderBytes().size()), stdout);
    return readBack && found ? 0 : 3;
}

// Runs the program at the path (bytes) with "--child"; its exit code and standard output.
int RunCopy(const QByteArray& program, const QByteArray& workDir, QByteArray* out) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(channel[1], 1);
        close(channel[0]);
        close(channel[1]);
        if (chdir(workDir.constData()) != 0)
            _exit(97);
        char arg[] = "--child";
        char* argv[] = {const_cast<char*>(program.constData()), arg, nullptr};
        execv(program.constData(), argv);
        _exit(96);
    }
    close(channel[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(channel[0], buffer, sizeof buffer)) > 0)
        out->append(buffer, n);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

class TestAppFolder : public QObject {
    Q_OBJECT
private slots:
    void FilesLandInTheFolder_data();
    void FilesLandInTheFolder();
    void ProgramInOddFolderWritesBesideItself_data();
    void ProgramInOddFolderWritesBesideItself();
};

namespace {
void FolderNames() {
    QTest::addColumn<QByteArray>("name");
    QTest::newRow("ASCII") << QByteArray("Echolotse");
    QTest::newRow("UTF-8") << QByteArray("b\xc3\xbc"
                                         "cher");
    QTest::newRow("Latin-1") << QByteArray("lat\xe9");
    QTest::newRow("broken UTF-8") << QByteArray("x\xff\xfe\xc3(y");
    QTest::newRow("Latin-1 inside Latin-1") << QByteArray("lat\xe9/sub\xe9");
}
} // namespace

void TestAppFolder::FilesLandInTheFolder_data() {
    FolderNames();
}

// The text for a folder opens files in that folder, whatever its bytes.
void TestAppFolder::FilesLandInTheFolder() {
    QFETCH(QByteArray, name);
    TempFolder base;
    const RemoveByBytes cleanUp{QFile::encodeName(base.dir.path())};
    const QByteArray folder = QFile::encodeName(base.Path()) + name + '/';
    QCOMPARE(system(("mkdir -p '" + folder + "'").constData()), 0);
    const QString path = FolderPathFromBytes(folder);
    QVERIFY(!path.isEmpty());
    QVERIFY(path.endsWith(QLatin1Char('/')));
    QFile file(path + QStringLiteral("probe.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("row\r\n"), qint64(5));
    file.close();
    QVERIFY(IsFileAt(folder + "probe.txt"));
    QVERIFY(FileExists(path + QStringLiteral("probe.txt")));
    QVERIFY(FileExists(path + QStringLiteral("*.txt")));
    // The same folder gives the same text (one handle, not one per call).
    QCOMPARE(FolderPathFromBytes(folder), path);
}

void TestAppFolder::ProgramInOddFolderWritesBesideItself_data() {
    FolderNames();
}

void TestAppFolder::ProgramInOddFolderWritesBesideItself() {
    QFETCH(QByteArray, name);
    TempFolder base;
    TempFolder elsewhere;
    const RemoveByBytes cleanUp{QFile::encodeName(base.dir.path())};
    const QByteArray folder = QFile::encodeName(base.Path()) + name + '/';
    QCOMPARE(system(("mkdir -p '" + folder + "'").constData()), 0);
    const QByteArray copy = folder + "echolotse-copy";
    QVERIFY(CopyFile("/proc/self/exe", copy));

    QByteArray out;
    QCOMPARE(RunCopy(copy, QFile::encodeName(elsewhere.Path()), &out), 0);
    QCOMPARE(out, folder);
    QVERIFY(IsFileAt(folder + "Echolotse.ini"));
    QVERIFY2(ReadAt(folder + "Echolotse.ini").contains("Interval=3"),
             ReadAt(folder + "Echolotse.ini"));
    QVERIFY(!IsFileAt(QFile::encodeName(elsewhere.Path()) + "Echolotse.ini"));
    QVERIFY(QDir(elsewhere.Path()).isEmpty());
}

int main(int argc, char* argv[]) {
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return ChildWritesBesideItself();
    TestAppFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_app_folder.moc"
