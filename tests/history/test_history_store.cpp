// The store of per-hour figures over real log files in a temp folder: a range read on the
// store's threads and kept, a second request that reads nothing, a file that grows or goes,
// a request replaced mid-way and the store destroyed while it reads.
#include "FileBytes.h"
#include "LogRows.h"
#include "TempFolder.h"
#include "history/DayLogReader.h"
#include "history/HistoryStore.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

const QString kHost = QStringLiteral("router");
constexpr int kWaitMs = 60000;

QString FileOf(const TempFolder& folder, const QString& host, QDate day) {
    return folder.File(QStringLiteral("%1@%2-PINGPROTOKOLL.CSV")
                           .arg(host.toUpper(), day.toString(QStringLiteral("yyyy.MM.dd"))));
}

// "hour:measurements/failures/median" for each hour with measurements.
QString Table(const DayHourFigures& figures) {
    QStringList parts;
    for (int hour = 0; hour < kHoursPerDay; ++hour) {
        const RoundTripFigures& f = figures.hours[size_t(hour)];
        if (f.measurements > 0)
            parts << QStringLiteral("%1:%2/%3/%4")
                         .arg(hour)
                         .arg(f.measurements)
                         .arg(f.failures)
                         .arg(f.medianMs, 0, 'f', 1);
    }
    return parts.join(QLatin1Char(' '));
}

// The figures as read straight from the file, to compare the store's with.
QString TableOfFile(const QString& path, QDate day) {
    return Table(HourFiguresOf(ReadDayLog(path, day).samples));
}

// rows measurements from second 0 on at the given step, every 7th lost; written fast, as the
// tests that need many files write a few MB.
QByteArray ManyRows(int rows, int step, int seed) {
    QByteArray content = kLogHeader;
    content.reserve(rows * 24 + content.size());
    char row[48];
    for (int i = 0; i < rows; ++i) {
        const int n = std::snprintf(row, sizeof row, "12:00:00,%d,%d,%d\r\n", (i * step) % 86400,
                                    step, i % 7 == 0 ? 1000 : (i + seed) % 90);
        content.append(row, n);
    }
    return content;
}

// Everything the store sent, in order: "P done/total" and "L first..last".
struct Recorder {
    QStringList events;
    explicit Recorder(HistoryStore& store) {
        QObject::connect(&store, &HistoryStore::Progress, &store, [this](int done, int total) {
            events << QStringLiteral("P %1/%2").arg(done).arg(total);
        });
        QObject::connect(&store, &HistoryStore::Loaded, &store,
                         [this](const QString& host, QDate first, QDate last) {
                             events << QStringLiteral("L %1 %2..%3")
                                           .arg(host, first.toString(Qt::ISODate),
                                                last.toString(Qt::ISODate));
                         });
    }
    int Loads() const { return int(events.filter(QStringLiteral("L ")).size()); }
    bool WaitLoads(int count) {
        return QTest::qWaitFor([&] { return Loads() >= count; }, kWaitMs);
    }
};

} // namespace

class TestHistoryStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void ReadsTheRangeOnceAndKeepsIt();
    void ChangedFileIsReadAgain_data();
    void ChangedFileIsReadAgain();
    void RemovedAndNewFiles();
    void RangeWithoutFiles();
    void ReplacedRequestSendsNoLoaded();
    void DestroyedWhileReading_data();
    void DestroyedWhileReading();

private:
    std::unique_ptr<TempFolder> folder_;
};

void TestHistoryStore::init() {
    folder_ = std::make_unique<TempFolder>();
    QVERIFY(folder_->dir.isValid());
    const TempFolder& f = *folder_;
    // Gaps within days, no file on 12-02, a day of only failures, a damaged day; other hosts'
    // files on the same days.
    WriteBytes(FileOf(f, kHost, QDate(2026, 12, 1)),
               kLogHeader + LogRows("0/60/10 60/60/20 10800/60/5 10860/60/1000 86399/1/30"));
    WriteBytes(FileOf(f, kHost, QDate(2026, 12, 3)), kLogHeader + LogRows("3600/60/7 3660/60/9"));
    WriteBytes(FileOf(f, kHost, QDate(2026, 12, 4)),
               kLogHeader + LogRows("7200/60/1000 7260/60/1000"));
    WriteBytes(FileOf(f, kHost, QDate(2026, 12, 5)),
               kLogHeader + "garbage\r\n12:00:00,5\r\n" + LogRows("0/60/3") + "\xff\xfe\r\n" +
                   LogRows("39600/60/4") + "12:00:00,39660,60");
    WriteBytes(FileOf(f, QStringLiteral("router2"), QDate(2026, 12, 2)),
               kLogHeader + LogRows("0/60/50"));
    WriteBytes(FileOf(f, QStringLiteral("rout"), QDate(2026, 12, 3)),
               kLogHeader + LogRows("0/60/50"));
}

