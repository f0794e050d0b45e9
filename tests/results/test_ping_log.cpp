// The ping log: one file per host and day in the program's folder, header once, one CR LF row
// per measurement, nothing written for host names that cannot be a plain file name.
#include "FakeClock.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "common/FileSizeLimitSignal.h"
#include "results/PingLog.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <clocale>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kHeader("Time,TimeInSec,IntervalInSec,PingInMilliSec");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray("<missing>");
    }
    return file.readAll();
}

// The file's lines without their ends; a single "<bad line ends>" when a line does not end
// in CR LF.
QList<QByteArray> Lines(const QString& path) {
    QByteArray bytes = ReadAll(path);
    const qsizetype ends = bytes.count("\r\n");
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != ends || bytes.count('\r') != ends) {
        return {QByteArray("<bad line ends>")};
    }
    return bytes.replace("\r\n", "\n").chopped(1).split('\n');
}

QStringList Entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries |
                                               QDir::Hidden | QDir::System);
    std::sort(names.begin(), names.end());
    return names;
}

// Both locales the tests run under write the time as hours, minutes and seconds with colons.
bool TimeFormatKnown() {
    const QByteArray name = std::setlocale(LC_TIME, nullptr);
    return name.startsWith("C") || name.startsWith("de_DE") || name == "POSIX";
}

} // namespace

class TestPingLog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void FileName_data();
    void FileName();
    void FirstRowOfADayMakesTwoLinesLaterRowsOne();
    void TimeTextFollowsTheLocale_data();
    void TimeTextFollowsTheLocale();
    void MidnightStartsTheNewDaysFile();
    void HostNamesDifferingInCaseShareOneFile();
    void EveryRowFollowsTheHostDayAndFolderOfItsOwnTime();
    void RowGoesToTheHostBeingRecorded();
    void BracketsInTheHostFindTheirOwnFile();
    void UnsafeHostNamesWriteNothing_data();
    void UnsafeHostNamesWriteNothing();
    void SafeFileName_data();
    void SafeFileName();
    void ReadOnlyFolderLosesTheRowSilently();
    void DayFileLeftByACrash_data();
    void DayFileLeftByACrash();
    void PlantedLinkIsNotWrittenThrough_data();
    void PlantedLinkIsNotWrittenThrough();
    void FileSizeLimit_data();
    void FileSizeLimit();

private:
    std::unique_ptr<TempFolder> root_; // holds the program's folder "App/" and nothing else
    QString appFolder_;
    MonitorState state_;
    FakeClock clock_;
    std::unique_ptr<PingLog> log_;
    QString PathOf(const QString& name) const { return appFolder_ + name; }
};

void TestPingLog::init() {
    root_ = std::make_unique<TempFolder>();
    QVERIFY(QDir(root_->Path()).mkdir("App"));
    appFolder_ = root_->File("App/"); // mixed case: only the file name is upper-cased
    state_ = MonitorState{};
    state_.HostName = QStringLiteral("router");
    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(14, 5, 9));
    log_ = std::make_unique<PingLog>(state_, clock_, [this] { return appFolder_; });
}

void TestPingLog::cleanup() {
    log_.reset();
    root_.reset();
}

void TestPingLog::FileName_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    QTest::newRow("address") << "192.168.1.1" << QDate(2001, 3, 5)
                             << "192.168.1.1@2001.03.05-PINGPROTOKOLL.CSV";
    QTest::newRow("lower case name")
        << "router" << QDate(2001, 3, 5) << "ROUTER@2001.03.05-PINGPROTOKOLL.CSV";
    QTest::newRow("mixed case, two-digit month and day")
        << "Www.Example.Org" << QDate(2024, 12, 31)
        << "WWW.EXAMPLE.ORG@2024.12.31-PINGPROTOKOLL.CSV";
    QTest::newRow("umlaut") << "müller.de" << QDate(2024, 1, 2)
                            << "MÜLLER.DE@2024.01.02-PINGPROTOKOLL.CSV";
    // A typed IPv6 address: each ":" becomes "-", nothing else changes.
    QTest::newRow("IPv6 address") << "2001:db8::1" << QDate(2026, 12, 12)
                                  << "2001-DB8--1@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("IPv6 loopback")
        << "::1" << QDate(2026, 12, 12) << "--1@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("IPv6 in brackets")
        << "[::1]" << QDate(2026, 12, 12) << "[--1]@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("IPv6 with zone name")
        << "fe80::1%lo" << QDate(2026, 12, 12) << "FE80--1%LO@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("IPv6 with zone number")
        << "fe80::1%1" << QDate(2026, 12, 12) << "FE80--1%1@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("IPv4-mapped IPv6") << "::ffff:10.0.0.1" << QDate(2026, 12, 12)
                                      << "--FFFF-10.0.0.1@2026.12.12-PINGPROTOKOLL.CSV";
    // A colon in anything else stays, and the name is refused as before.
    QTest::newRow("name with a port")
        << "router:80" << QDate(2026, 12, 12) << "ROUTER:80@2026.12.12-PINGPROTOKOLL.CSV";
    QTest::newRow("almost IPv6") << "2001:db8::g" << QDate(2026, 12, 12)
                                 << "2001:DB8::G@2026.12.12-PINGPROTOKOLL.CSV";
}

