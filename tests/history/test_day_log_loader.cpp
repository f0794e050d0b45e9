// Reading a day's log off the window's thread: the owner never waits for a reading. A newer
// request abandons the one still running (its result never arrives), and the loader's end
// returns at once even while a read is held up (a stand-in reader that waits until the test
// lets it go, as a hung file system would); a real read of a huge file is bounded.
#include "TempFolder.h"
#include "history/DayLogLoader.h"

#include <QTest>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

const QDate kDay(2001, 3, 5);

// Reads of the path "stuck" wait until Release (or 20 s); every other path gives one sample.
struct HeldReader {
    std::mutex mutex;
    std::condition_variable released;
    bool free = false;
    std::atomic<bool> stuckReturned{false};

    DayLogLoader::Reader Reader() {
        return [this](const QString& path, QDate day, qint64, const std::atomic<bool>*) {
            DayLogReading reading;
            reading.samples = DaySampleSet(day);
            reading.opened = true;
            if (path == QLatin1String("stuck")) {
                std::unique_lock lock(mutex);
                released.wait_for(lock, std::chrono::seconds(20), [this] { return free; });
                stuckReturned = true;
            } else {
                reading.samples.Add(DaySample::FromMeasurement(36900, 1, 7));
            }
            return reading;
        };
    }
    void Release() {
        const std::lock_guard lock(mutex);
        free = true;
        released.notify_all();
    }
};

} // namespace

class TestDayLogLoader : public QObject {
    Q_OBJECT
private slots:
    void aNewerRequestAbandonsAHeldRead() {
        HeldReader held;
        DayLogLoader loader(nullptr, held.Reader());
        int stuckDone = 0;
        int quickDone = 0;
        bool stuckReturnedBeforeQuick = true;
        loader.Start(QStringLiteral("stuck"), kDay, -1, [&](DayLogReading) { ++stuckDone; });
        QVERIFY(loader.IsReading());
        loader.Start(QStringLiteral("quick"), kDay.addDays(1), -1, [&](DayLogReading reading) {
            ++quickDone;
            stuckReturnedBeforeQuick = held.stuckReturned;
            QCOMPARE(reading.samples.Day(), kDay.addDays(1));
        });
        QTRY_COMPARE_WITH_TIMEOUT(quickDone, 1, 10'000);
        QVERIFY2(!stuckReturnedBeforeQuick, "the newer request waited for the held read");
        QVERIFY(!loader.IsReading());
        held.Release();
        QTRY_COMPARE_WITH_TIMEOUT(DayLogLoader::RunningReads(), 0, 10'000);
        QTest::qWait(50); // a late result would be delivered now
        QCOMPARE(stuckDone, 0);
        QCOMPARE(quickDone, 1);
    }

    void theLoadersEndDoesNotWaitForARead() {
        HeldReader held;
        int done = 0;
        {
            DayLogLoader loader(nullptr, held.Reader());
            loader.Start(QStringLiteral("stuck"), kDay, -1, [&](DayLogReading) { ++done; });
        }
        QVERIFY2(!held.stuckReturned, "the loader's end waited for the held read");
        held.Release();
        QTRY_COMPARE_WITH_TIMEOUT(DayLogLoader::RunningReads(), 0, 10'000);
        QTest::qWait(50);
        QCOMPARE(done, 0);
    }

    // The real reader on a 10 GB sparse file: the result comes, with the rows of its start and
    // the rest said to be passed over.
    void aHugeFileIsReadUpToTheLimit() {
        TempFolder folder;
        const QString path = folder.File("HUGE.CSV");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Time,TimeInSec,IntervalInSec,PingInMilliSec\r\n10:15:00,36900,1,7\r\n");
        constexpr qint64 kSize = 10LL * 1024 * 1024 * 1024;
        QVERIFY(file.resize(kSize));
        file.close();
        DayLogLoader loader;
        DayLogReading result;
        bool done = false;
        loader.Start(path, kDay, -1, [&](DayLogReading reading) {
            result = std::move(reading);
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done, 20'000);
        QCOMPARE(result.samples.Size(), qsizetype(1));
        QCOMPARE(result.fileSize, kSize);
        QCOMPARE(result.passedOverBytes, kSize - kDayLogReadLimit);
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestDayLogLoader)
#include "test_day_log_loader.moc"