void TestHistoryStore::ReadsTheRangeOnceAndKeepsIt() {
    HistoryStore store(folder_->Path());
    Recorder recorder(store);
    QVERIFY(!store.IsLoading());
    // Asked for backwards: the same range.
    store.Request(kHost, QDate(2026, 12, 7), QDate(2026, 11, 30));
    QVERIFY(store.IsLoading());
    QCOMPARE(recorder.Loads(), 0); // never from within Request
    QVERIFY(recorder.WaitLoads(1));
    QVERIFY(!store.IsLoading());
    QCOMPARE(recorder.events.last(), QStringLiteral("L router 2026-11-30..2026-12-07"));
    QCOMPARE(recorder.events.at(recorder.events.size() - 2), QStringLiteral("P 4/4"));
    QCOMPARE(store.FilesRead(), 4);

    QCOMPARE(store.DaysWithFiles(kHost), QList<QDate>({QDate(2026, 12, 1), QDate(2026, 12, 3),
                                                       QDate(2026, 12, 4), QDate(2026, 12, 5)}));
    QVERIFY(store.DaysWithFiles(QStringLiteral("nas")).isEmpty());
    QVERIFY(!store.Figures(kHost, QDate(2026, 12, 2)));
    QVERIFY(!store.Figures(kHost, QDate(2026, 12, 6)));
    QVERIFY(!store.Figures(QStringLiteral("router2"), QDate(2026, 12, 2))); // never requested

    // Hand-computed: the day with gaps, the day of failures, the damaged day.
    const DayHourFigures* first = store.Figures(kHost, QDate(2026, 12, 1));
    QVERIFY(first);
    QCOMPARE(first->day, QDate(2026, 12, 1));
    QCOMPARE(Table(*first), QStringLiteral("0:2/0/15.0 3:2/1/5.0 23:1/0/30.0"));
    QCOMPARE(first->wholeDay.measurements, 5);
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 4))), QStringLiteral("2:2/2/0.0"));
    QCOMPARE(store.Figures(kHost, QDate(2026, 12, 4))->wholeDay.lossPercent, 100.0);
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 5))),
             QStringLiteral("0:1/0/3.0 11:1/0/4.0"));
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 3))), QStringLiteral("1:2/0/8.0"));

    const std::vector<DayHourFigures> over =
        store.FiguresOver(kHost, QDate(2026, 12, 2), QDate(2026, 12, 4));
    QCOMPARE(over.size(), size_t(2));
    QCOMPARE(over[0].day, QDate(2026, 12, 3));
    QCOMPARE(over[1].day, QDate(2026, 12, 4));
    const std::optional<HostLogFile> file = store.File(kHost, QDate(2026, 12, 3));
    QVERIFY(file);
    QCOMPARE(file->path, FileOf(*folder_, kHost, QDate(2026, 12, 3)));
    QVERIFY(!store.File(kHost, QDate(2026, 12, 2)));

    // Again, and a part of it: nothing is read, no progress, Loaded still comes (queued).
    recorder.events.clear();
    store.Request(kHost, QDate(2026, 11, 30), QDate(2026, 12, 7));
    QVERIFY(!store.IsLoading());
    QCOMPARE(recorder.Loads(), 0);
    QVERIFY(recorder.WaitLoads(1));
    store.Request(kHost, QDate(2026, 12, 3), QDate(2026, 12, 3));
    QVERIFY(recorder.WaitLoads(2));
    QCOMPARE(recorder.events, QStringList({QStringLiteral("L router 2026-11-30..2026-12-07"),
                                           QStringLiteral("L router 2026-12-03..2026-12-03")}));
    QCOMPARE(store.FilesRead(), 4);
}

void TestHistoryStore::ChangedFileIsReadAgain_data() {
    QTest::addColumn<bool>("sameSize");
    QTest::newRow("the file grew") << false;
    QTest::newRow("same size, newer time") << true;
}