void TestPingLog::FileName() {
    QFETCH(QString, host);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    QCOMPARE(PingLog::FileName(host, day), expected);
}

void TestPingLog::FirstRowOfADayMakesTwoLinesLaterRowsOne() {
    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(10, 15, 0));
    log_->AppendPingLog(36900, 60, 23);
    const QString path = PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    QCOMPARE(Entries(appFolder_), QStringList{"ROUTER@2001.03.05-PINGPROTOKOLL.CSV"});
    QList<QByteArray> lines = Lines(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], kHeader);
    QVERIFY2(lines[1].endsWith(",36900,60,23"), lines[1]);
    if (TimeFormatKnown()) {
        QCOMPARE(lines[1], QByteArray("10:15:00,36900,60,23"));
    }

    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(10, 16, 0));
    log_->AppendPingLog(36960, 60, 1000);
    lines = Lines(path);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], kHeader);
    QVERIFY2(lines[2].endsWith(",36960,60,1000"), lines[2]);
    QVERIFY(!ReadAll(path).startsWith("\xEF\xBB\xBF"));
}

void TestPingLog::TimeTextFollowsTheLocale_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");
    QTest::newRow("afternoon") << QTime(14, 5, 9) << "14:05:09";
    QTest::newRow("midnight") << QTime(0, 0, 0) << "00:00:00";
    QTest::newRow("last second") << QTime(23, 59, 59) << "23:59:59";
}

void TestPingLog::TimeTextFollowsTheLocale() {
    QFETCH(QTime, time);
    QFETCH(QString, expected);
    if (!TimeFormatKnown()) {
        QSKIP("time format of this locale not known to the test");
    }
    QCOMPARE(PingLog::LocaleTimeText(time), expected);
}

// Measured just before midnight, written just after: the row goes to the new day's file.
void TestPingLog::MidnightStartsTheNewDaysFile() {
    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(23, 59, 58));
    log_->AppendPingLog(86398, 1, 12);
    clock_.now = QDateTime(QDate(2001, 3, 6), QTime(0, 0, 1));
    log_->AppendPingLog(86399, 1, 14);

    const QList<QByteArray> before = Lines(PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV"));
    const QList<QByteArray> after = Lines(PathOf("ROUTER@2001.03.06-PINGPROTOKOLL.CSV"));
    QCOMPARE(before.size(), 2);
    QCOMPARE(after.size(), 2);
    QCOMPARE(after[0], kHeader);
    QVERIFY2(after[1].endsWith(",86399,1,14"), after[1]);
    if (TimeFormatKnown()) {
        QCOMPARE(after[1], QByteArray("00:00:01,86399,1,14"));
    }
}

