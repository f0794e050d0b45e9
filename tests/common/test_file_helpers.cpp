// The file helpers: the program's folder, file look-up by pattern, appending a line.
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/AppFolder.h"
#include "common/AppendLine.h"
#include "common/FileExists.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the marker "<missing>" when the file cannot be opened, so a compare fails and shows the
// file was absent, which an empty result would not tell apart from an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<missing>");
    }
    return file.readAll();
}

// QVERIFY on failure returns only from this helper: the failure is recorded but the calling test
// goes on; the QFile closes and flushes when it leaves scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// Each private slot is run by QtTest as one test; a slot ending in _data supplies the rows that
// the slot of the same name fetches.
class TestFileHelpers : public QObject {
    Q_OBJECT
private slots:
    void EnsureTrailingBackslash_data();
    void EnsureTrailingBackslash();
    void AppFolderIsTheExecutablesFolder();

    void MatchesWildcard_data();
    void MatchesWildcard();
    void FileExists_data();
    void FileExists();
    void FileExistsInUnreadableFolderIsFalse();

    void AppendLineWritesWholeLines();
    void AppendLineFailsSilently();
    void AppendLineTakesBackAShortWrite();
    void AppendLineToReadOnlyFileChangesNothing();
    void AppendLineNeverWritesThroughALink();
};

// The rows expect a '/' appended only when the path does not already end in one: "/opt/echo" gives
// "/opt/echo/", "dir\\" gives "dir\\/" because a backslash is an ordinary character, and "" gives
// "/".
void TestFileHelpers::EnsureTrailingBackslash_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << ""
                           << "/";
    QTest::newRow("root") << "/"
                          << "/";
    QTest::newRow("without") << "/opt/echo"
                             << "/opt/echo/";
    QTest::newRow("with") << "/opt/echo/"
                          << "/opt/echo/";
    QTest::newRow("backslash is no separator here") << "dir\\"
                                                    << "dir\\/";
    QTest::newRow("two kept as they are") << "/a//"
                                          << "/a//";
}

void TestFileHelpers::EnsureTrailingBackslash() {
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // The leading :: calls the free function rather than this slot of the same name.
    QCOMPARE(::EnsureTrailingBackslash(path), expected);
}

// Without an application object and with one, the folder is the one holding this test.
void TestFileHelpers::AppFolderIsTheExecutablesFolder() {
    // The first call must happen while no application object exists; the second half then builds
    // one and requires the same folder.
    QVERIFY(QCoreApplication::instance() == nullptr);
    const QString withoutApp = AppFolder();
    QVERIFY(withoutApp.endsWith(QLatin1Char('/')));
    // The program's own file name comes from the /proc/self/exe link, so the check holds whatever
    // the test binary is called.
    const QString program =
        QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).fileName();
    QVERIFY2(QFile::exists(withoutApp + program), qPrintable(withoutApp));

    int argc = 1;
    char name[] = "test_file_helpers";
    char* argv[] = {name, nullptr};
    // The application object lives on the stack and is destroyed when this slot returns.
    QCoreApplication app(argc, argv);
    QCOMPARE(AppFolder(), withoutApp);
}

void TestFileHelpers::MatchesWildcard_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("exact") << "abc"
                           << "abc" << true;
    QTest::newRow("exact is case-sensitive") << "abc"
                                             << "ABC" << false;
    QTest::newRow("star matches empty") << "abc"
                                        << "abc*" << true;
    QTest::newRow("star alone") << "x"
                                << "*" << true;
    QTest::newRow("star in the middle") << "aXYZc"
                                        << "a*c" << true;
    // A matcher that lets the star take as little as possible and never retries fails here; with
    // the star taking "aa", the rest "ab" matches "ab".
    QTest::newRow("star needs backtracking") << "aaab"
                                             << "a*ab" << true;
    QTest::newRow("two stars") << "a.b.c"
                               << "*.*.c" << true;
    QTest::newRow("star does not invent characters") << "ab"
                                                     << "a*bc" << false;
    QTest::newRow("question mark is one character") << "abc"
                                                    << "a?c" << true;
    QTest::newRow("question mark is not zero") << "ac"
                                               << "a?c" << false;
    QTest::newRow("question mark on umlaut") << "Ägypten"
                                             << "?gypten" << true;
    // The character after x is a surrogate pair of two UTF-16 units; '?' must take the whole
    // character, not one unit, for "x?y" to match.
    QTest::newRow("question mark on astral character")
        << QString::fromUtf8("x\xF0\x9F\x93\xA1y") << "x?y" << true;
    QTest::newRow("bracket is literal") << "a[1]"
                                        << "a[1]" << true;
    QTest::newRow("bracket is no class") << "a1"
                                         << "a[1]" << false;
    QTest::newRow("backslash is literal") << "a\\b"
                                          << "a\\b" << true;
}

