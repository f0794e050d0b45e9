// Reading a day's log file back: rows as the program writes them, damaged and foreign lines
// skipped, a missing or unreadable file, a limit in bytes, real files in a temp folder.
#include "FileBytes.h"
#include "RunInChild.h"
#include "TempFolder.h"
#include "history/DayLogReader.h"

#include <QTest>

#include <sys/stat.h>

namespace {

// The day every reading is asked for; File checks that the resulting set reports it back as its
// Day, whatever the file holds.
const QDate kDay(2001, 3, 5);
// The header line exactly as the program writes it, CRLF included; every file that starts with it
// counts it among the skipped lines, which is why "as written" expects one skip.
const QByteArray kHeader = "Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n";

// "seconds/interval/ms" per sample, for comparing lists at a glance.
QString Listed(const DaySampleSet& set) {
    QStringList parts;
    for (const DaySample& s : set.Samples())
        parts << QStringLiteral("%1/%2/%3")
                     .arg(s.secondsOfDay)
                     .arg(s.intervalSeconds)
                     .arg(s.loggedMs);
    return parts.join(QLatin1Char(' '));
}

} // namespace

class TestDayLogReader : public QObject {
    Q_OBJECT
private slots:
    void ParseRow_data();
    void ParseRow();
    void File_data();
    void File();
    void MissingFile();
    void UnreadableFile();
    void NotAnOrdinaryFile();
    void ByteLimitStopsAtTheRowsThatWereThere();
    void FullDayAtOneSecond();
    void OverlongGarbageLine();
    void PiecesCutAnywhereGiveTheSameSamples();
    void ReadingStopsAtTheLimit();
    void AbandonedReadingStops();
};

void TestDayLogReader::ParseRow_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("sample"); // empty: no row
    QTest::newRow("reply") << QByteArray("10:15:00,36900,60,23") << "36900/60/23";
    QTest::newRow("failure") << QByteArray("10:15:00,36900,60,1000") << "36900/60/1000";
    QTest::newRow("midnight, 0 ms") << QByteArray("00:00:00,0,1,0") << "0/1/0";
    QTest::newRow("last second, 30 min") << QByteArray("23:59:59,86399,1800,5") << "86399/1800/5";
    // The first field is accepted in a different form; the sample comes from the three numbers
    // that follow it.
    QTest::newRow("time in another locale's form")
        << QByteArray("10:15:00 AM,36900,60,23") << "36900/60/23";
    QTest::newRow("header") << QByteArray(kHeader.trimmed()) << "";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("no time text") << QByteArray(",36900,60,23") << "";
    QTest::newRow("three fields") << QByteArray("10:15:00,36900,60") << "";
    QTest::newRow("five fields") << QByteArray("10:15:00,36900,60,23,1") << "";
    // The cut row and the next one make five fields, and the second of them is not a number, so
    // the line gives no sample.
    QTest::newRow("two rows run together (cut line)")
        << QByteArray("10:15:00,369010:15:01,36901,1,0") << "";
    QTest::newRow("cut in the last number ends with a comma")
        << QByteArray("10:15:00,36900,60,") << "";
    // These rows and the accepted ones above mark the ranges: seconds 0 to 86399, interval 1 to
    // 65535, ms 0 to 1000 (1000 being the failure value).
    QTest::newRow("seconds past the day") << QByteArray("10:15:00,86400,60,23") << "";
    QTest::newRow("interval 0") << QByteArray("10:15:00,36900,0,23") << "";
    QTest::newRow("interval too long") << QByteArray("10:15:00,36900,65536,23") << "";
    QTest::newRow("ms above the top") << QByteArray("10:15:00,36900,60,1001") << "";
    QTest::newRow("negative ms") << QByteArray("10:15:00,36900,60,-1") << "";
    QTest::newRow("blank in a number") << QByteArray("10:15:00, 36900,60,23") << "";
    // With semicolons the line splits only at the last comma, into two fields, so it is refused.
    QTest::newRow("decimal comma edit") << QByteArray("10:15:00;36900;60;23,5") << "";
    QTest::newRow("quoted by a spreadsheet")
        << QByteArray("\"10:15:00\",\"36900\",\"60\",\"23\"") << "";
    // A number too large for any field must be refused, not cut down to some smaller value.
    QTest::newRow("huge number") << QByteArray("10:15:00,36900,60,99999999999999999999") << "";
    // The rest would be a valid row, so this shows that a line this long is refused even when it
    // ends in a row.
    QTest::newRow("row after 5000 bytes of time text") << QByteArray(5000, '1') + ",36900,60,23"
                                                       << "";
    QTest::newRow("binary garbage") << QByteArray("\x01\xff,\x80,\x00,3", 8) << "";
}

