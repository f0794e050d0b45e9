// Signals arrive as notifications in the event loop, each kind once however many came before the
// loop got to them (a storm, or those sent while the last one was acted on), the one that ends
// the program first; the process lives on to act on them; after the watcher is gone the default
// action is back.
#include "system/SignalWatcher.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

class TestSignalWatcher : public QObject {
    Q_OBJECT
private slots:
    void SignalBecomesNotification_data();
    void SignalBecomesNotification();
    void StormIsFoldedAndTheEndComesFirst();
    void SignalsDuringTheReactionBecomeOne();
    void DefaultActionBackAfterTheWatcher();
    void HangUpIgnoredUnderNohupStaysIgnored();
};

void TestSignalWatcher::SignalBecomesNotification_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestSignalWatcher::SignalBecomesNotification() {
    QFETCH(int, number);
    SignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
    QVERIFY(watcher.IsWatching());
    QSignalSpy received(&watcher, &SignalWatcher::Received);
    // Delivered to this thread while it is not in the event loop: the handler only notes it.
    QCOMPARE(::kill(::getpid(), number), 0);
    QCOMPARE(::kill(::getpid(), number), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, 10000);
    QCOMPARE(received.at(0).at(0).toInt(), number);
    QTest::qWait(100);
    QCOMPARE(received.count(), 1);
}

// Thousands of SIGHUPs with one SIGTERM among them, all sent before the loop runs: one SIGTERM,
// then one SIGHUP. (A pipe byte per signal once filled the pipe and queued the end behind them.)
void TestSignalWatcher::StormIsFoldedAndTheEndComesFirst() {
    SignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
    QVERIFY(watcher.IsWatching());
    QSignalSpy received(&watcher, &SignalWatcher::Received);
    for (int i = 0; i < 5000; ++i)
        QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QCOMPARE(::kill(::getpid(), SIGTERM), 0);
    for (int i = 0; i < 5000; ++i)
        QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 2, 10000);
    QCOMPARE(received.at(0).at(0).toInt(), int(SIGTERM));
    QCOMPARE(received.at(1).at(0).toInt(), int(SIGHUP));
    QTest::qWait(100);
    QCOMPARE(received.count(), 2);
}

// A reaction that takes a while (a reload) while more SIGHUPs come: they make one more
// notification, not one each.
void TestSignalWatcher::SignalsDuringTheReactionBecomeOne() {
    SignalWatcher watcher({SIGTERM, SIGHUP});
    int reactions = 0;
    connect(&watcher, &SignalWatcher::Received, this, [&reactions](int) {
        if (++reactions == 1) {
            for (int i = 0; i < 300; ++i)
                ::kill(::getpid(), SIGHUP);
        }
    });
    QCOMPARE(::kill(::getpid(), SIGHUP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(reactions, 2, 10000);
    QTest::qWait(100);
    QCOMPARE(reactions, 2);
}

void TestSignalWatcher::DefaultActionBackAfterTheWatcher() {
    { SignalWatcher watcher({SIGHUP}); }
    const pid_t child = fork();
    if (child == 0) {
        ::raise(SIGHUP);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGHUP);
}

// Started under nohup (SIGHUP ignored), the program outlives the terminal as asked.
void TestSignalWatcher::HangUpIgnoredUnderNohupStaysIgnored() {
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGHUP, SIG_IGN);
        SignalWatcher watcher({SIGTERM, SIGHUP}, {SIGHUP});
        struct sigaction now {};
        sigaction(SIGHUP, nullptr, &now);
        if (now.sa_handler != SIG_IGN)
            _exit(2);
        sigaction(SIGTERM, nullptr, &now);
        if (now.sa_handler == SIG_IGN || now.sa_handler == SIG_DFL)
            _exit(3);
        ::raise(SIGHUP);
        _exit(0);
    }
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_GUILESS_MAIN(TestSignalWatcher)
#include "test_signal_watcher.moc"
