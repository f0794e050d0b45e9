// SIGTERM, SIGINT and SIGHUP end the window program as the button "Beenden" does: tick stopped,
// tray icon removed, the program finished; neither a hidden window nor an open info dialog
// keeps it alive. The signal is a real one, sent to this process.
#include "TempFolder.h"
#include "system/SignalWatcher.h"
#include "ui/Application.h"
#include "ui/EndOnSignal.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Runs each data row as its own program life: a fresh Application, a SignalWatcher for the three
// signals and a real signal sent with kill. It waits for Finished and then checks that the tick,
// the tray icon, the hook and the info dialog are all gone.
class TestEndOnSignal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void SignalEndsLikeBeenden_data();
    void SignalEndsLikeBeenden();

private:
    // Its folder path becomes XDG_CONFIG_HOME in initTestCase, so settings read or written under
    // the config home go into this temporary folder for the whole test case.
    TempFolder config_;
};

void TestEndOnSignal::initTestCase() {
    qputenv("XDG_CONFIG_HOME", config_.dir.path().toUtf8());
}

void TestEndOnSignal::SignalEndsLikeBeenden_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("before");
    QTest::newRow("SIGTERM, window shown") << int(SIGTERM) << "shown";
    QTest::newRow("SIGINT, window hidden") << int(SIGINT) << "hidden";
    QTest::newRow("SIGHUP, info dialog open") << int(SIGHUP) << "info";
    // The program is quit first with the info dialog open, and Finished must not have come yet, so
    // here the signal has to finish a program that Beenden alone left running.
    QTest::newRow("SIGTERM, window unloaded, info dialog open") << int(SIGTERM) << "unloaded";
}

void TestEndOnSignal::SignalEndsLikeBeenden() {
    QFETCH(int, number);
    QFETCH(QString, before);
    TempFolder folder;
    Application program({folder.Path(), nullptr});
    SignalWatcher watcher({SIGTERM, SIGINT, SIGHUP});
    // Without a watcher the signal would take its default action and kill the test process, so a
    // failed watch stops the row here.
    QVERIFY(watcher.IsWatching());
    // The watcher is declared after the program, so it is destroyed first and the lambda never
    // runs on a destroyed program.
    connect(&watcher, &SignalWatcher::Received, &program, [&program] { EndOnSignal(program); });
    QSignalSpy finished(&program, &Application::Finished);
    program.Form_Load();
    QVERIFY(program.Tray().Icon());
    if (before == "hidden")
        program.MainWindow().BtnClick(kBtnHide);
    if (before == "info" || before == "unloaded")
        program.MainWindow().BtnClick(kBtnInfo);
    if (before == "unloaded") {
        program.MainWindow().BtnClick(kBtnQuit);
        QVERIFY(program.InfoDialog().IsOpen());
        QCOMPARE(finished.count(), 0);
    }

    // kill delivers asynchronously; the watcher raises Received later through the event loop,
    // which QTRY spins while polling for up to ten seconds.
    QCOMPARE(::kill(::getpid(), number), 0);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QVERIFY(program.MainWindow().IsUnloaded());
    QVERIFY(!program.MainWindow().Tick().isActive());
    QVERIFY(!program.Tray().Icon());
    QVERIFY(!program.Tray().IsHooked());
    QVERIFY(!program.InfoDialog().IsOpen());
    QVERIFY(program.HasEnded());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestEndOnSignal)
#include "test_end_on_signal.moc"
