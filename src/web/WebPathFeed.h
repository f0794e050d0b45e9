// The path as the web page's server thread reads it. The path session lives on the program's
// main thread and must not be asked from the server's; so every few seconds, when rounds came,
// the main thread puts the session's whole snapshot (timelines and names included) here, and the
// server takes a copy under a lock. Follow and the feed's life belong to the main thread; the
// source it hands out may be called from any thread, also after the feed is gone.
#pragma once

#include "WebSite.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <mutex>

class PathSession;

class WebPathFeed : public QObject {
    Q_OBJECT
public:
    explicit WebPathFeed(QObject* parent = nullptr);

    // The session to show (nullptr: no path is traced; the page says so).
    void Follow(PathSession* session);
    WebSite::PathSource Source() const;

    static constexpr int kRefreshMs = 5000;

private:
    void Refresh();

    struct Shared {
        std::mutex mutex;
        std::optional<PathSnapshot> snapshot;
    };
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    QPointer<PathSession> session_;
    QMetaObject::Connection changed_;
    bool dirty_ = false;
    QTimer timer_;
};
