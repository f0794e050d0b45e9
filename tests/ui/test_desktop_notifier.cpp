// The desktop notifier against a real, private D-Bus daemon: the Notify call as a notification
// service receives it (program name, icon, texts, hints), one bubble per episode through the
// service's replace id, the balloon where there is no bus, no service, or a service that never
// answers, and alerts raised before the bus is known.
#include "TempFolder.h"
#include "ui/DesktopNotifier.h"
#include "ui/UiResources.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

struct RecordingNotifier : Notifier {
    QList<HostAlert> alerts;
    void Notify(const HostAlert& alert) override { alerts.append(alert); }
};

// A notification service in the test's own process, on its own connection to the bus.
class FakeService : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString app;
        uint replaces;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout;
    };
    QList<Call> calls;
    bool silent = false; // never answers

public slots:
    uint Notify(const QString& app, uint replaces, const QString& icon, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& hints,
                int timeout) {
        calls.append({app, replaces, icon, summary, body, actions, hints, timeout});
        if (silent)
            setDelayedReply(true);
        // As a service does: a replaced bubble keeps its id, a new one gets the next.
        return replaces != 0 && replaces <= uint(calls.size()) ? replaces : uint(calls.size());
    }
};

HostAlert DownAlert() {
    HostAlert alert;
    alert.kind = HostAlertKind::WentDown;
    alert.host = QStringLiteral("router.example");
    alert.summary = QStringLiteral("Echolotse: router.example antwortet nicht");
    alert.body = QStringLiteral("Keine Antwort seit 10:15:30\nZuletzt: DNS-Fehler: Name OK?");
    return alert;
}

QIcon ProgramIcon() {
    EnsureUiResources();
    return QIcon(QStringLiteral(":/icons/echolotse.svg"));
}

} // namespace