void TestHistoryStore::ChangedFileIsReadAgain() {
    QFETCH(bool, sameSize);
    HistoryStore store(folder_->Path());
    Recorder recorder(store);
    store.Request(kHost, QDate(2026, 12, 1), QDate(2026, 12, 5));
    QVERIFY(recorder.WaitLoads(1));
    QCOMPARE(store.FilesRead(), 4);

    const QString path = FileOf(*folder_, kHost, QDate(2026, 12, 3));
    const DayHourFigures* before = store.Figures(kHost, QDate(2026, 12, 3));
    QVERIFY(before);
    QCOMPARE(Table(*before), QStringLiteral("1:2/0/8.0"));
    QFile file(path);
    if (sameSize) {
        // Other rows of the same length, and a modification time that differs for sure.
        WriteBytes(path, kLogHeader + LogRows("3600/60/7 7200/60/9"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                 QFileDevice::FileModificationTime));
        file.close();
    } else {
        // Today's log while the program runs: rows are added at its end.
        QVERIFY(file.open(QIODevice::Append));
        file.write(LogRows("3720/60/30 3780/60/1000"));
        file.close();
    }
    // A file outside the requested range is not read, changed or not.
    WriteBytes(FileOf(*folder_, kHost, QDate(2026, 12, 1)), kLogHeader + LogRows("0/60/1"));
    store.Request(kHost, QDate(2026, 12, 2), QDate(2026, 12, 5));
    QVERIFY(store.IsLoading());
    QVERIFY(recorder.WaitLoads(2));
    QCOMPARE(store.FilesRead(), 5);
    QCOMPARE(recorder.events.at(recorder.events.size() - 2), QStringLiteral("P 1/1"));
    const QString expected =
        sameSize ? QStringLiteral("1:1/0/7.0 2:1/0/9.0") : QStringLiteral("1:4/1/9.0");
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 3))), expected);
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 1))),
             QStringLiteral("0:2/0/15.0 3:2/1/5.0 23:1/0/30.0")); // still the held figures

    // Asked for again: the changed file is now held as it is.
    store.Request(kHost, QDate(2026, 12, 2), QDate(2026, 12, 5));
    QVERIFY(recorder.WaitLoads(3));
    QCOMPARE(store.FilesRead(), 5);
}

void TestHistoryStore::RemovedAndNewFiles() {
    HistoryStore store(folder_->Path());
    Recorder recorder(store);
    store.Request(kHost, QDate(2026, 12, 1), QDate(2026, 12, 5));
    QVERIFY(recorder.WaitLoads(1));
    QVERIFY(store.Figures(kHost, QDate(2026, 12, 1)));

    QVERIFY(QFile::remove(FileOf(*folder_, kHost, QDate(2026, 12, 1))));
    WriteBytes(FileOf(*folder_, kHost, QDate(2026, 12, 2)), kLogHeader + LogRows("60/60/40"));
    // The gone day drops out at the next listing, even outside the range asked for.
    store.Request(kHost, QDate(2026, 12, 2), QDate(2026, 12, 2));
    QVERIFY(recorder.WaitLoads(2));
    QCOMPARE(store.FilesRead(), 5);
    QVERIFY(!store.Figures(kHost, QDate(2026, 12, 1)));
    QVERIFY(!store.DaysWithFiles(kHost).contains(QDate(2026, 12, 1)));
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 2))), QStringLiteral("0:1/0/40.0"));
    QCOMPARE(store.FiguresOver(kHost, QDate(2026, 12, 1), QDate(2026, 12, 5)).size(), size_t(4));

    // Back again, it is read afresh.
    WriteBytes(FileOf(*folder_, kHost, QDate(2026, 12, 1)), kLogHeader + LogRows("0/60/2"));
    store.Request(kHost, QDate(2026, 12, 1), QDate(2026, 12, 5));
    QVERIFY(recorder.WaitLoads(3));
    QCOMPARE(store.FilesRead(), 6);
    QCOMPARE(Table(*store.Figures(kHost, QDate(2026, 12, 1))), QStringLiteral("0:1/0/2.0"));
}

void TestHistoryStore::RangeWithoutFiles() {
    HistoryStore store(folder_->Path() + QStringLiteral("nowhere/"));
    Recorder recorder(store);
    store.Request(kHost, QDate(2026, 12, 1), QDate(2026, 12, 5));
    QVERIFY(!store.IsLoading());
    QVERIFY(recorder.WaitLoads(1));
    HistoryStore unsafe(folder_->Path());
    Recorder unsafeRecorder(unsafe);
    unsafe.Request(QStringLiteral("../router"), QDate(2026, 12, 1), QDate(2026, 12, 5));
    QVERIFY(unsafeRecorder.WaitLoads(1));
    QCOMPARE(recorder.events, QStringList(QStringLiteral("L router 2026-12-01..2026-12-05")));
    QCOMPARE(store.FilesRead() + unsafe.FilesRead(), 0);
    QVERIFY(unsafe.DaysWithFiles(QStringLiteral("../router")).isEmpty());
}