void TestFileHelpers::MatchesWildcard() {
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(::MatchesWildcard(name, pattern), matches);
}

void TestFileHelpers::FileExists_data() {
    // Each path is appended to the temp folder's path; the empty row therefore names the folder
    // itself.
    QTest::addColumn<QString>("path"); // relative to a folder laid out in FileExists()
    QTest::addColumn<bool>("exists");
    QTest::newRow("plain file") << "PLAIN.CSV" << true;
    QTest::newRow("other case") << "plain.csv" << false;
    QTest::newRow("star") << "PLAIN.*" << true;
    QTest::newRow("question mark") << "P?AIN.CSV" << true;
    QTest::newRow("question mark too few") << "P?IN.CSV" << false;
    QTest::newRow("no such file") << "NONE.CSV" << false;
    // "A[1]@X" matches only its own name; "B[1]@X" must fail although B1@X exists, which a bracket
    // class would match.
    QTest::newRow("bracket name finds itself") << "A[1]@X" << true;
    QTest::newRow("bracket is not a class") << "B[1]@X" << false;
    // Only regular files, reached directly or through a link, count: folders, links to folders,
    // dangling links and dot-names give false.
    QTest::newRow("folder does not count") << "sub" << false;
    QTest::newRow("pattern only matching a folder") << "su?" << false;
    QTest::newRow("file in a sub-folder") << "sub/inner.txt" << true;
    QTest::newRow("hidden file does not count") << ".hidden" << false;
    QTest::newRow("star only matching hidden file") << "*hidden" << false;
    QTest::newRow("link to a file") << "link-to-file" << true;
    QTest::newRow("dangling link") << "dead-link" << false;
    QTest::newRow("link to a folder") << "link-to-folder" << false;
    QTest::newRow("missing folder") << "nofolder/PLAIN.CSV" << false;
    QTest::newRow("file used as folder") << "PLAIN.CSV/x" << false;
    QTest::newRow("trailing slash") << "sub/" << false;
    QTest::newRow("empty last component after folder") << "" << false;
    // The trailing NUL must make the look-up fail rather than cut the name to "PLAIN.CSV", which
    // exists.
    QTest::newRow("NUL character") << QStringLiteral("PLAIN.CSV") + QChar(0) << false;
}

// The fixture is laid out afresh in a new temp folder for every row.
void TestFileHelpers::FileExists() {
    QFETCH(QString, path);
    QFETCH(bool, exists);
    TempFolder folder;
    WriteFile(folder.File("PLAIN.CSV"), "x");
    WriteFile(folder.File("A[1]@X"), "x");
    // B1@X exists only so that the "bracket is not a class" row would turn true if brackets were
    // read as a class.
    WriteFile(folder.File("B1@X"), "x");
    WriteFile(folder.File(".hidden"), "x");
    QVERIFY(QDir(folder.Path()).mkdir("sub"));
    WriteFile(folder.File("sub/inner.txt"), "x");
    QVERIFY(QFile::link(folder.File("PLAIN.CSV"), folder.File("link-to-file")));
    // The link points at "gone", which is never created.
    QVERIFY(QFile::link(folder.File("gone"), folder.File("dead-link")));
    QVERIFY(QFile::link(folder.File("sub"), folder.File("link-to-folder")));
    QCOMPARE(::FileExists(folder.Path() + path), exists);
}

void TestFileHelpers::FileExistsInUnreadableFolderIsFalse() {
    TempFolder folder;
    WriteFile(folder.File("F.CSV"), "x");
    // Passable but not listable: the look-up fails and says false.
    QVERIFY(QFile::setPermissions(folder.Path(), QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther | QFile::ReadOwner));
    const QString path = folder.File("F.CSV");
    QCOMPARE(RunAsNobody([&] { return ::FileExists(path) ? 1 : 0; }), 0);
    // The file is reachable through the execute bit alone, so the false from FileExists above
    // comes only from the folder not being listable.
    QCOMPARE(RunAsNobody([&] { return QFile::exists(path) ? 1 : 0; }), 1); // the file is there
}

void TestFileHelpers::AppendLineWritesWholeLines() {
    TempFolder folder;
    const QString path = folder.File("log.csv");
    // The text is written as UTF-8 and ended with CR LF, so "Größe" gives the bytes below.
    AppendLine(QStringLiteral("Größe,1"), path);
    QCOMPARE(ReadAll(path), QByteArray("Gr\xC3\xB6\xC3\x9F"
                                       "e,1\r\n"));
    // An empty line still adds a bare CR LF.
    AppendLine(QString(), path);
    AppendLine(QStringLiteral("b"), path);
    QCOMPARE(ReadAll(path), QByteArray("Gr\xC3\xB6\xC3\x9F"
                                       "e,1\r\n\r\nb\r\n"));
}

