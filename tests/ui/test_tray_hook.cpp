// The tray icon's record and rules, and the window hook as the main window sees it: the
// tray's callbacks handled by TrayWindowProc, every other event reaching the window's own
// handling with its result, nothing passing through after UnhookWindow.
#include "ui/NI_Public.h"

#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWidget>

namespace {
// A window that records the events its own handling receives and answers a chosen result.
class RecordingWindow : public QWidget {
public:
    // Every event type that reaches the window's own handling, in arrival order; the tests count
    // entries in it to tell whether the hook took an event or passed it on.
    QList<QEvent::Type> received;
    // QEvent::None by default, so no event is answered specially and everything goes on to
    // QWidget::event until a test picks a type.
    QEvent::Type answeredType = QEvent::None;
    bool answer = false;

protected:
    // The type is recorded before the answer is chosen, so an event answered with the chosen
    // result is still counted as having reached the window.
    bool event(QEvent* event) override {
        received.append(event->type());
        if (event->type() == answeredType)
            return answer;
        return QWidget::event(event);
    }
};

// Builds tips of an exact length, so the rows can sit just below, at and above the 63-character
// limit.
QString Letters(int count) {
    return QString(count, QLatin1Char('x'));
}
} // namespace

// Each _data slot supplies the rows for the test slot of the same name, which QTest runs once per
// row.
class TestTrayHook : public QObject {
    Q_OBJECT
private slots:
    void TipIsCutToItsFirst63Characters_data();
    void TipIsCutToItsFirst63Characters();
    void RecordIsFilledCompletely();
    void OnlyALeftPressShowsTheWindow_data();
    void OnlyALeftPressShowsTheWindow();
    void ActivationsStandForMouseMessages_data();
    void ActivationsStandForMouseMessages();
    void CallbackIsHandledAndNotPassedOn_data();
    void CallbackIsHandledAndNotPassedOn();
    void OtherEventsReachTheWindowWithTheirResult_data();
    void OtherEventsReachTheWindowWithTheirResult();
    void NothingPassesThroughAfterUnhook();
    void TrayClickArrivesAtTheHookedWindow();
    void IconLivesFromAddToRemove();
};

// Rows cover an empty tip, tips shorter than the limit, exactly 63 characters, tips longer than
// the limit, and a character made of two UTF-16 units placed at the cut.
void TestTrayHook::TipIsCutToItsFirst63Characters_data() {
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("program name") << "Echolotse"
                                  << "Echolotse";
    QTest::newRow("62") << Letters(62) << Letters(62);
    QTest::newRow("63 whole") << Letters(63) << Letters(63);
    QTest::newRow("64 cut") << Letters(64) << Letters(63);
    QTest::newRow("300 cut") << Letters(300) << Letters(63);
    // A character outside the BMP at positions 63-64 is left out rather than split in half.
    const QString wave = QString::fromUtf8("\U0001F30A");
    // 62 letters and the two-unit wave would need 64 units, one more than fits, so the whole pair
    // is dropped and 62 letters remain; in the next row, 61 letters and the pair make exactly 63,
    // so the wave stays.
    QTest::newRow("pair across the cut") << Letters(62) + wave + "y" << Letters(62);
    QTest::newRow("pair inside") << Letters(61) + wave + "yy" << Letters(61) + wave;
}

void TestTrayHook::TipIsCutToItsFirst63Characters() {
    QFETCH(QString, tip);
    QFETCH(QString, expected);
    QCOMPARE(CutTrayTip(tip), expected);
}

void TestTrayHook::RecordIsFilledCompletely() {
    QWidget window;
    const QIcon icon(QPixmap(16, 16));
    // A 70-character tip shows that the record's tip is cut while it is filled; the other fields
    // are checked against fixed values.
    const NotifyIconData record = FillNotifyIconData(&window, 0, icon, Letters(70));
    QCOMPARE(record.cbSize, 88u);
    QCOMPARE(record.hWnd.data(), &window);
    QCOMPARE(record.uID, 0u);
    QCOMPARE(record.uFlags, 7u);
    QCOMPARE(record.uCallbackMessage, 1024u);
    QCOMPARE(record.szTip, Letters(63));
    QVERIFY(!record.hIcon.isNull());
}

void TestTrayHook::OnlyALeftPressShowsTheWindow_data() {
    QTest::addColumn<quint32>("lParam");
    QTest::addColumn<bool>("shows");
    // Of these rows, only the left press is expected to show the window; zero and each of the
    // other messages leave it hidden.
    QTest::newRow("mouse move 512") << 512u << false;
    QTest::newRow("left press 513") << 513u << true;
    QTest::newRow("left release 514") << 514u << false;
    QTest::newRow("left double 515") << 515u << false;
    QTest::newRow("right press 516") << 516u << false;
    QTest::newRow("right release 517") << 517u << false;
    QTest::newRow("right double 518") << 518u << false;
    QTest::newRow("zero") << 0u << false;
}

void TestTrayHook::OnlyALeftPressShowsTheWindow() {
    QFETCH(quint32, lParam);
    QFETCH(bool, shows);
    QCOMPARE(TrayCallbackAction(lParam) == TrayAction::ShowMainWindow, shows);
}

void TestTrayHook::ActivationsStandForMouseMessages_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<QList<quint32>>("messages");
    // A click stands for a press and a release, a double click for one message, and Unknown for
    // none, so nothing is replayed for it.
    QTest::newRow("click") << int(QSystemTrayIcon::Trigger) << QList<quint32>{513, 514};
    QTest::newRow("double click") << int(QSystemTrayIcon::DoubleClick) << QList<quint32>{515};
    QTest::newRow("context") << int(QSystemTrayIcon::Context) << QList<quint32>{516, 517};
    QTest::newRow("middle") << int(QSystemTrayIcon::MiddleClick) << QList<quint32>{519, 520};
    QTest::newRow("unknown") << int(QSystemTrayIcon::Unknown) << QList<quint32>{};
}

