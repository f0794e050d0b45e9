// The status lines of the program without a window against real pipes: a reader that never
// reads does not hold up the writer (lines are dropped and counted, and the count is said once
// the reader reads again), and a reader that is gone does not end the process (no SIGPIPE).
#include "FakeClock.h"
#include "headless/JournalStatusLine.h"

#include <QtTest>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr int kDeadlineMs = 10'000;

// A pipe whose write end is a FILE* (as standard output is) and whose buffer is already full.
struct FullPipe {
    int read = -1;
    std::FILE* write = nullptr;
    FullPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0)
            return;
        read = ends[0];
        fcntl(ends[1], F_SETPIPE_SZ, 4096);
        fcntl(ends[1], F_SETFL, O_NONBLOCK);
        const QByteArray filler(4096, '\0');
        while (::write(ends[1], filler.constData(), size_t(filler.size())) > 0) {
        }
        fcntl(ends[1], F_SETFL, 0); // blocking again, as a standard output is
        write = fdopen(ends[1], "w");
    }
    ~FullPipe() {
        if (read >= 0)
            close(read);
        if (write)
            std::fclose(write);
    }
    // Everything that is in the pipe now, the filler (NUL bytes) left out.
    QByteArray Drain() {
        QByteArray all;
        fcntl(read, F_SETFL, O_NONBLOCK);
        char buffer[4096];
        for (ssize_t n; (n = ::read(read, buffer, sizeof buffer)) > 0;)
            all.append(buffer, n);
        fcntl(read, F_SETFL, 0);
        all.removeIf([](char c) { return c == '\0'; });
        return all;
    }
};

} // namespace

class TestJournalStatusLine : public QObject {
    Q_OBJECT
private slots:
    void droppedText() {
        QCOMPARE(JournalStatusLine::DroppedText(1), QString("(1 Statuszeile ausgelassen)"));
        QCOMPARE(JournalStatusLine::DroppedText(12), QString("(12 Statuszeilen ausgelassen)"));
    }

    // 2000 lines into a pipe nobody reads: the calls all return; what went out and what was
    // counted as left out add up to every line once the reader reads again.
    void aReaderThatDoesNotReadHoldsNothingUp() {
        FullPipe pipe;
        QVERIFY(pipe.write);
        FakeClock clock;
        auto line = std::make_unique<JournalStatusLine>(clock, pipe.write, 1024);
        constexpr int kLines = 2000;
        std::atomic<bool> done{false};
        std::thread writer([&] {
            for (int i = 0; i < kLines; ++i)
                line->SetText(QStringLiteral("Zeile %1").arg(i));
            done = true;
        });
        const bool returned = QTest::qWaitFor([&] { return done.load(); }, kDeadlineMs);
        if (!returned) {
            close(pipe.read); // frees a writer stuck in write, so the test can end
            pipe.read = -1;
        }
        writer.join();
        QVERIFY2(returned, "SetText waited for the reader");

        // The reader reads again until nothing more comes: the queue has emptied.
        QByteArray out;
        int quiet = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QByteArray got = pipe.Drain();
                out += got;
                quiet = got.isEmpty() ? quiet + 1 : 0;
                return !out.isEmpty() && quiet >= 5;
            },
            kDeadlineMs));
        line->SetText(QStringLiteral("danach"));
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += pipe.Drain();
                return out.endsWith(" danach\n");
            },
            kDeadlineMs));
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size() >= 3, true);
        const QByteArray note = lines[lines.size() - 2];
        QVERIFY2(note.startsWith("2001-03-05 10:15:00 (") &&
                     note.endsWith(" Statuszeilen ausgelassen)"),
                 note.constData());
        const qint64 dropped = note.mid(21, note.indexOf(' ', 21) - 21).toLongLong();
        const qint64 written = lines.size() - 2;
        QCOMPARE(written + dropped, qint64(kLines));
        QVERIFY(lines.first().startsWith("2001-03-05 10:15:00 Zeile 0"));
    }

    // The reader has gone (as `| head -1` does): writing goes on without a signal ending the
    // process, and the program's end does not wait.
    void aReaderThatIsGoneDoesNotEndTheProcess() {
        int ends[2];
        QCOMPARE(pipe2(ends, O_CLOEXEC), 0);
        std::FILE* out = fdopen(ends[1], "w");
        FakeClock clock;
        {
            JournalStatusLine line(clock, out);
            line.SetText(QStringLiteral("erste"));
            char buffer[64];
            QVERIFY(read(ends[0], buffer, sizeof buffer) > 0);
            close(ends[0]);
            for (int i = 0; i < 100; ++i) {
                line.SetText(QStringLiteral("weitere %1").arg(i));
                QTest::qWait(1);
            }
        }
        std::fclose(out);
        QVERIFY(true); // still here: no SIGPIPE ended the test process
    }
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestJournalStatusLine)
#include "test_journal_status_line.moc"