void TestFileHelpers::AppendLineFailsSilently() {
    TempFolder folder;
    // A missing folder is not created; the call reports nothing and the test only checks that
    // nothing appeared.
    AppendLine(QStringLiteral("x"), folder.File("missing/log.csv"));
    QVERIFY(!QFile::exists(folder.File("missing")));
    QVERIFY(QDir(folder.Path()).mkdir("a-folder"));
    AppendLine(QStringLiteral("x"), folder.File("a-folder")); // a folder is no file
    AppendLine(QStringLiteral("x"), QString());
    // Only the folder made above remains: none of the three calls left an entry behind.
    QCOMPARE(QDir(folder.Path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList{"a-folder"});
}

// A file size limit makes the kernel accept only part of the line, as a full disk would.
void TestFileHelpers::AppendLineTakesBackAShortWrite() {
    TempFolder folder;
    const QString path = folder.File("log.csv");
    const QByteArray before("header\r\nrow 1\r\n");
    WriteFile(path, before);
    const int result = RunInChild([&] {
        // Ignoring SIGXFSZ makes a write past the limit return short instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // The 15 bytes before plus 4 give a limit of 19: "row 2 that does not fit" with CR LF is
        // 25 bytes, of which only 4 would be taken, and AppendLine must cut the file back to 15 so
        // "r3" then fills it to exactly 19.
        const rlimit limit{rlim_t(before.size() + 4), rlim_t(before.size() + 4)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            return 2;
        }
        AppendLine(QStringLiteral("row 2 that does not fit"), path);
        AppendLine(QStringLiteral("r3"), path); // 4 bytes with CR LF: fits exactly
        return 0;
    });
    // Code 2 would mean the limit could not be set.
    QCOMPARE(result, 0);
    QCOMPARE(ReadAll(path), before + "r3\r\n");
}

void TestFileHelpers::AppendLineToReadOnlyFileChangesNothing() {
    TempFolder folder;
    const QString path = folder.File("log.csv");
    WriteFile(path, "kept\r\n");
    // The folder grants new entries to its owner only, so nobody cannot create new.csv; the file
    // itself is made read-only for all.
    QVERIFY(QFile::setPermissions(folder.Path(), QFile::ExeOwner | QFile::ExeGroup |
                                                     QFile::ExeOther | QFile::ReadOwner |
                                                     QFile::ReadOther | QFile::WriteOwner));
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadOther));
    QCOMPARE(RunAsNobody([&] {
                 AppendLine(QStringLiteral("lost"), path);
                 AppendLine(QStringLiteral("lost"), folder.File("new.csv"));
                 return 0;
             }),
             0);
    // The line meant for the read-only file left its bytes unchanged.
    QCOMPARE(ReadAll(path), QByteArray("kept\r\n"));
    QVERIFY(!QFile::exists(folder.File("new.csv")));
}

// A symbolic link at the name, dangling or not, is refused: nothing is made or changed where
// it points, and the link stays.
void TestFileHelpers::AppendLineNeverWritesThroughALink() {
    TempFolder folder;
    TempFolder elsewhere;
    const QString existing = elsewhere.File("existing.csv");
    WriteFile(existing, "kept\r\n");
    const QString missing = elsewhere.File("missing.csv");
    QVERIFY(QFile::link(existing, folder.File("to-existing.csv")));
    QVERIFY(QFile::link(missing, folder.File("to-missing.csv")));
    AppendLine(QStringLiteral("x"), folder.File("to-existing.csv"));
    AppendLine(QStringLiteral("x"), folder.File("to-missing.csv"));
    // The header variant is refused at the dangling link too, so no header creates the link's
    // target.
    AppendLineAfterHeader(QStringLiteral("h"), QStringLiteral("x"), folder.File("to-missing.csv"));
    QCOMPARE(ReadAll(existing), QByteArray("kept\r\n"));
    // Nothing was created at the dangling link's target.
    QVERIFY(!QFile::exists(missing));
    // The links themselves were neither removed nor replaced by files.
    QVERIFY(QFileInfo(folder.File("to-existing.csv")).isSymLink());
    QVERIFY(QFileInfo(folder.File("to-missing.csv")).isSymLink());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_APPLESS_MAIN(TestFileHelpers)
#include "test_file_helpers.moc"