void TestDayLogReader::ParseRow() {
    QFETCH(QByteArray, line);
    QFETCH(QString, sample);
    // ParseLogRow gives an optional; it must hold a value exactly when the expected text is
    // non-empty.
    const auto parsed = ParseLogRow(line);
    QCOMPARE(parsed.has_value(), !sample.isEmpty());
    if (parsed) {
        // Samples are compared only through Listed, so the single parsed sample is put into a set
        // first.
        DaySampleSet set;
        set.Add(*parsed);
        QCOMPARE(Listed(set), sample);
    }
}

void TestDayLogReader::File_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("samples");
    QTest::addColumn<int>("skipped");
    QTest::newRow("as written") << kHeader + "10:15:00,36900,60,23\r\n10:16:00,36960,60,1000\r\n"
                                << "36900/60/23 36960/60/1000" << 1;
    QTest::newRow("file order kept, not sorted")
        << kHeader + "10:16:00,36960,60,7\r\n10:15:00,36900,60,23\r\n"
        << "36960/60/7 36900/60/23" << 1;
    QTest::newRow("header again in the middle")
        << kHeader + "10:15:00,36900,1,2\r\n" + kHeader + "10:15:01,36901,1,3\r\n"
        << "36900/1/2 36901/1/3" << 2;
    // A last line without a line end is not taken as a row: the header plus that line make the 2
    // skips.
    QTest::newRow("cut last line") << kHeader + "10:15:00,36900,1,2\r\n10:15:01,36901,1,3"
                                   << "36900/1/2" << 2;
    // "10:15:01,369" and the next row form one line that is refused, so the header and that line
    // are the 2 skips and the appended row is lost.
    QTest::newRow("cut line in the middle, next row appended to it")
        << kHeader + "10:15:00,36900,1,2\r\n10:15:01,369" + "10:15:02,36902,1,4\r\n"
        << "36900/1/2" << 2;
    // Six skips: the header, "hello world", the empty line, "x;y;z", the binary line and
    // "Summe,,,".
    QTest::newRow("garbage and foreign rows")
        << kHeader + "hello world\r\n\r\n10:15:00,36900,1,2\r\nx;y;z\r\n" +
               QByteArray("\x00\x01\x02\r\n", 5) + "Summe,,,\r\n10:15:01,36901,1,3\r\n"
        << "36900/1/2 36901/1/3" << 6;
    // Bare LF line ends work as well, and with no header nothing at all is skipped.
    QTest::newRow("plain LF line ends")
        << QByteArray("10:15:00,36900,1,2\n10:15:01,36901,1,3\n") << "36900/1/2 36901/1/3" << 0;
    QTest::newRow("no header") << QByteArray("10:15:00,36900,1,2\r\n") << "36900/1/2" << 0;
    QTest::newRow("empty file") << QByteArray() << "" << 0;
    // A header cut short is no row, and it is still counted as one skipped line.
    QTest::newRow("only a cut header") << QByteArray("Time,TimeIn") << "" << 1;
}