void TestTrayHook::ActivationsStandForMouseMessages() {
    QFETCH(int, reason);
    QFETCH(QList<quint32>, messages);
    QCOMPARE(ActivationMessages(static_cast<QSystemTrayIcon::ActivationReason>(reason)), messages);
}

void TestTrayHook::CallbackIsHandledAndNotPassedOn_data() {
    // The same rows are used, so visibility after a hooked callback must match what the plain
    // mapping gives.
    OnlyALeftPressShowsTheWindow_data();
}

void TestTrayHook::CallbackIsHandledAndNotPassedOn() {
    QFETCH(quint32, lParam);
    QFETCH(bool, shows);
    RecordingWindow window;
    TrayModule tray;
    tray.HookWindow(&window);
    // Cleared after hooking, so events caused by HookWindow itself are not counted against the
    // check at the end.
    window.received.clear();

    TrayCallbackEvent callback(kWmUser, 0, lParam);
    // sendEvent reports true because the hook consumes the callback; a direct TrayWindowProc call
    // gives 0 for it, and the window's own event() never sees this type.
    QCOMPARE(QCoreApplication::sendEvent(&window, &callback), true); // taken by the hook
    QCOMPARE(tray.TrayWindowProc(&window, &callback), 0);
    QCOMPARE(window.isVisible(), shows);
    QVERIFY(!window.received.contains(TrayCallbackEvent::EventType()));
}

void TestTrayHook::OtherEventsReachTheWindowWithTheirResult_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("window handles it") << true;
    QTest::newRow("window leaves it") << false;
}

void TestTrayHook::OtherEventsReachTheWindowWithTheirResult() {
    QFETCH(bool, answer);
    RecordingWindow window;
    // Only QEvent::User gets the chosen answer; every other event falls through to QWidget::event.
    window.answeredType = QEvent::User;
    window.answer = answer;
    TrayModule tray;
    tray.HookWindow(&window);

    QEvent event(QEvent::User);
    // A direct call turns the window's bool result into 1 or 0.
    QCOMPARE(tray.TrayWindowProc(&window, &event), answer ? 1 : 0);
    QCOMPARE(window.received.count(QEvent::User), 1);

    // Through Qt's delivery: once to the window, not twice, and its result back to the sender.
    window.received.clear();
    // Sent through Qt, the event must reach the window exactly once, so hook and window do not
    // both deliver it, and the window's answer must come back to the caller.
    QCOMPARE(QCoreApplication::sendEvent(&window, &event), answer);
    QCOMPARE(window.received.count(QEvent::User), 1);

    // The window's ordinary handling still works behind the hook: a close is a close.
    window.show();
    QVERIFY(window.isVisible());
    window.close();
    QVERIFY(!window.isVisible());
}

void TestTrayHook::NothingPassesThroughAfterUnhook() {
    RecordingWindow window;
    TrayModule tray;
    tray.HookWindow(&window);
    tray.UnhookWindow();
    QVERIFY(!tray.IsHooked());

    // The left press now reaches the window's own handling, which ignores it.
    QCoreApplication::postEvent(&window, new TrayCallbackEvent(kWmUser, 0, kWmLButtonDown));
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.received.count(TrayCallbackEvent::EventType()), 1);
}

void TestTrayHook::TrayClickArrivesAtTheHookedWindow() {
    RecordingWindow window;
    TrayModule tray;
    tray.HookWindow(&window);
    // AddTrayIcon creates the icon that the activated signals are emitted on; each activation is
    // turned into posted events, which sendPostedEvents then delivers.
    tray.AddTrayIcon(0, QIcon(QPixmap(16, 16)), QStringLiteral("Echolotse"));
    QVERIFY(tray.Icon());

    emit tray.Icon()->activated(QSystemTrayIcon::Context);
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(!window.isVisible());
    emit tray.Icon()->activated(QSystemTrayIcon::DoubleClick);
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(!window.isVisible());
    // Only Trigger, whose messages include the left press, shows the window; the hook consumes
    // every callback, so none reaches the window's own handling.
    emit tray.Icon()->activated(QSystemTrayIcon::Trigger);
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(window.isVisible());
    QVERIFY(!window.received.contains(TrayCallbackEvent::EventType()));
}

void TestTrayHook::IconLivesFromAddToRemove() {
    QWidget window;
    TrayModule tray;
    tray.HookWindow(&window);
    // The 80-character tip is already cut to 63 when the icon is added, and the record keeps the
    // hooked window.
    tray.AddTrayIcon(0, QIcon(QPixmap(16, 16)), Letters(80));
    QVERIFY(tray.Icon());
    QCOMPARE(tray.Icon()->toolTip(), Letters(63));
    QCOMPARE(tray.LastRecord().hWnd.data(), &window);

    tray.NotifyTrayIcon(kNimModify, 0, QIcon(QPixmap(16, 16)), QStringLiteral("Echolotse"));
    QCOMPARE(tray.Icon()->toolTip(), QStringLiteral("Echolotse"));

    // Removal drops the icon and clears the tip in the last record.
    tray.RemoveTrayIcon(0);
    QVERIFY(!tray.Icon());
    QVERIFY(tray.LastRecord().szTip.isEmpty());
}

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestTrayHook)
#include "test_tray_hook.moc"
