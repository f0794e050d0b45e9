// The tray's part in the host alerts, through the program's composition root against a real
// settings file: the tool tip after every measurement and its cut, the red icon while the host
// is down, the alerts reaching the notifier, and the tray menu: "Messung ein" and the on/off
// box always agree, "Benachrichtigungen" writes NotifyAfter only when the user changes it,
// "Fenster anzeigen", "Verlauf…", "Strecke…" and "Beenden".
#include "TempFolder.h"
#include "alerts/NotifyAfterSetting.h"
#include "ui/Application.h"
#include "ui/HistoryWindow.h"
#include "ui/PathWindow.h"
#include "ui/SurfaceView.h"
#include "ui/UiResources.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

namespace {

// A probe that answers what the test sets: a reply of some ms, or a failure status.
struct ScriptedProbe : EchoProbe {
    qint32 status = 0;
    quint32 ms = 12;
    bool resolves = true;
    bool StartWinsock() override { return true; }
    void StopWinsock() override {}
    QString ResolveHost(const QString&) override {
        return resolves ? QStringLiteral("127.0.0.1") : QString();
    }
    qint32 SendEcho(const QString&, const QString&, EchoReply& reply) override {
        reply.Status = quint32(status);
        reply.RoundTripTime = status == 0 ? ms : 0;
        return status;
    }
};

QByteArray ReadIni(const TempFolder& folder) {
    QFile file(folder.File(QStringLiteral("Echolotse.ini")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteIni(const TempFolder& folder, const QByteArray& text) {
    QFile file(folder.File(QStringLiteral("Echolotse.ini")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

struct Program {
    TempFolder folder;
    std::shared_ptr<ScriptedProbe> shared = std::make_shared<ScriptedProbe>();
    ScriptedProbe& probe = *shared;
    std::unique_ptr<Application> app;

    explicit Program(const QByteArray& ini) {
        WriteIni(folder, ini);
        app = std::make_unique<Application>(ApplicationSetup{folder.Path(), shared});
        app->Form_Load();
    }
    // One tick with measuring on and a 1 s interval is one measurement; its outcome comes back
    // from the measurement's worker thread.
    void Measure() {
        emit app->MainWindow().TickFired();
        QTRY_VERIFY_WITH_TIMEOUT(!app->Cycle().IsRunning(), 10'000);
    }
    QString Tip() { return app->Tray().LastRecord().szTip; }
    QAction* Item(int index) {
        TrayMenu& menu = app->Alerts().Menu();
        QAction* items[] = {menu.ShowWindowItem(), menu.MeasuringItem(), menu.NotificationsItem(),
                            menu.QuitItem(), menu.AutostartItem()};
        return items[index];
    }
};

const QByteArray kMeasuring("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\nPingOnStartup=1\r\n");

} // namespace

class TestTrayAlerts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("XDG_CONFIG_HOME", config_.dir.path().toUtf8()); }

    void toolTipFollowsTheOutcome_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("resolves");
        QTest::addColumn<QString>("tip");
        QTest::newRow("reply") << 0 << true
                               << QStringLiteral("Echolotse \u2013 [127.0.0.1] = 12 ms");
        QTest::newRow("time-out") << 11010 << true
                                  << QStringLiteral(
                                         "Echolotse \u2013 11010   [ ip req timed out ]");
        QTest::newRow("lookup failed")
            << 0 << false << QStringLiteral("Echolotse \u2013 DNS-Fehler: Name OK?");
    }
    void toolTipFollowsTheOutcome() {
        QFETCH(int, status);
        QFETCH(bool, resolves);
        QFETCH(QString, tip);
        Program program(kMeasuring);
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse"));
        program.probe.status = status;
        program.probe.resolves = resolves;
        program.Measure();
        QCOMPARE(program.Tip(), tip);
        QCOMPARE(program.app->Tray().Icon()->toolTip(), tip);
    }

    // A long status text: the tool tip keeps the first 63 characters.
    void toolTipIsCut() {
        Program program(kMeasuring);
        MeasurementOutcome outcome;
        outcome.host = QStringLiteral("127.0.0.1");
        outcome.status = 11010;
        outcome.statusText = QString(80, QLatin1Char('x'));
        program.app->Alerts().Measured(outcome);
        QCOMPARE(program.Tip().size(), 63);
        QCOMPARE(program.Tip(),
                 (QStringLiteral("Echolotse \u2013 ") + outcome.statusText).left(63));
    }

    // Three failures (the default) make the icon red and raise one alert, which goes to the
    // balloon where there is no bus; once the return is sure (the replies after it do not make
    // the failures likely by chance) the normal icon is back and one alert is raised.
    void downAndBackOnTheTray() {
        Program program(kMeasuring);
        DesktopNotifier& desktop = program.app->Alerts().Desktop();
        QTRY_VERIFY(desktop.BusState() == DesktopNotifier::Bus::Absent);
        QSignalSpy delivered(&desktop, &DesktopNotifier::Delivered);
        const qint64 upKey = program.app->Tray().LastRecord().hIcon.cacheKey();
        program.Measure();
        program.probe.status = 11010;
        program.Measure();
        program.Measure();
        QVERIFY(!program.app->Alerts().ShowsDown());
        QCOMPARE(delivered.size(), 0);
        program.Measure();
        QVERIFY(program.app->Alerts().ShowsDown());
        QVERIFY(program.app->Tray().LastRecord().hIcon.cacheKey() != upKey);
        // The tip names the host and the time of the first failure of the streak.
        static const QRegularExpression downTip(
            QStringLiteral("^Echolotse \u2013 127\\.0\\.0\\.1 antwortet nicht seit "
                           "\\d\\d:\\d\\d:\\d\\d$"));
        const QString tipWhileDown = program.Tip();
        QVERIFY2(downTip.match(tipWhileDown).hasMatch(), qPrintable(tipWhileDown));
        QCOMPARE(program.app->Tray().Icon()->toolTip(), tipWhileDown);
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.at(0).at(0).toBool(), false); // the balloon
        program.Measure();
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(program.Tip(), tipWhileDown); // still since the first failure
        program.probe.status = 0;
        program.Measure();
        QVERIFY(program.app->Alerts().ShowsDown()); // not yet sure
        for (int i = 1; i < LineQualityOptions().minSamples; ++i) {
            QCOMPARE(delivered.size(), 1);
            program.Measure();
        }
        QVERIFY(!program.app->Alerts().ShowsDown());
        QCOMPARE(delivered.size(), 2);
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse \u2013 [127.0.0.1] = 12 ms"));
    }

    // A lossy line: the amber icon, the state in the tool tip, one "schlecht" alert; switching
    // measuring off forgets it.
    void badLineOnTheTray() {
        Program program(kMeasuring + "LossMinSamples=10\r\n");
        DesktopNotifier& desktop = program.app->Alerts().Desktop();
        QTRY_VERIFY(desktop.BusState() == DesktopNotifier::Bus::Absent);
        QSignalSpy delivered(&desktop, &DesktopNotifier::Delivered);
        for (int i = 0; i < 10; ++i)
            program.Measure();
        const qint64 upKey = program.app->Tray().LastRecord().hIcon.cacheKey();
        for (int i = 0; i < 10; ++i) {
            program.probe.status = i % 2 ? 0 : 11010;
            program.Measure();
        }
        QCOMPARE(program.app->Alerts().ShownState(), LineState::Bad);
        QVERIFY(!program.app->Alerts().ShowsDown());
        QVERIFY(program.app->Tray().LastRecord().hIcon.cacheKey() != upKey);
        QCOMPARE(
            program.Tip(),
            QStringLiteral("Echolotse \u2013 schlecht, 25 % Verlust \u2013 [127.0.0.1] = 12 ms"));
        QCOMPARE(delivered.size(), 1);
        program.app->MainWindow().DoPinkChk()->click();
        QCOMPARE(program.app->Alerts().ShownState(), LineState::Good);
        QVERIFY(program.app->Alerts().ShowsMeasuringOff());
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse \u2013 Messung aus"));
    }

    // Measuring switched off while down: the tray forgets the down state and the outcome and
    // shows the third picture, so a paused program is not taken for a healthy one.
    void switchingOffClearsTheTray() {
        Program program(kMeasuring);
        const qint64 upKey = program.app->Tray().LastRecord().hIcon.cacheKey();
        program.probe.status = 11010;
        for (int i = 0; i < 3; ++i)
            program.Measure();
        QVERIFY(program.app->Alerts().ShowsDown());
        const qint64 downKey = program.app->Tray().LastRecord().hIcon.cacheKey();
        program.app->MainWindow().DoPinkChk()->click();
        QVERIFY(!program.app->State().MeasuringOn);
        QVERIFY(!program.app->Alerts().ShowsDown());
        QVERIFY(program.app->Alerts().ShowsMeasuringOff());
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse \u2013 Messung aus"));
        const qint64 offKey = program.app->Tray().LastRecord().hIcon.cacheKey();
        QVERIFY(offKey != upKey && offKey != downKey);
        program.app->MainWindow().DoPinkChk()->click();
        QVERIFY(!program.app->Alerts().ShowsMeasuringOff());
        QCOMPARE(program.app->Tray().LastRecord().hIcon.cacheKey(), upKey);
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse"));
    }

    // The three pictures are one motif at the tray's size: they differ, but not wholly.
    void threeIconsOfOneMotif() {
        EnsureUiResources();
        const QImage up = QIcon(QStringLiteral(":/icons/echolotse.svg")).pixmap(22).toImage();
        const QImage down =
            QIcon(QStringLiteral(":/icons/echolotse-down.svg")).pixmap(22).toImage();
        const QImage off = QIcon(QStringLiteral(":/icons/echolotse-off.svg")).pixmap(22).toImage();
        QVERIFY(!up.isNull() && !down.isNull() && !off.isNull());
        QVERIFY(off != up && off != down);
        QCOMPARE(off.size(), up.size());
    }

    // A program started without PingOnStartup shows the measuring-off picture from the start.
    void startedWithoutMeasuringShowsOff() {
        Program program(QByteArray("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n"));
        QVERIFY(program.app->Alerts().ShowsMeasuringOff());
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse \u2013 Messung aus"));
    }

    // "Mit der Anmeldung starten" mirrors the out-of-sight box and drives it: the box's own
    // click notification writes and removes the autostart entry.
    void autostartItemDrivesTheBox() {
        Program program(QByteArray("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n"));
        const QString entry = config_.File(QStringLiteral("autostart/Echolotse.desktop"));
        QFile::remove(entry);
        QCheckBox* box = program.app->MainWindow().AutoStartChk();
        QSignalSpy clicks(&program.app->MainWindow(), &Form1::AutoStartChkClick);
        QAction* item = program.Item(4);
        QCOMPARE(item->text(), QStringLiteral("Mit der Anmeldung starten"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked() && !box->isChecked());
        item->trigger();
        QVERIFY(box->isChecked());
        QCOMPARE(clicks.size(), 1);
        QVERIFY(QFile::exists(entry));
        item->trigger();
        QVERIFY(!box->isChecked());
        QVERIFY(!QFile::exists(entry));
        box->setChecked(true); // whatever sets the box, the item follows
        QVERIFY(item->isChecked());
        QVERIFY(QFile::exists(entry));
        item->trigger();
        QVERIFY(!QFile::exists(entry));
    }

    // An outcome that arrives after measuring was switched off (a measurement still under
    // way) changes neither the tray nor the alerts.
    void lateOutcomeAfterSwitchingOff() {
        Program program(kMeasuring);
        program.app->Alerts().Alerts().SetNotifyAfter(1);
        program.app->MainWindow().DoPinkChk()->click();
        QVERIFY(!program.app->State().MeasuringOn);
        MeasurementOutcome outcome;
        outcome.host = QStringLiteral("127.0.0.1");
        outcome.status = 11010;
        outcome.statusText = QStringLiteral("11010   [ ip req timed out ]");
        program.app->Alerts().Measured(outcome);
        QCOMPARE(program.Tip(), QStringLiteral("Echolotse \u2013 Messung aus"));
        QVERIFY(!program.app->Alerts().ShowsDown());
        QVERIFY(!program.app->Alerts().Alerts().IsDown());
    }

    // The menu's check item and the on/off box, whichever of them the user uses.
    void measuringItemAndBoxAgree() {
        Program program(QByteArray("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n"));
        QCheckBox* box = program.app->MainWindow().DoPinkChk();
        QAction* item = program.Item(1);
        QCOMPARE(item->text(), QStringLiteral("Messung ein"));
        QVERIFY(item->isCheckable());
        QVERIFY(!item->isChecked() && !box->isChecked() && !program.app->State().MeasuringOn);
        item->trigger();
        QVERIFY(item->isChecked() && box->isChecked() && program.app->State().MeasuringOn);
        box->click();
        QVERIFY(!item->isChecked() && !box->isChecked() && !program.app->State().MeasuringOn);
        box->click();
        QVERIFY(item->isChecked() && program.app->State().MeasuringOn);
        item->trigger();
        QVERIFY(!item->isChecked() && !box->isChecked() && !program.app->State().MeasuringOn);
    }

    void measuringItemCheckedByPingOnStartup() {
        Program program(kMeasuring);
        QVERIFY(program.Item(1)->isChecked());
    }

    void notificationsItem_data() {
        QTest::addColumn<QByteArray>("stored"); // the NotifyAfter line, empty: none
        QTest::addColumn<bool>("checked");
        QTest::addColumn<QByteArray>("afterFirst");  // the line after the first trigger
        QTest::addColumn<QByteArray>("afterSecond"); // and after the second
        QTest::newRow("no key") << QByteArray() << true << QByteArray("NotifyAfter=0")
                                << QByteArray("NotifyAfter=3");
        QTest::newRow("5") << QByteArray("NotifyAfter=5") << true << QByteArray("NotifyAfter=0")
                           << QByteArray("NotifyAfter=5");
        QTest::newRow("0") << QByteArray("NotifyAfter=0") << false << QByteArray("NotifyAfter=3")
                           << QByteArray("NotifyAfter=0");
        QTest::newRow("no number") << QByteArray("NotifyAfter=nie") << false
                                   << QByteArray("NotifyAfter=3") << QByteArray("NotifyAfter=0");
    }
    void notificationsItem() {
        QFETCH(QByteArray, stored);
        QFETCH(bool, checked);
        QFETCH(QByteArray, afterFirst);
        QFETCH(QByteArray, afterSecond);
        QByteArray ini("[Options]\r\nServer=127.0.0.1\r\nInterval=0\r\n");
        if (!stored.isEmpty())
            ini += stored + "\r\n";
        Program program(ini);
        QAction* item = program.Item(2);
        QCOMPARE(item->text(), QStringLiteral("Benachrichtigungen"));
        QCOMPARE(item->isChecked(), checked);
        QCOMPARE(ReadIni(program.folder), ini); // the start writes nothing new
        item->trigger();
        QCOMPARE(item->isChecked(), !checked);
        QVERIFY2(ReadIni(program.folder).contains("\r\n" + afterFirst + "\r\n"),
                 ReadIni(program.folder).constData());
        QCOMPARE(program.app->Alerts().Alerts().NotifyAfter(),
                 afterFirst.mid(afterFirst.indexOf('=') + 1).toInt());
        item->trigger();
        QCOMPARE(item->isChecked(), checked);
        QVERIFY2(ReadIni(program.folder).contains("\r\n" + afterSecond + "\r\n"),
                 ReadIni(program.folder).constData());
        QCOMPARE(ReadIni(program.folder).count("NotifyAfter"), 1);
    }

    void showWindowItem() {
        Program program(kMeasuring);
        Form1& form = program.app->MainWindow();
        form.BtnClick(kBtnHide);
        QVERIFY(!form.isVisible());
        QCOMPARE(program.Item(0)->text(), QStringLiteral("Fenster anzeigen"));
        program.Item(0)->trigger();
        QVERIFY(form.isVisible());
    }

    void quitItemUnloadsLikeTheButton() {
        Program program(kMeasuring);
        QSignalSpy finished(program.app.get(), &Application::Finished);
        program.app->MainWindow().BtnClick(kBtnHide);
        QCOMPARE(program.Item(3)->text(), QStringLiteral("Beenden"));
        program.Item(3)->trigger();
        QVERIFY(program.app->MainWindow().IsUnloaded());
        QCOMPARE(finished.size(), 1);
        QVERIFY(!program.app->Tray().Icon());
    }

    // "Verlauf…" below "Fenster anzeigen" opens the history window of the current host; a
    // second time raises the same window; a double click on the day chart opens it too.
    void historyItemOpensTheHistoryWindow() {
        Program program(kMeasuring);
        QMenu* menu = program.app->Alerts().Menu().Menu();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts,
                 QStringList({"Fenster anzeigen", "Verlauf…", "Strecke…", "Messung ein",
                              "Benachrichtigungen", "Mit der Anmeldung starten", "", "Beenden"}));
        QAction* item = program.app->Alerts().Menu().HistoryItem();
        QCOMPARE(item->text(), QStringLiteral("Verlauf…"));
        QVERIFY(!program.app->History().Window());
        item->trigger();
        QPointer<HistoryWindow> window = program.app->History().Window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("Verlauf – 127.0.0.1"));
        item->trigger();
        QCOMPARE(program.app->History().Window(), window.data());

        window->close(); // closed is gone; the store stays
        QTRY_VERIFY(!window);
        QTest::mouseDClick(program.app->MainWindow().CVP(), Qt::LeftButton);
        QVERIFY(program.app->History().Window());
        QVERIFY(program.app->History().Window()->isVisible());
    }

    // "Strecke…" right after "Verlauf…" opens the path window of the current host, as Ctrl+T
    // and the day chart's context menu in the main window do; a second time raises the same window.
    // Closed, it is gone.
    void pathItemOpensThePathWindow_data() {
        QTest::addColumn<QString>("way");
        QTest::newRow("tray menu") << "tray";
        QTest::newRow("Ctrl+T in the main window") << "key";
        QTest::newRow("the day chart's context menu") << "chart";
    }
    void pathItemOpensThePathWindow() {
        QFETCH(QString, way);
        Program program(kMeasuring);
        QAction* item = program.app->Alerts().Menu().PathItem();
        QCOMPARE(item->text(), QStringLiteral("Strecke…"));
        QVERIFY(!program.app->PathWindows().Window());
        const auto open = [&] {
            if (way == "tray") {
                item->trigger();
            } else if (way == "key") {
                program.app->MainWindow().activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&program.app->MainWindow()));
                QTest::keyClick(&program.app->MainWindow(), Qt::Key_T, Qt::ControlModifier);
            } else {
                // The chart's context menu holds "Verlauf…" and "Strecke…", nothing else.
                QWidget* chart = program.app->MainWindow().CVP();
                QCOMPARE(chart->contextMenuPolicy(), Qt::ActionsContextMenu);
                QStringList texts;
                for (QAction* action : chart->actions())
                    texts << action->text();
                QCOMPARE(texts, QStringList({"Verlauf…", "Strecke…"}));
                chart->actions().at(1)->trigger();
            }
        };
        open();
        QPointer<PathWindow> window = program.app->PathWindows().Window();
        QVERIFY(window);
        QVERIFY(window->isVisible());
        QVERIFY(window->isWindow());
        QCOMPARE(window->windowTitle(), QStringLiteral("Strecke – 127.0.0.1"));
        item->trigger();
        QCOMPARE(program.app->PathWindows().Window(), window.data());
        window->close();
        QTRY_VERIFY(!window);
        QVERIFY(program.app->MainWindow().isVisible());
    }

    // The menu is the icon's context menu; a right click still only reaches TrayWindowProc
    // as messages that do nothing.
    void menuIsTheIconsContextMenu() {
        Program program(kMeasuring);
        QCOMPARE(program.app->Tray().Icon()->contextMenu(), program.app->Alerts().Menu().Menu());
    }

private:
    TempFolder config_;
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestTrayAlerts)
#include "test_tray_alerts.moc"
