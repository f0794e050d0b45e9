// Finding a host's log files in a real folder: only names the log writes for that host, by
// exact comparison (hosts that start each other's names, names like wildcards), only regular
// files, and look-alikes ignored.
#include "FileBytes.h"
#include "LogRows.h"
#include "TempFolder.h"
#include "history/HostLogFiles.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/stat.h>

namespace {

// Every name in the fixture folder; the rows do not matter here, only the names.
const QStringList kFiles = {
    QStringLiteral("ROUTER@2026.12.01-PINGPROTOKOLL.CSV"),
    QStringLiteral("ROUTER@2026.12.03-PINGPROTOKOLL.CSV"),
    QStringLiteral("ROUTER@2025.02.28-PINGPROTOKOLL.CSV"),
    QStringLiteral("ROUTER2@2026.12.02-PINGPROTOKOLL.CSV"),    // our name is its start
    QStringLiteral("ROUT@2026.12.04-PINGPROTOKOLL.CSV"),       // its name is our start
    QStringLiteral("ROUTER@2026.13.01-PINGPROTOKOLL.CSV"),     // no such month
    QStringLiteral("ROUTER@2026.02.30-PINGPROTOKOLL.CSV"),     // no such day
    QStringLiteral("ROUTER@2026.12.1-PINGPROTOKOLL.CSV"),      // date cut short
    QStringLiteral("ROUTER@2026-12-05-PINGPROTOKOLL.CSV"),     // date in another form
    QStringLiteral("ROUTER@2026.12.06-PINGPROTOKOLL.CSV.BAK"), // a copy
    QStringLiteral("ROUTER@2026.12.07-PINGPROTOKOLL.TXT"),     // wrong suffix
    QStringLiteral("router@2026.12.08-PingProtokoll.csv"),     // not as the log writes it
    QStringLiteral("XROUTER@2026.12.09-PINGPROTOKOLL.CSV"),
    QStringLiteral("A[1]@2026.12.01-PINGPROTOKOLL.CSV"),
    QStringLiteral("A1@2026.12.02-PINGPROTOKOLL.CSV"), // what "a[1]" would glob
    QStringLiteral("A*@2026.12.03-PINGPROTOKOLL.CSV"), // a name the log never writes
    QStringLiteral("A{1,2}@2026.12.04-PINGPROTOKOLL.CSV"),
    QStringLiteral("A2@2026.12.05-PINGPROTOKOLL.CSV"),
    QStringLiteral(".HIDDEN@2026.12.01-PINGPROTOKOLL.CSV"),
    QStringLiteral("2001-DB8--1@2026.12.01-PINGPROTOKOLL.CSV"),
    QStringLiteral("X@2026.01.01-PINGPROTOKOLL.CSV@2026.12.01-PINGPROTOKOLL.CSV"),
};

} // namespace

class TestHostLogFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void FindsOnlyTheHostsOwnFiles_data();
    void FindsOnlyTheHostsOwnFiles();
    void SizeTimeAndPath();
    void OnlyRegularFiles();
    void MissingFolder();

private:
    TempFolder folder_;
};

void TestHostLogFiles::initTestCase() {
    QVERIFY(folder_.dir.isValid());
    for (const QString& name : kFiles)
        WriteBytes(folder_.File(name), kLogHeader + LogRows("0/60/10"));
}