// A measurement that started before the host field changed files its row under its own host.
void TestPingLog::RowGoesToTheHostBeingRecorded() {
    clock_.now = QDateTime(QDate(2001, 3, 5), QTime(10, 15, 0));
    state_.HostName = QStringLiteral("typed.example");
    state_.RecordingHost = QStringLiteral("router");
    log_->AppendPingLog(36900, 60, 23);
    state_.RecordingHost.reset();
    log_->AppendPingLog(36960, 60, 24);
    QCOMPARE(Entries(appFolder_), (QStringList{"ROUTER@2001.03.05-PINGPROTOKOLL.CSV",
                                               "TYPED.EXAMPLE@2001.03.05-PINGPROTOKOLL.CSV"}));
    QVERIFY(Lines(PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV"))[1].endsWith(",36900,60,23"));
    QVERIFY(
        Lines(PathOf("TYPED.EXAMPLE@2001.03.05-PINGPROTOKOLL.CSV"))[1].endsWith(",36960,60,24"));
}

// The file's name is kept from the last row: any change of host, day or folder between rows,
// and a change back, must still put each row into its own file.
void TestPingLog::EveryRowFollowsTheHostDayAndFolderOfItsOwnTime() {
    QVERIFY(QDir(root_->Path()).mkdir("Other"));
    const QString other = root_->File("Other/");
    const QDate day = clock_.now.date();
    struct Row {
        const char* host;
        int dayOffset;
        bool otherFolder;
        int seconds;
    };
    const Row rows[] = {{"a", 0, false, 1},   {"b", 0, false, 2}, {"a", 0, false, 3},
                        {"x/y", 0, false, 4}, {"a", 0, false, 5}, {"a", 1, false, 6},
                        {"a", 0, false, 7},   {"a", 0, true, 8},  {"a", 0, false, 9}};
    for (const Row& row : rows) {
        state_.HostName = QString::fromLatin1(row.host);
        clock_.now = QDateTime(day.addDays(row.dayOffset), QTime(14, 5, 9));
        appFolder_ = row.otherFolder ? other : root_->File("App/");
        log_->AppendPingLog(row.seconds, 1, 0);
    }
    appFolder_ = root_->File("App/");
    const auto seconds = [](const QString& path) {
        QList<int> found;
        for (const QByteArray& line : Lines(path).mid(1))
            found.append(line.split(',').value(1).toInt());
        return found;
    };
    QCOMPARE(Entries(appFolder_),
             (QStringList{"A@2001.03.05-PINGPROTOKOLL.CSV", "A@2001.03.06-PINGPROTOKOLL.CSV",
                          "B@2001.03.05-PINGPROTOKOLL.CSV"}));
    QCOMPARE(seconds(PathOf("A@2001.03.05-PINGPROTOKOLL.CSV")), (QList<int>{1, 3, 5, 7, 9}));
    QCOMPARE(seconds(PathOf("A@2001.03.06-PINGPROTOKOLL.CSV")), QList<int>{6});
    QCOMPARE(seconds(PathOf("B@2001.03.05-PINGPROTOKOLL.CSV")), QList<int>{2});
    QCOMPARE(Entries(other), QStringList{"A@2001.03.05-PINGPROTOKOLL.CSV"});
    QCOMPARE(seconds(other + "A@2001.03.05-PINGPROTOKOLL.CSV"), QList<int>{8});
}

void TestPingLog::HostNamesDifferingInCaseShareOneFile() {
    state_.HostName = QStringLiteral("Router.Example");
    log_->AppendPingLog(100, 5, 1);
    state_.HostName = QStringLiteral("rOUTER.eXAMPLE");
    log_->AppendPingLog(105, 5, 2);
    QCOMPARE(Entries(appFolder_), QStringList{"ROUTER.EXAMPLE@2001.03.05-PINGPROTOKOLL.CSV"});
    QCOMPARE(Lines(PathOf("ROUTER.EXAMPLE@2001.03.05-PINGPROTOKOLL.CSV")).size(), 3);
    QVERIFY(QFile::exists(root_->File("App"))); // the folder kept its own case
}

// "[" is an ordinary character when the file is looked for again; a file that a bracket
// class would match must not stand in for it.
void TestPingLog::BracketsInTheHostFindTheirOwnFile() {
    QFile decoy(PathOf("A1@2001.03.05-PINGPROTOKOLL.CSV"));
    QVERIFY(decoy.open(QIODevice::WriteOnly));
    decoy.close();
    state_.HostName = QStringLiteral("a[1]");
    log_->AppendPingLog(1, 1, 1);
    log_->AppendPingLog(2, 1, 2);
    const QList<QByteArray> lines = Lines(PathOf("A[1]@2001.03.05-PINGPROTOKOLL.CSV"));
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], kHeader);
    QCOMPARE(lines.count(kHeader), 1);
}

void TestPingLog::UnsafeHostNamesWriteNothing_data() {
    QTest::addColumn<QString>("host");
    QTest::newRow("parent folder") << "../x";
    QTest::newRow("into a sub-folder") << "sub/b";
    QTest::newRow("absolute") << "/tmp/x";
    QTest::newRow("drive letter") << "C:x";
    QTest::newRow("colon, no IPv6 address") << "router:80";
    QTest::newRow("IPv6 address with a blank") << "2001:db8::1 ";
    QTest::newRow("escape becomes tab") << "x\\ty";
    QTest::newRow("escaped backslash") << "x\\\\y";
    QTest::newRow("star") << "x*y";
    QTest::newRow("question mark") << "x?";
    QTest::newRow("double quote") << "a\"b";
    QTest::newRow("angle brackets") << "<a>";
    QTest::newRow("pipe") << "a|b";
    QTest::newRow("control character") << QStringLiteral("a") + QChar(1);
    QTest::newRow("line feed") << "a\nb";
    QTest::newRow("escape becomes line feed") << "a\\lb";
}