void TestDayLogReader::File() {
    QFETCH(QByteArray, content);
    QFETCH(QString, samples);
    QFETCH(int, skipped);
    TempFolder folder;
    const QString path = folder.File("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    WriteBytes(path, content);
    const DayLogReading reading = ReadDayLog(path, kDay);
    QVERIFY(reading.opened);
    QCOMPARE(reading.samples.Day(), kDay);
    QCOMPARE(Listed(reading.samples), samples);
    QCOMPARE(reading.skippedLines, qint64(skipped));
    // fileSize counts every byte of the file, skipped lines included, not just the rows.
    QCOMPARE(reading.fileSize, qint64(content.size()));
    QVERIFY(reading.modified.isValid());
    QCOMPARE(ReadBytes(path), content); // reading changes nothing
}

void TestDayLogReader::MissingFile() {
    TempFolder folder;
    const DayLogReading reading = ReadDayLog(folder.File("NONE.CSV"), kDay);
    QVERIFY(!reading.opened);
    QCOMPARE(reading.samples.Size(), 0);
    QVERIFY(!QFile::exists(folder.File("NONE.CSV"))); // not created by looking
}

// Root reads every file: the reading runs as nobody, for whom the file is closed.
void TestDayLogReader::UnreadableFile() {
    TempFolder folder;
    const QString path = folder.File("ROUTER@2001.03.05-PINGPROTOKOLL.CSV");
    WriteBytes(path, kHeader + "10:15:00,36900,60,23\r\n");
    // The folder must let nobody through, so that only the file's own mode 0600 keeps nobody out.
    QCOMPARE(chmod(QFile::encodeName(folder.dir.path()).constData(), 0755), 0);
    QCOMPARE(chmod(QFile::encodeName(path).constData(), 0600), 0);
    QByteArray report;
    // The lambda's text comes back in report and its return value as code; "0 0" means not opened
    // and no samples.
    const int code = RunAsNobody(
        [&](QByteArray& out) {
            const DayLogReading reading = ReadDayLog(path, kDay);
            out = QByteArray::number(reading.opened) + ' ' +
                  QByteArray::number(reading.samples.Size());
            return 0;
        },
        &report);
    QCOMPARE(code, 0);
    QCOMPARE(report, QByteArray("0 0"));
}

// A pipe planted at the name would never end; a folder is not a file: nothing is read.
void TestDayLogReader::NotAnOrdinaryFile() {
    TempFolder folder;
    const QString pipe = folder.File("PIPE.CSV");
    // Opening a FIFO for reading waits for a writer, so the reader must refuse it without ever
    // getting stuck there.
    QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const DayLogReading fromPipe = ReadDayLog(pipe, kDay);
    QVERIFY(!fromPipe.opened);
    QCOMPARE(fromPipe.samples.Size(), 0);
    QVERIFY(QDir(folder.Path()).mkdir("FOLDER.CSV"));
    QVERIFY(!ReadDayLog(folder.File("FOLDER.CSV"), kDay).opened);
}

void TestDayLogReader::ByteLimitStopsAtTheRowsThatWereThere() {
    TempFolder folder;
    const QString path = folder.File("LOG.CSV");
    const QByteArray before = kHeader + "10:15:00,36900,1,2\r\n";
    WriteBytes(path, before + "10:15:01,36901,1,3\r\n");
    // A limit that ends right after the first row's LF keeps that row; one byte less cuts off its
    // line end, so nothing is kept at all.
    QCOMPARE(Listed(ReadDayLog(path, kDay, before.size()).samples), QString("36900/1/2"));
    QCOMPARE(Listed(ReadDayLog(path, kDay, before.size() - 1).samples), QString());
    QCOMPARE(Listed(ReadDayLog(path, kDay, 1 << 20).samples), QString("36900/1/2 36901/1/3"));
}

// 86,400 rows as the program writes them, across many read chunks: every one comes back, in
// order, and the set stays below 1 MB.
void TestDayLogReader::FullDayAtOneSecond() {
    TempFolder folder;
    const QString path = folder.File("DAY.CSV");
    QByteArray content = kHeader;
    // One row per second of the day; every seventh second logs 1000, the others s % 50.
    for (int s = 0; s < kDaySeconds; ++s)
        content += QTime(0, 0).addSecs(s).toString("HH:mm:ss").toLatin1() + ',' +
                   QByteArray::number(s) + ",1," + QByteArray::number(s % 7 == 0 ? 1000 : s % 50) +
                   "\r\n";
    WriteBytes(path, content);
    const DayLogReading reading = ReadDayLog(path, kDay);
    QCOMPARE(reading.samples.Size(), kDaySeconds);
    // Only the header is skipped; none of the 86,400 rows is lost across the read chunks.
    QCOMPARE(reading.skippedLines, qint64(1));
    for (int s = 0; s < kDaySeconds; ++s) {
        const DaySample& sample = reading.samples.Samples()[size_t(s)];
        QCOMPARE(sample.secondsOfDay, quint32(s));
        QCOMPARE(sample.loggedMs, quint16(s % 7 == 0 ? 1000 : s % 50));
    }
    // Under 1,000,000 bytes for 86,400 samples means fewer than about 11.6 bytes per sample.
    QVERIFY2(reading.samples.MemoryBytes() < 1'000'000,
             qPrintable(QString::number(reading.samples.MemoryBytes())));
}

void TestDayLogReader::OverlongGarbageLine() {
    TempFolder folder;
    const QString path = folder.File("LOG.CSV");
    // A line of 200,000 bytes that ends like a row: it is garbage, not a row.
    WriteBytes(path, kHeader + QByteArray(200000, 'x') + "10:15:00,36900,1,2\r\n" +
                         "10:15:01,36901,1,3\r\n");
    const DayLogReading reading = ReadDayLog(path, kDay);
    // The 200,000 x's and the row they end in are one line, so the skips are the header and that
    // line, and only the following row is kept.
    QCOMPARE(Listed(reading.samples), QString("36901/1/3"));
    QCOMPARE(reading.skippedLines, qint64(2));
}

// The file arrives in pieces of any size (the reader's chunks): every cut, inside a row, at
// its CR, between CR and LF, inside an overlong line, gives the same samples and skips.
void TestDayLogReader::PiecesCutAnywhereGiveTheSameSamples() {
    // Seven skips are built in: two headers, "hello", the empty line, the cut row joined to the
    // next, the 5000-byte line and the unfinished last row.
    const QByteArray bytes = kHeader + "10:15:00,36900,1,2\r\nhello\r\n\r\n" + "10:15:01,369" +
                             "10:15:02,36902,1,4\r\n" + QByteArray(5000, 'y') +
                             ",36910,1,5\r\n10:15:03,36903,60,1000\n" + kHeader +
                             "10:15:04,36904,1,999\r\n10:15:05,3690";
    DayLogParser whole(kDay);
    whole.Feed(bytes);
    const DayLogReading expected = whole.Finish();
    QCOMPARE(Listed(expected.samples), QString("36900/1/2 36903/60/1000 36904/1/999"));
    QCOMPARE(expected.skippedLines, qint64(7));
    // Cuts run from 0 to the full size, so an empty first piece and an empty last piece are both
    // tried.
    for (qsizetype cut = 0; cut <= bytes.size(); ++cut) {
        DayLogParser parser(kDay);
        parser.Feed(QByteArrayView(bytes).first(cut));
        parser.Feed(QByteArrayView(bytes).sliced(cut));
        const DayLogReading reading = parser.Finish();
        QVERIFY2(Listed(reading.samples) == Listed(expected.samples) &&
                     reading.skippedLines == expected.skippedLines,
                 qPrintable(QStringLiteral("cut at %1").arg(cut)));
    }
    // Pieces of one byte each.
    DayLogParser bytewise(kDay);
    // Each byte is fed alone, so every line is built up across as many pieces as it has bytes.
    for (const char c : bytes)
        bytewise.Feed(QByteArrayView(&c, 1));
    const DayLogReading reading = bytewise.Finish();
    QCOMPARE(Listed(reading.samples), Listed(expected.samples));
    QCOMPARE(reading.skippedLines, expected.skippedLines);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDayLogReader)

// A file far beyond a day's rows (rows past 8 MiB, then a sparse 10 GB): only its first
// kDayLogReadLimit bytes are read, and the reading says how much it passed over.
void TestDayLogReader::ReadingStopsAtTheLimit() {
    TempFolder folder;
    const QString path = folder.File("HUGE.CSV");
    QByteArray content = kHeader;
    const QByteArray row = "10:15:00,36900,1,7\r\n";
    // Rows go 1 MiB past the limit, so many whole rows lie beyond the part that is read.
    while (content.size() < kDayLogReadLimit + 1024 * 1024)
        content += row;
    WriteBytes(path, content);
    // Only rows that end within the limit are counted, after the header; a row cut by the limit
    // does not count.
    const qsizetype rowsInLimit = (kDayLogReadLimit - kHeader.size()) / row.size();
    DayLogReading reading = ReadDayLog(path, kDay);
    QCOMPARE(reading.samples.Size(), rowsInLimit);
    // passedOverBytes is the file size minus kDayLogReadLimit.
    QCOMPARE(reading.passedOverBytes, content.size() - kDayLogReadLimit);
    // Asked for less than the limit: nothing is passed over for it.
    QCOMPARE(ReadDayLog(path, kDay, 4096).passedOverBytes, qint64(0));

    // Growing the file to 10 GiB adds a sparse tail of zero bytes; the reading still stops at the
    // limit with the same rows.
    constexpr qint64 kSparse = 10LL * 1024 * 1024 * 1024;
    QVERIFY(QFile::resize(path, kSparse));
    reading = ReadDayLog(path, kDay);
    QCOMPARE(reading.samples.Size(), rowsInLimit);
    QCOMPARE(reading.fileSize, kSparse);
    QCOMPARE(reading.passedOverBytes, kSparse - kDayLogReadLimit);
}

void TestDayLogReader::AbandonedReadingStops() {
    TempFolder folder;
    const QString path = folder.File("LOG.CSV");
    WriteBytes(path, kHeader + "10:15:00,36900,1,2\r\n");
    // The flag is set before the reading starts, so not even the one row in the file is returned.
    const std::atomic<bool> abandoned{true};
    QCOMPARE(ReadDayLog(path, kDay, -1, &abandoned).samples.Size(), qsizetype(0));
    // A flag that stays false lets the reading finish as normal.
    const std::atomic<bool> going{false};
    QCOMPARE(ReadDayLog(path, kDay, -1, &going).samples.Size(), qsizetype(1));
}

#include "test_day_log_reader.moc"
