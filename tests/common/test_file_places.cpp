// Where the program's files live, decided on real folders: a program folder the user can write
// keeps everything beside the program; a read-only one (or the package's program folder) sends
// the settings to $XDG_CONFIG_HOME/echolotse/ and the rest to $XDG_DATA_HOME/echolotse/, made
// private; no usable place refuses the start with a reason, never "/". Each case runs as the
// unprivileged user nobody, since root may write anywhere.
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/FilePlaces.h"

#include <QFile>
#include <QTest>

#include <cerrno>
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

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestFilePlaces)
#include "test_file_places.moc"