class TestDesktopNotifier : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("no dbus-daemon (scripts/install-deps.sh test)");
        // A bus of its own, with no service files: nothing is started on demand.
        const QString config = folder_.File(QStringLiteral("bus.conf"));
        QFile file(config);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            QStringLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig><type>session</type><keep_umask/><listen>unix:path=%1</listen>"
                "<auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                "eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/>"
                "<allow own=\"*\"/></policy></busconfig>\n")
                .arg(folder_.File(QStringLiteral("bus")))
                .toUtf8());
        file.close();
        daemon_.start(daemon, {QStringLiteral("--config-file=") + config,
                               QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        QVERIFY(daemon_.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(daemon_.canReadLine(), 10000);
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
        QVERIFY(!address_.isEmpty());
    }

    void cleanupTestCase() {
        daemon_.kill();
        daemon_.waitForFinished();
    }

    void serviceReceivesTheCall() {
        FakeService service;
        QDBusConnection serviceBus = Connect();
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(DesktopNotifier::kService));
        const auto release =
            qScopeGuard([&] { serviceBus.unregisterService(DesktopNotifier::kService); });

        RecordingNotifier balloon;
        DesktopNotifier notifier(balloon, ProgramIcon(),
                                 QStringLiteral("/opt/echolotse/echolotse.svg"),
                                 [this] { return Connect(); });
        QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
        notifier.Notify(DownAlert()); // before the look-up has ended: waits for it
        QTRY_COMPARE(delivered.size(), 1);
        QCOMPARE(delivered.at(0).at(0).toBool(), true);
        QVERIFY(balloon.alerts.isEmpty());
        QCOMPARE(service.calls.size(), 1);
        const FakeService::Call& call = service.calls.at(0);
        QCOMPARE(call.app, QStringLiteral("Echolotse"));
        QCOMPARE(call.replaces, 0u);
        QCOMPARE(call.icon, QStringLiteral("/opt/echolotse/echolotse.svg"));
        QCOMPARE(call.summary, DownAlert().summary);
        QCOMPARE(call.body, DownAlert().body);
        QVERIFY(call.actions.isEmpty());
        QCOMPARE(call.timeout, -1);
        QCOMPARE(call.hints.value(QStringLiteral("desktop-entry")).toString(),
                 QStringLiteral("echolotse"));
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).metaType(),
                 QMetaType::fromType<uchar>());
        QCOMPARE(call.hints.value(QStringLiteral("urgency")).toInt(), 1);
        // The picture: a 48 x 48 RGBA image, row by row.
        const QDBusArgument image =
            call.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
        QCOMPARE(image.currentSignature(), QStringLiteral("(iiibiiay)"));
        qint32 width = 0, height = 0, stride = 0, bits = 0, channels = 0;
        bool alpha = false;
        QByteArray data;
        image.beginStructure();
        image >> width >> height >> stride >> alpha >> bits >> channels >> data;
        image.endStructure();
        QCOMPARE(width, 48);
        QCOMPARE(height, 48);
        QVERIFY(alpha);
        QCOMPARE(bits, 8);
        QCOMPARE(channels, 4);
        QCOMPARE(data.size(), qsizetype(stride) * height);
        // The program's picture: opaque in the middle, transparent in the corner.
        QCOMPARE(quint8(data.at(24 * stride + 24 * 4 + 3)), quint8(255));
        QCOMPARE(quint8(data.at(3)), quint8(0));
    }

    // The alerts of one episode share a bubble: the second and later calls replace the first
    // one's id, also when raised before its answer came; another episode gets its own.
    void oneBubblePerEpisode() {
        FakeService service;
        QDBusConnection serviceBus = Connect();
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(DesktopNotifier::kService));
        const auto release =
            qScopeGuard([&] { serviceBus.unregisterService(DesktopNotifier::kService); });
        RecordingNotifier balloon;
        DesktopNotifier notifier(balloon, ProgramIcon(), QString(), [this] { return Connect(); });
        QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
        const auto alert = [](quint64 episode, HostAlertKind kind, const char* summary) {
            HostAlert a = DownAlert();
            a.episode = episode;
            a.kind = kind;
            a.summary = QString::fromUtf8(summary);
            return a;
        };
        notifier.Notify(alert(7, HostAlertKind::WentDown, "antwortet nicht"));
        notifier.Notify(alert(7, HostAlertKind::WentBad, "26 % Verlust")); // before the answer
        QTRY_COMPARE(delivered.size(), 2);
        notifier.Notify(alert(8, HostAlertKind::WentDown, "antwortet nicht"));
        QTRY_COMPARE(delivered.size(), 3);
        notifier.Notify(alert(7, HostAlertKind::WentGood, "wieder gut"));
        notifier.Notify(alert(0, HostAlertKind::WentDown, "ohne Episode"));
        QTRY_COMPARE(delivered.size(), 5);
        QStringList calls;
        for (const FakeService::Call& call : service.calls)
            calls << QStringLiteral("%1<%2").arg(call.summary).arg(call.replaces);
        QCOMPARE(calls.join(QStringLiteral(", ")),
                 QStringLiteral("antwortet nicht<0, 26 % Verlust<1, antwortet nicht<0, "
                                "wieder gut<1, ohne Episode<0"));
        QVERIFY(balloon.alerts.isEmpty());
    }

    // A bus without a notification service: the alert goes to the balloon.
    void noServiceGoesToTheBalloon() {
        RecordingNotifier balloon;
        DesktopNotifier notifier(balloon, ProgramIcon(), QString(), [this] { return Connect(); });
        QSignalSpy looked(&notifier, &DesktopNotifier::BusLookedUp);
        QTRY_COMPARE(looked.size(), 1);
        QCOMPARE(looked.at(0).at(0).toBool(), true);
        QSignalSpy delivered(&notifier, &DesktopNotifier::Delivered);
        notifier.Notify(DownAlert());
        QVERIFY(balloon.alerts.isEmpty()); // the answer comes later: nothing waits here
        QTRY_COMPARE(balloon.alerts.size(), 1);
        QCOMPARE(balloon.alerts.at(0).summary, DownAlert().summary);
        QCOMPARE(delivered.size(), 1);
        QCOMPARE(delivered.at(0).at(0).toBool(), false);
    }

    // No bus at all: the look-up ends without one and every alert goes to the balloon.
    void noBusGoesToTheBalloon() {
        RecordingNotifier balloon;
        DesktopNotifier notifier(balloon, ProgramIcon(), QString(), [] {
            return QDBusConnection::connectToBus(
                QStringLiteral("unix:path=/nonexistent/echolotse-bus"), QStringLiteral("nobus"));
        });
        notifier.Notify(DownAlert());
        QVERIFY(balloon.alerts.isEmpty());
        QTRY_COMPARE(balloon.alerts.size(), 1);
        QVERIFY(notifier.BusState() == DesktopNotifier::Bus::Absent);
        notifier.Notify(DownAlert());
        QCOMPARE(balloon.alerts.size(), 2); // known now: at once
    }

    // A service that takes the call and never answers counts as none after the time-out.
    void silentServiceGoesToTheBalloon() {
        FakeService service;
        service.silent = true;
        QDBusConnection serviceBus = Connect();
        QVERIFY(serviceBus.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                                          &service, QDBusConnection::ExportAllSlots));
        QVERIFY(serviceBus.registerService(DesktopNotifier::kService));
        const auto release =
            qScopeGuard([&] { serviceBus.unregisterService(DesktopNotifier::kService); });
        RecordingNotifier balloon;
        DesktopNotifier notifier(balloon, ProgramIcon(), QString(), [this] { return Connect(); });
        notifier.Notify(DownAlert());
        QTRY_COMPARE(service.calls.size(), 1);
        QVERIFY(balloon.alerts.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(balloon.alerts.size(), 1, DesktopNotifier::kCallTimeoutMs * 3);
    }

private:
    QDBusConnection Connect() {
        static QAtomicInt counter;
        return QDBusConnection::connectToBus(
            address_, QStringLiteral("test-%1").arg(counter.fetchAndAddOrdered(1)));
    }

    TempFolder folder_;
    QProcess daemon_;
    QString address_;
};

#include "TestRegistry.h"
ECHOLOTSE_TEST_MAIN(TestDesktopNotifier)
#include "test_desktop_notifier.moc"