void TestHistoryStore::ReplacedRequestSendsNoLoaded() {
    // Enough files that the first request is still reading when the second comes.
    const QDate start(2026, 10, 1);
    constexpr int kDays = 30;
    for (int i = 0; i < kDays; ++i)
        WriteBytes(FileOf(*folder_, QStringLiteral("nas"), start.addDays(i)),
                   ManyRows(15000, 4, i));
    HistoryStore store(folder_->Path());
    Recorder recorder(store);
    QList<int> totals;
    connect(&store, &HistoryStore::Progress, this, [&](int done, int total) {
        QVERIFY(done <= total);
        totals << total;
    });
    store.Request(QStringLiteral("nas"), start, start.addDays(kDays - 1));
    // A file the first request may be reading grows before the second: whichever read ends
    // last, the store holds the file as it is now.
    const QString grown = FileOf(*folder_, QStringLiteral("nas"), start.addDays(6));
    QFile file(grown);
    QVERIFY(file.open(QIODevice::Append));
    file.write(LogRows("86000/60/77 86060/60/77 86120/60/77"));
    file.close();
    store.Request(QStringLiteral("nas"), start.addDays(5), start.addDays(7));
    QVERIFY(recorder.WaitLoads(1));
    QCOMPARE(recorder.events.last(), QStringLiteral("L nas 2026-10-06..2026-10-08"));
    QVERIFY(totals.isEmpty() || totals.last() <= 3);
    for (int i = 5; i <= 7; ++i)
        QVERIFY(store.Figures(QStringLiteral("nas"), start.addDays(i)));
    QCOMPARE(Table(*store.Figures(QStringLiteral("nas"), start.addDays(6))),
             TableOfFile(grown, start.addDays(6)));

    // Then the whole range: every day right, and the first request never said Loaded.
    store.Request(QStringLiteral("nas"), start, start.addDays(kDays - 1));
    QVERIFY(recorder.WaitLoads(2));
    QCOMPARE(recorder.events.filter(QStringLiteral("L ")),
             QStringList({QStringLiteral("L nas 2026-10-06..2026-10-08"),
                          QStringLiteral("L nas 2026-10-01..2026-10-30")}));
    for (int i = 0; i < kDays; ++i) {
        const QDate day = start.addDays(i);
        const DayHourFigures* figures = store.Figures(QStringLiteral("nas"), day);
        QVERIFY(figures);
        QCOMPARE(Table(*figures), TableOfFile(FileOf(*folder_, QStringLiteral("nas"), day), day));
    }
    // Files the replaced request had read are kept: nothing was read twice without a change.
    QVERIFY(store.FilesRead() <= kDays + 3);
    QCOMPARE(recorder.Loads(), 2);
}

void TestHistoryStore::DestroyedWhileReading_data() {
    QTest::addColumn<QString>("when");
    QTest::newRow("right after the request") << "request";
    QTest::newRow("after the first progress") << "progress";
    QTest::newRow("with a replaced request running") << "replaced";
    QTest::newRow("with a result queued") << "queued";
}

void TestHistoryStore::DestroyedWhileReading() {
    QFETCH(QString, when);
    const QDate start(2026, 10, 1);
    constexpr int kDays = 16;
    for (int i = 0; i < kDays; ++i)
        WriteBytes(FileOf(*folder_, QStringLiteral("nas"), start.addDays(i)),
                   ManyRows(20000, 2, i));
    int loaded = 0;
    auto store = std::make_unique<HistoryStore>(folder_->Path());
    connect(store.get(), &HistoryStore::Loaded, this, [&] { ++loaded; });
    bool progressed = false;
    connect(store.get(), &HistoryStore::Progress, this, [&] { progressed = true; });
    store->Request(QStringLiteral("nas"), start, start.addDays(kDays - 1));
    if (when == QLatin1String("progress")) {
        QVERIFY(QTest::qWaitFor([&] { return progressed; }, kWaitMs));
    } else if (when == QLatin1String("replaced")) {
        store->Request(QStringLiteral("nas"), start, start.addDays(1));
    } else if (when == QLatin1String("queued")) {
        // Without the event loop running, the reading threads' results pile up in the queue:
        // give them the time of a few files (nothing is awaited; any count does).
        QThread::msleep(200);
    }
    store.reset();
    // Whatever was still queued for the store goes with it.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(loaded, 0);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestHistoryStore)
#include "test_history_store.moc"