void TestPingLog::UnsafeHostNamesWriteNothing() {
    QFETCH(QString, host);
    QVERIFY(QDir(appFolder_).mkdir("SUB"));
    QVERIFY(QDir(appFolder_).mkdir("sub"));
    state_.HostName = host;
    log_->AppendPingLog(43200, 60, 5);
    QCOMPARE(Entries(root_->Path()), QStringList{"App"});
    QCOMPARE(Entries(appFolder_), (QStringList{"SUB", "sub"}));
    QVERIFY(Entries(appFolder_ + "SUB").isEmpty());
    QVERIFY(Entries(appFolder_ + "sub").isEmpty());
}

void TestPingLog::SafeFileName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::newRow("log name") << "ROUTER@2001.03.05-PINGPROTOKOLL.CSV" << true;
    QTest::newRow("umlaut and blank") << "MÜLLER HOST" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("dot") << "." << false;
    QTest::newRow("dot dot") << ".." << false;
    QTest::newRow("three dots are a name") << "..." << true;
    QTest::newRow("delete character") << QStringLiteral("a") + QChar(0x7f) << false;
    QTest::newRow("C1 control") << QStringLiteral("a") + QChar(0x85) << false;
    QTest::newRow("backslash") << "a\\b" << false;
}

void TestPingLog::SafeFileName() {
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(PingLog::IsSafeFileName(name), safe);
}

// Not writable for the (unprivileged) program: the row is lost without a word, and the next
// row, once the folder is writable again, starts the file as usual.
void TestPingLog::ReadOnlyFolderLosesTheRowSilently() {
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    const auto writable = readOnly | QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    const QString path = PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");

    QVERIFY(QFile::setPermissions(root_->Path(), readOnly)); // passable for everyone
    QVERIFY(QFile::setPermissions(appFolder_, readOnly));
    QCOMPARE(RunAsNobody([&] {
                 log_->AppendPingLog(43200, 60, 5);
                 return 0;
             }),
             0);
    QVERIFY(!QFile::exists(path));

    QVERIFY(QFile::setPermissions(appFolder_, writable));
    QCOMPARE(RunAsNobody([&] {
                 log_->AppendPingLog(43260, 60, 6);
                 return 0;
             }),
             0);
    const QList<QByteArray> lines = Lines(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], kHeader);
    QVERIFY2(lines[1].endsWith(",43260,60,6"), lines[1]);
}

// What a crash or an odd host name can leave at the day file's name, and the lines the file
// holds after two rows: the header exactly once, at the top, then the rows.
void TestPingLog::DayFileLeftByACrash_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<int>("headers");
    QTest::addColumn<int>("lines");
    QTest::newRow("no file") << "router" << QByteArray() << 1 << 3;
    QTest::newRow("empty file, killed before its header") << "router" << QByteArray("") << 1 << 3;
    QTest::newRow("header and one row")
        << "router" << (kHeader + "\r\n00:00:01,1,1,1\r\n") << 1 << 4;
    QTest::newRow("hidden name, no file") << ".router" << QByteArray() << 1 << 3;
    QTest::newRow("hidden name, empty file") << ".router" << QByteArray("") << 1 << 3;
    QTest::newRow("hidden name, header and a row")
        << ".router" << (kHeader + "\r\n00:00:01,1,1,1\r\n") << 1 << 4;
    QTest::newRow("name of dots") << "...x" << QByteArray() << 1 << 3;
}

