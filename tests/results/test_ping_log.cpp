// The ping log: one file per host and day in the program's folder, header once, one CR LF row
// per measurement, nothing written for host names that cannot be a plain file name.
#include "FakeClock.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "results/PingLog.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <algorithm>
#include <clocale>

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
    void RowGoesToTheHostBeingRecorded();
    void BracketsInTheHostFindTheirOwnFile();
    void UnsafeHostNamesWriteNothing_data();
    void UnsafeHostNamesWriteNothing();
    void SafeFileName_data();
    void SafeFileName();
    void ReadOnlyFolderLosesTheRowSilently();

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

QTEST_GUILESS_MAIN(TestPingLog)
#include "test_ping_log.moc"
