// Host alerts through the desktop's notification service: org.freedesktop.Notifications.Notify
// on the session bus, with the program's name and icon. The alerts of one episode share one
// bubble: each after the first replaces it through the id the service gave (replaces_id); one
// that comes before that id is known waits for it. Where there is no session bus, or no
// service answers the call, the alert goes to the fallback (the tray icon's balloon).
// The bus is looked for once, on a helper thread, and every call is asynchronous: neither a
// missing bus nor a slow service ever holds up the window's thread. Alerts raised before the
// look-up has ended wait for it. Lives on the window's thread and is called there.
#pragma once

#include "alerts/Notifier.h"

#include <QDBusConnection>
#include <QIcon>
#include <QList>
#include <QObject>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;

class DesktopNotifier final : public QObject, public Notifier {
    Q_OBJECT
public:
    using BusConnector = std::function<QDBusConnection()>;

    // icon: the program's picture, sent along as image data. iconPath: a file of it for the
    // service's app_icon field (empty when there is none). connectBus runs on the helper
    // thread; the default reaches the session bus.
    DesktopNotifier(Notifier& fallback, const QIcon& icon, const QString& iconPath,
                    BusConnector connectBus = {});
    ~DesktopNotifier() override;

    void Notify(const HostAlert& alert) override;

    enum class Bus { Looking, Connected, Absent };
    Bus BusState() const { return state_; }

    static constexpr int kCallTimeoutMs = 5000; // then the balloon instead
    static inline const QString kService = QStringLiteral("org.freedesktop.Notifications");

signals:
    // The look-up of the bus has ended (for tests and for alerts that waited).
    void BusLookedUp(bool connected);
    // An alert went out: through the service (true) or to the fallback (false).
    void Delivered(bool byService);

private:
    struct Lookup;
    void LookupEnded();
    void Send(const HostAlert& alert);
    void Sent(const HostAlert& alert, bool ok, quint32 id);
    void Fallback(const HostAlert& alert);

    Notifier& fallback_;
    QIcon icon_;
    QString iconPath_;
    Bus state_ = Bus::Looking;
    std::shared_ptr<Lookup> lookup_;
    QThread* lookupThread_ = nullptr;
    std::optional<QDBusConnection> bus_;
    QList<HostAlert> waiting_;
    std::map<quint64, quint32> bubbles_;               // episode -> the service's id
    std::map<quint64, QList<HostAlert>> waitingForId_; // episode -> alerts after the first
};