void TestHostLogFiles::FindsOnlyTheHostsOwnFiles_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("days"); // the days found, in order
    QTest::newRow("own files by day") << "router"
                                      << "2025-02-28 2026-12-01 2026-12-03";
    QTest::newRow("upper case is the same host") << "ROUTER"
                                                 << "2025-02-28 2026-12-01 2026-12-03";
    QTest::newRow("a host our name starts") << "router2"
                                            << "2026-12-02";
    QTest::newRow("a host that starts our name") << "rout"
                                                 << "2026-12-04";
    QTest::newRow("brackets are no character class") << "a[1]"
                                                     << "2026-12-01";
    QTest::newRow("braces are no alternatives") << "a{1,2}"
                                                << "2026-12-04";
    QTest::newRow("plain name beside the brackets") << "a1"
                                                    << "2026-12-02";
    // The log writes nothing for a name with "*" or "?"; a file that has one is not the host's.
    QTest::newRow("star") << "a*"
                          << "";
    QTest::newRow("question mark") << "a?"
                                   << "";
    QTest::newRow("hidden name") << ".hidden"
                                 << "2026-12-01";
    QTest::newRow("IPv6 address") << "2001:db8::1"
                                  << "2026-12-01";
    QTest::newRow("unknown host") << "nas"
                                  << "";
    QTest::newRow("empty host") << ""
                                << "";
    QTest::newRow("a path is no host") << "../router"
                                       << "";
    QTest::newRow("a name with the rest of a log's name") << "x@2026.01.01-PingProtokoll.csv"
                                                          << "2026-12-01";
}

void TestHostLogFiles::FindsOnlyTheHostsOwnFiles() {
    QFETCH(QString, host);
    QFETCH(QString, days);
    QStringList found;
    for (const HostLogFile& file : ListHostLogFiles(folder_.Path(), host))
        found << file.day.toString(Qt::ISODate);
    QCOMPARE(found.join(QLatin1Char(' ')), days);
}

void TestHostLogFiles::SizeTimeAndPath() {
    TempFolder folder;
    const QString name = QStringLiteral("NAS@2026.12.10-PINGPROTOKOLL.CSV");
    const QByteArray content = kLogHeader + LogRows("0/60/10 60/60/11");
    WriteBytes(folder.File(name), content);
    QFile file(folder.File(name));
    QVERIFY(file.open(QIODevice::ReadWrite));
    const QDateTime when = QDateTime::fromSecsSinceEpoch(1765000000);
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
    file.close();

    // The folder with or without its trailing "/".
    for (const QString& path : {folder.Path(), folder.dir.path()}) {
        const std::vector<HostLogFile> files = ListHostLogFiles(path, QStringLiteral("nas"));
        QCOMPARE(files.size(), size_t(1));
        QCOMPARE(files[0].day, QDate(2026, 12, 10));
        QCOMPARE(files[0].path, folder.File(name));
        QCOMPARE(files[0].size, content.size());
        QCOMPARE(files[0].modified, when);
    }
}

void TestHostLogFiles::OnlyRegularFiles() {
    TempFolder folder;
    QVERIFY(QDir(folder.Path()).mkdir(QStringLiteral("NAS@2026.12.01-PINGPROTOKOLL.CSV")));
    QVERIFY(mkfifo(QFile::encodeName(folder.File("NAS@2026.12.02-PINGPROTOKOLL.CSV")).constData(),
                   0600) == 0);
    QVERIFY(QFile::link(folder.File("gone.csv"), folder.File("NAS@2026.12.03-PINGPROTOKOLL.CSV")));
    WriteBytes(folder.File("elsewhere.csv"), kLogHeader + LogRows("0/60/10"));
    QVERIFY(
        QFile::link(folder.File("elsewhere.csv"), folder.File("NAS@2026.12.04-PINGPROTOKOLL.CSV")));
    WriteBytes(folder.File("NAS@2026.12.05-PINGPROTOKOLL.CSV"), kLogHeader);

    QStringList found;
    for (const HostLogFile& file : ListHostLogFiles(folder.Path(), QStringLiteral("nas")))
        found << file.day.toString(Qt::ISODate);
    // A link to a log is followed as the day's reading follows it; a directory, a pipe and a
    // broken link are no files.
    QCOMPARE(found.join(QLatin1Char(' ')), QStringLiteral("2026-12-04 2026-12-05"));
}

void TestHostLogFiles::MissingFolder() {
    QVERIFY(ListHostLogFiles(folder_.Path() + QStringLiteral("nowhere/"), QStringLiteral("router"))
                .empty());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHostLogFiles)
#include "test_host_log_files.moc"