void TestPingLog::DayFileLeftByACrash() {
    QFETCH(QString, host);
    QFETCH(QByteArray, before);
    QFETCH(int, headers);
    QFETCH(int, lines);
    state_.HostName = host;
    const QString name = PingLog::FileName(host, clock_.now.date());
    const QString path = PathOf(name);
    if (!before.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    log_->AppendPingLog(100, 5, 1);
    log_->AppendPingLog(105, 5, 2);
    QCOMPARE(Entries(appFolder_), QStringList{name});
    const QList<QByteArray> got = Lines(path);
    QCOMPARE(got.value(0), kHeader);
    QCOMPARE(int(got.count(kHeader)), headers);
    QCOMPARE(int(got.size()), lines);
    QVERIFY2(got.last().endsWith(",105,5,2"), got.last());
}

// Another user plants a link at today's file name in a folder that everybody may write to.
// The row is lost (nothing shown, as for any failed write), the link stays as it was, and
// nothing outside gains a line or is made. Once the link is gone, the next row starts the file.
void TestPingLog::PlantedLinkIsNotWrittenThrough_data() {
    QTest::addColumn<QString>("target");         // relative to the temp root
    QTest::addColumn<QByteArray>("targetBytes"); // a null array: the target does not exist
    QTest::newRow("dangling, outside the folder") << "outside.csv" << QByteArray();
    QTest::newRow("to a file outside the folder") << "outside.csv" << QByteArray("mine\n");
    QTest::newRow("to an empty file outside") << "outside.csv" << QByteArray("");
    QTest::newRow("to another file in the folder") << "App/NOTES.TXT" << QByteArray("notes\n");
    QTest::newRow("dangling, into the folder") << "App/OTHER.CSV" << QByteArray();
}

void TestPingLog::PlantedLinkIsNotWrittenThrough() {
    QFETCH(QString, target);
    QFETCH(QByteArray, targetBytes);
    const QString targetPath = root_->File(target);
    if (!targetBytes.isNull()) {
        QFile file(targetPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(targetBytes), targetBytes.size());
    }
    QCOMPARE(chmod(QFile::encodeName(root_->Path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(appFolder_).constData(), 0777), 0);
    const QString path = PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    const QByteArray link = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(targetPath);
    QCOMPARE(RunAsNobody([&] { return symlink(to.constData(), link.constData()) == 0 ? 0 : 1; }),
             0);

    log_->AppendPingLog(43200, 60, 5);
    log_->AppendPingLog(43260, 60, 6);

    QCOMPARE(QFile::symLinkTarget(path), QFileInfo(targetPath).absoluteFilePath());
    if (targetBytes.isNull()) {
        QVERIFY(!QFileInfo::exists(targetPath));
    } else {
        QCOMPARE(ReadAll(targetPath), targetBytes);
    }

    QVERIFY(QFile::remove(path));
    log_->AppendPingLog(43320, 60, 7);
    const QList<QByteArray> lines = Lines(path);
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], kHeader);
    QVERIFY2(lines[1].endsWith(",43320,60,7"), lines[1]);
}

// The process's file-size limit: the write fails (SIGXFSZ ignored, as the program does at
// start), is taken back, and the step goes on. A new day's file whose header does not fit
// holds no row either.
void TestPingLog::FileSizeLimit_data() {
    QTest::addColumn<QByteArray>("before"); // a null array: no file
    QTest::addColumn<int>("room");          // bytes the limit leaves after the file's end
    QTest::newRow("row does not fit") << (kHeader + "\r\n00:00:01,1,1,1\r\n") << 10;
    QTest::newRow("new file: header does not fit, the row would") << QByteArray() << 30;
    QTest::newRow("empty file: header does not fit, the row would") << QByteArray("") << 30;
    QTest::newRow("no room at all") << (kHeader + "\r\n") << 0;
}

void TestPingLog::FileSizeLimit() {
    QFETCH(QByteArray, before);
    QFETCH(int, room);
    const QString path = PathOf("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    if (!before.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(before), before.size());
    }
    const int result = RunInChild([&] {
        IgnoreFileSizeLimitSignal();
        const rlimit limit{rlim_t(before.size() + room), rlim_t(before.size() + room)};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        log_->AppendPingLog(43200, 60, 5);
        log_->AppendPingLog(43201, 60, 5);
        return 0;
    });
    QCOMPARE(result, 0); // not ended by the signal
    if (before.isEmpty()) {
        QCOMPARE(Entries(appFolder_), before.isNull()
                                          ? QStringList{}
                                          : QStringList{"ROUTER@2001.03.05-PINGPROTOKOLL.CSV"});
    }
    QCOMPARE(ReadAll(path), before.isNull() ? QByteArray("<missing>") : before);

    // Without the limit measuring goes on as usual.
    log_->AppendPingLog(43202, 60, 5);
    const QList<QByteArray> lines = Lines(path);
    QCOMPARE(lines[0], kHeader);
    QVERIFY2(lines.last().endsWith(",43202,60,5"), lines.last());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestPingLog)
#include "test_ping_log.moc"
