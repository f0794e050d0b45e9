// The writer of the files the user asks for (report, pictures, figures): a table of target
// names that are refused (each of the program's own files, in another letter case, through
// ./ and ../, through a link to it or a link to its folder, as a hard link, and links, folders
// and FIFOs in general), each leaving every file as it was and no temporary file behind; a
// file written into a folder whose name is not UTF-8, an existing file replaced with its mode
// kept; and the failures of the system in German.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "path/PathDayFile.h"
#include "system/OutputFile.h"

#include <QDirIterator>
#include <QTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The day the fixture's day log and path file are named for; the "not made yet" row uses the
// following day.
const QDate kDay(2026, 3, 1);

// The names in a folder given by its bytes (Qt lists no folder whose name is not UTF-8).
QList<QByteArray> NamesIn(const QByteArray& folder) {
    // Reads names with opendir/readdir so they stay raw bytes; skips . and .., sorts so
    // comparisons do not depend on readdir order, and gives an empty list for a folder it cannot
    // open.
    QList<QByteArray> names;
    if (DIR* dir = opendir(folder.constData())) {
        while (const dirent* entry = readdir(dir))
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                names << QByteArray(entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The system calls below need the path in the local 8-bit file name encoding, not as a QString.
QByteArray Bytes(const QString& path) {
    return QFile::encodeName(path);
}

// The program's folders in a test: its data folder (logs, path files, the settings file and the
// lock), another folder, and a folder with the program file.
struct Folders {
    // Holds the program's own files; the sub folder exists only so the "../" row can climb out of
    // it.
    TempFolder data;
    TempFolder elsewhere;
    TempFolder programFolder;

    Folders() {
        // Every own file the refused targets point at is created here, so rows that name them,
        // link to them or hard-link them find real files.
        WriteBytes(data.File("ROUTER@2026.03.01-PINGPROTOKOLL.CSV"), "Time,TimeInSec\r\n");
        WriteBytes(data.File(PathDayFileName(QStringLiteral("router"), kDay)), "Time,Hop\r\n");
        WriteBytes(data.File("Echolotse.ini"), "[Options]\r\nServer=router\r\n");
        WriteBytes(data.File(".Echolotse.lock"), "pid 1\n");
        QVERIFY(QDir(data.Path()).mkdir("sub"));
        WriteBytes(elsewhere.File(".bashrc"), "alias ls='ls -F'\n");
        QVERIFY(QDir(elsewhere.Path()).mkdir("dir"));
        // A FIFO for the row that refuses anything that is no regular file.
        QCOMPARE(mkfifo(Bytes(elsewhere.File("fifo")).constData(), 0600), 0);
        // The literal is split so the hex escape stops after 7f; in one literal the E would be
        // read as another hex digit.
        WriteBytes(programFolder.File("echolotse"), "\x7f"
                                                    "ELF program");
    }
    // The data folder (as the list of folders) and the program file, both as bytes, which
    // OutputFile treats as the program's own.
    ProgramOwnFiles Own() const {
        return {{Bytes(data.Path())}, Bytes(programFolder.File("echolotse"))};
    }
    // "%D/", "%E/" and "%P/" stand for the three folders.
    QString Expand(QString pattern) const {
        // Path() ends in a separator, so replacing "%D/" with it keeps one slash; "%E/" alone
        // therefore expands to a folder path with nothing after it.
        return pattern.replace("%D/", data.Path())
            .replace("%E/", elsewhere.Path())
            .replace("%P/", programFolder.Path());
    }
    // One snapshot of all three folders, taken before and after, shows that a refusal neither
    // changed a file nor left a temporary one.
    QStringList All() const {
        return FolderSnapshot(data.Path()) + FolderSnapshot(elsewhere.Path()) +
               FolderSnapshot(programFolder.Path());
    }
};

} // namespace

class TestOutputFile : public QObject {
    Q_OBJECT
private slots:
    void RefusedTargets_data();
    void RefusedTargets();
    void WritesIntoAFolderThatIsNotUtf8();
    void ReplacesAFileKeepingItsMode();
    void AbandonedWriteLeavesNothing();
    void FailuresInGerman_data();
    void FailuresInGerman();
};

void TestOutputFile::RefusedTargets_data() {
    QTest::addColumn<QString>("target");
    // Both link columns are empty for rows where target is itself the file named.
    QTest::addColumn<QString>("linkTo"); // makes target a symbolic link to it
    QTest::addColumn<QString>("hardLinkTo");
    QTest::addColumn<QString>("message");
    // Every refusal of an own file shares this text; links to other files get the next one
    // instead.
    const QString own = QStringLiteral("ist eine Datei des Programms");
    const QString link = QStringLiteral("ist eine symbolische Verknüpfung");
    const QString log = QStringLiteral("%D/ROUTER@2026.03.01-PINGPROTOKOLL.CSV");
    const QString path = "%D/" + PathDayFileName(QStringLiteral("router"), kDay);
    QTest::newRow("day log") << log << ""
                             << "" << own;
    QTest::newRow("day log, lower case") << "%D/router@2026.03.01-pingprotokoll.csv"
                                         << ""
                                         << "" << own;
    // A day log for a day that has no file yet is still refused, so the refusal rests on the name
    // and not on the file being there.
    QTest::newRow("a day log not made yet") << "%D/ROUTER@2026.03.02-PINGPROTOKOLL.CSV"
                                            << ""
                                            << "" << own;
    QTest::newRow("path file") << path << ""
                               << "" << own;
    // toLower also turns "%D/" into "%d/", which Expand would not know, so it is put back.
    QTest::newRow("path file, lower case") << path.toLower().replace("%d/", "%D/") << ""
                                           << "" << own;
    QTest::newRow("settings file") << "%D/Echolotse.ini"
                                   << ""
                                   << "" << own;
    QTest::newRow("settings file, upper case") << "%D/ECHOLOTSE.INI"
                                               << ""
                                               << "" << own;
    // The settings file name with a further suffix is refused as an own file too.
    QTest::newRow("settings save's copy") << "%D/Echolotse.ini.QwErTy"
                                          << ""
                                          << "" << own;
    QTest::newRow("lock") << "%D/.Echolotse.lock"
                          << ""
                          << "" << own;
    QTest::newRow("lock, other case") << "%D/.echolotse.LOCK"
                                      << ""
                                      << "" << own;
    QTest::newRow("./ form") << "%D/./Echolotse.ini"
                             << ""
                             << "" << own;
    QTest::newRow("../ form") << "%D/sub/../Echolotse.ini"
                              << ""
                              << "" << own;
    // "daten" is the link to the data folder that RefusedTargets makes for every row.
    QTest::newRow("a link to the data folder") << "%E/daten/Echolotse.ini"
                                               << ""
                                               << "" << own;
    QTest::newRow("link to the settings file") << "%E/bericht.pdf"
                                               << "%D/Echolotse.ini"
                                               << "" << own;
    QTest::newRow("link to the day log") << "%E/bericht.pdf" << log << "" << own;
    // The hard link is made at the target before the open, so the target names the same file as
    // the day log though its name matches no own file, in another folder or beside the log.
    QTest::newRow("hard link to the day log") << "%E/bericht.pdf"
                                              << "" << log << own;
    QTest::newRow("hard link beside the day log") << "%D/bericht.pdf"
                                                  << "" << log << own;
    QTest::newRow("the program") << "%P/echolotse"
                                 << ""
                                 << "" << own;
    QTest::newRow("link to the program") << "%E/bericht.pdf"
                                         << "%P/echolotse"
                                         << "" << own;
    QTest::newRow("link to a dot file") << "%E/bericht.pdf"
                                        << "%E/.bashrc"
                                        << "" << link;
    // The link points at a file that does not exist; it is refused as a link all the same.
    QTest::newRow("dangling link") << "%E/bericht.pdf"
                                   << "%E/neu.pdf"
                                   << "" << link;
    QTest::newRow("folder") << "%E/dir"
                            << ""
                            << ""
                            << "ist ein Ordner";
    QTest::newRow("FIFO") << "%E/fifo"
                          << ""
                          << ""
                          << "ist keine gewöhnliche Datei";
    // Expands to the folder path ending in a slash, which names no file.
    QTest::newRow("no file name") << "%E/"
                                  << ""
                                  << ""
                                  << "nennt keine Datei";
}

void TestOutputFile::RefusedTargets() {
    QFETCH(QString, target);
    QFETCH(QString, linkTo);
    QFETCH(QString, hardLinkTo);
    QFETCH(QString, message);
    Folders folders;
    // Made for every row, so both snapshots contain the link and only the "a link to the data
    // folder" row goes through it.
    QCOMPARE(symlink(Bytes(folders.data.dir.path()).constData(),
                     Bytes(folders.elsewhere.File("daten")).constData()),
             0);
    const QString path = folders.Expand(target);
    if (!linkTo.isEmpty())
        QCOMPARE(symlink(Bytes(folders.Expand(linkTo)).constData(), Bytes(path).constData()), 0);
    if (!hardLinkTo.isEmpty())
        QCOMPARE(link(Bytes(folders.Expand(hardLinkTo)).constData(), Bytes(path).constData()), 0);
    // Taken only after every link has been made, so they count as part of the state that must
    // stay.
    const QStringList before = folders.All();

    OutputFile file(Bytes(path), folders.Own());
    // Open returns the error text; the rows that succeed elsewhere compare it with an empty
    // QString.
    const QString error = file.Open();
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(file.Refused());
    QCOMPARE(folders.All(), before);
    // The one-call form says the same and writes nothing either.
    QCOMPARE(WriteOutputFile(Bytes(path), "%PDF-1.4 report", folders.Own()), error);
    QCOMPARE(folders.All(), before);
}

void TestOutputFile::WritesIntoAFolderThatIsNotUtf8() {
    TempFolder top;
    // A folder whose last byte is not valid UTF-8.
    const QByteArray latin1 = Bytes(top.Path()) + "lat\xe9";
    QCOMPARE(mkdir(latin1.constData(), 0700), 0);
    // What a decoded and encoded again name would reach instead.
    const QByteArray decoded = QFile::encodeName(QFile::decodeName(latin1));
    QVERIFY(decoded != latin1);
    QCOMPARE(WriteOutputFile(latin1 + "/bericht.pdf", "%PDF-1.4 report", {}), QString());
    // Nothing was written under the decoded-again name.
    QCOMPARE(ReadBytes(QFile::decodeName(latin1) + "/bericht.pdf"), QByteArray());
    const int fd = open((latin1 + "/bericht.pdf").constData(), O_RDONLY);
    QVERIFY(fd >= 0);
    char buffer[64] = {};
    // 15 is the length of the written text; the zeroed 64-byte buffer lets QByteArray(buffer) stop
    // right after it.
    QCOMPARE(read(fd, buffer, sizeof buffer), ssize_t(15));
    close(fd);
    QCOMPARE(QByteArray(buffer), QByteArray("%PDF-1.4 report"));
    QCOMPARE(NamesIn(latin1), QList<QByteArray>{"bericht.pdf"}); // no temporary file left
    // Nothing appeared beside the folder either.
    QCOMPARE(NamesIn(Bytes(top.dir.path())), QList<QByteArray>{"lat\xe9"});
    // Qt cannot name these: removed by their bytes.
    QCOMPARE(unlink((latin1 + "/bericht.pdf").constData()), 0);
    QCOMPARE(rmdir(latin1.constData()), 0);
}

void TestOutputFile::ReplacesAFileKeepingItsMode() {
    TempFolder folder;
    const QString path = folder.File("zahlen.csv");
    WriteBytes(path, "old,content\r\n");
    // A mode set on purpose, so the check below shows it was carried over to the new file.
    QCOMPARE(chmod(Bytes(path).constData(), 0640), 0);
    struct stat before {};
    QCOMPARE(stat(Bytes(path).constData(), &before), 0);
    QCOMPARE(WriteOutputFile(Bytes(path), "new\r\n", {}), QString());
    QCOMPARE(ReadBytes(path), QByteArray("new\r\n"));
    struct stat after {};
    QCOMPARE(stat(Bytes(path).constData(), &after), 0);
    QCOMPARE(after.st_mode & 0777, mode_t(0640));
    // A new inode shows the content went into a new file renamed over the name, not written into
    // the old one.
    QVERIFY(after.st_ino != before.st_ino); // a new file renamed over the name
    // One entry only: the new content, and no temporary file left in the folder.
    QCOMPARE(FolderSnapshot(folder.Path()),
             QStringList{QStringLiteral("zahlen.csv = ") + QByteArray("new\r\n").toHex()});
}

void TestOutputFile::AbandonedWriteLeavesNothing() {
    TempFolder folder;
    const QString path = folder.File("bild.png");
    WriteBytes(path, "old picture");
    const QStringList before = FolderSnapshot(folder.Path());
    {
        // The inner scope ends the OutputFile's life without anything that completes the write.
        OutputFile file(Bytes(path), {});
        QCOMPARE(file.Open(), QString());
        // The bytes go into a temporary file beside the target, which is why the folder now has
        // two entries.
        QCOMPARE(file.Device().write("half a pic"), qint64(10));
        QCOMPARE(FolderSnapshot(folder.Path()).size(), 2); // the file and the temporary one
    }
    // Destruction without completing leaves the old content and removes the temporary file.
    QCOMPARE(FolderSnapshot(folder.Path()), before);
}

void TestOutputFile::FailuresInGerman_data() {
    QTest::addColumn<QString>("target");
    // asNobody runs the write after the child has become the nobody user.
    QTest::addColumn<bool>("asNobody");
    QTest::addColumn<QString>("message");
    // "%/" stands for the test folder; the message names the missing folder and why it cannot be
    // opened.
    QTest::newRow("missing folder")
        << "%/fehlt/bericht.pdf" << false
        << "Die Datei „bericht.pdf“ konnte nicht angelegt werden: der Ordner „%/fehlt“ lässt "
           "sich nicht öffnen (nicht vorhanden).";
    // Nobody may enter the 0755 folder of root but not create in it, so only the permission is
    // given.
    QTest::newRow("a folder of someone else")
        << "%/bericht.pdf" << true
        << "Die Datei „bericht.pdf“ konnte nicht angelegt werden: keine Berechtigung.";
    // "zu" is root's with 0700, so nobody cannot open it at all, and the message names that
    // folder.
    QTest::newRow("a folder nobody may enter")
        << "%/zu/bericht.pdf" << true
        << "Die Datei „bericht.pdf“ konnte nicht angelegt werden: der Ordner „%/zu“ lässt sich "
           "nicht öffnen (keine Berechtigung).";
}

void TestOutputFile::FailuresInGerman() {
    QFETCH(QString, target);
    QFETCH(bool, asNobody);
    QFETCH(QString, message);
    TempFolder folder; // root's, 0700: nobody may not write there
    // 0755 lets nobody enter the folder while still denying writes in it.
    QCOMPARE(chmod(Bytes(folder.dir.path()).constData(), 0755), 0);
    QCOMPARE(mkdir(Bytes(folder.File("zu")).constData(), 0700), 0);
    const QString path = QString(target).replace("%/", folder.Path());
    message.replace("%/", folder.Path());
    QByteArray said;
    // The step runs in a forked child and its text comes back through said; kDropFailed makes the
    // code non-zero when becoming nobody fails.
    const int code = RunInChild(
        [&](QByteArray& report) {
            if (asNobody && !DropToNobody())
                return kDropFailed;
            report = WriteOutputFile(Bytes(path), "%PDF", {}).toUtf8();
            return 0;
        },
        &said);
    QCOMPARE(code, 0);
    QCOMPARE(QString::fromUtf8(said), message);
    // In every case only "zu" is left: neither the target nor a temporary file was made.
    QCOMPARE(FolderSnapshot(folder.Path()), QStringList{QStringLiteral("zu")});
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestOutputFile)
#include "test_output_file.moc"
