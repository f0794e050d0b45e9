#include "DesktopNotifier.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QImage>
#include <QThread>

namespace {

constexpr int kImageSide = 48; // px, the picture sent along with every alert
constexpr uchar kUrgencyNormal = 1;

// The "image-data" hint of the notification protocol: raw RGBA pixels, signature (iiibiiay).
struct NotificationImage {
    qint32 width = 0;
    qint32 height = 0;
    qint32 rowStride = 0;
    bool hasAlpha = true;
    qint32 bitsPerSample = 8;
    qint32 channels = 4;
    QByteArray data;
};

QDBusArgument& operator<<(QDBusArgument& argument, const NotificationImage& image) {
    argument.beginStructure();
    argument << image.width << image.height << image.rowStride << image.hasAlpha
             << image.bitsPerSample << image.channels << image.data;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, NotificationImage& image) {
    argument.beginStructure();
    argument >> image.width >> image.height >> image.rowStride >> image.hasAlpha >>
        image.bitsPerSample >> image.channels >> image.data;
    argument.endStructure();
    return argument;
}

NotificationImage ImageOf(const QIcon& icon) {
    NotificationImage image;
    const QImage pixels =
        icon.pixmap(kImageSide, kImageSide).toImage().convertToFormat(QImage::Format_RGBA8888);
    if (pixels.isNull())
        return image;
    image.width = pixels.width();
    image.height = pixels.height();
    image.rowStride = qint32(pixels.bytesPerLine());
    image.data =
        QByteArray(reinterpret_cast<const char*>(pixels.constBits()), pixels.sizeInBytes());
    return image;
}

bool SessionBusNamed() {
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

} // namespace

Q_DECLARE_METATYPE(NotificationImage)

// What the helper thread found; shared, so that a look-up that outlives the notifier writes
// into memory that still exists.
struct DesktopNotifier::Lookup {
    std::optional<QDBusConnection> bus;
};

DesktopNotifier::DesktopNotifier(Notifier& fallback, const QIcon& icon, const QString& iconPath,
                                 BusConnector connectBus)
    : fallback_(fallback), icon_(icon), iconPath_(iconPath), lookup_(std::make_shared<Lookup>()) {
    qDBusRegisterMetaType<NotificationImage>();
    if (!connectBus)
        connectBus = [] {
            // No bus named and none at its usual place: there is no desktop to tell, and no bus
            // of our own is to be started (libdbus would launch one) for nobody to listen on.
            if (!SessionBusNamed())
                return QDBusConnection(QStringLiteral("echolotse-no-session-bus"));
            return QDBusConnection::sessionBus();
        };
    // Connecting to the bus is a blocking handshake (and may try to start a bus): not on the
    // window's thread.
    lookupThread_ = QThread::create([lookup = lookup_, connectBus = std::move(connectBus)] {
        QDBusConnection bus = connectBus();
        if (bus.isConnected())
            lookup->bus = bus;
    });
    connect(lookupThread_, &QThread::finished, this, &DesktopNotifier::LookupEnded);
    lookupThread_->start();
}

DesktopNotifier::~DesktopNotifier() {
    if (!lookupThread_)
        return;
    disconnect(lookupThread_, nullptr, this, nullptr);
    if (lookupThread_->wait(QDeadlineTimer(200))) {
        delete lookupThread_;
        return;
    }
    // A handshake that hangs must not hold up the program's end: the thread cleans up after
    // itself whenever it returns.
    connect(lookupThread_, &QThread::finished, lookupThread_, &QObject::deleteLater);
}

void DesktopNotifier::LookupEnded() {
    lookupThread_->wait();
    delete lookupThread_;
    lookupThread_ = nullptr;
    bus_ = lookup_->bus;
    state_ = bus_ ? Bus::Connected : Bus::Absent;
    emit BusLookedUp(bus_.has_value());
    const QList<HostAlert> waiting = std::exchange(waiting_, {});
    for (const HostAlert& alert : waiting)
        Notify(alert);
}

void DesktopNotifier::Notify(const HostAlert& alert) {
    switch (state_) {
    case Bus::Looking:
        waiting_.append(alert);
        return;
    case Bus::Absent:
        Fallback(alert);
        return;
    case Bus::Connected:
        Send(alert);
        return;
    }
}

void DesktopNotifier::Fallback(const HostAlert& alert) {
    fallback_.Notify(alert);
    emit Delivered(false);
}

void DesktopNotifier::Send(const HostAlert& alert) {
    quint32 replaces = 0;
    if (alert.episode != 0) {
        const auto waiting = waitingForId_.find(alert.episode);
        if (waiting != waitingForId_.end()) { // the episode's first call has not come back yet
            waiting->second.append(alert);
            return;
        }
        const auto bubble = bubbles_.find(alert.episode);
        if (bubble != bubbles_.end())
            replaces = bubble->second;
        else
            waitingForId_[alert.episode];
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("echolotse"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyNormal));
    const NotificationImage image = ImageOf(icon_);
    if (!image.data.isEmpty())
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(image));
    call << QStringLiteral("Echolotse") << replaces << iconPath_ << alert.summary << alert.body
         << QStringList() << hints << qint32(-1);
    // No service on the bus (and none to start) answers at once with an error; a service that
    // does not answer in time counts as none.
    auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, alert](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<quint32> reply = *finished;
                Sent(alert, !finished->isError(), reply.isValid() ? reply.value() : 0);
            });
}

void DesktopNotifier::Sent(const HostAlert& alert, bool ok, quint32 id) {
    if (alert.episode != 0 && id != 0) {
        bubbles_[alert.episode] = id;
        // Only the bubbles of recent episodes can still be on screen.
        constexpr quint64 kKeptEpisodes = 16;
        while (bubbles_.size() > kKeptEpisodes)
            bubbles_.erase(bubbles_.begin());
    }
    if (ok)
        emit Delivered(true);
    else
        Fallback(alert);
    const auto waiting = waitingForId_.find(alert.episode);
    if (alert.episode == 0 || waiting == waitingForId_.end())
        return;
    const QList<HostAlert> after = std::move(waiting->second);
    waitingForId_.erase(waiting);
    for (const HostAlert& next : after)
        Send(next);
}
