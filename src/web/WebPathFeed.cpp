/*
 * Carries the path session's snapshot from the main thread to a lock-guarded slot that the web
 * server reads. A five-second timer and each Follow call Refresh. Refresh copies only after the
 * session signalled Changed, and empties the slot when no session runs. Source returns a function
 * that holds the shared slot rather than the feed.
 */
#include "WebPathFeed.h"

#include "path/PathSession.h"

WebPathFeed::WebPathFeed(QObject* parent) : QObject(parent) {
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &WebPathFeed::Refresh);
    timer_.start();
}

void WebPathFeed::Follow(PathSession* session) {
    // Drops the old session's connection, so that session can no longer mark the feed dirty.
    disconnect(changed_);
    session_ = session;
    // Forces the Refresh below to copy the new session at once.
    dirty_ = true;
    if (session)
        changed_ = connect(session, &PathSession::Changed, this, [this] { dirty_ = true; });
    Refresh();
}

void WebPathFeed::Refresh() {
    std::optional<PathSnapshot> snapshot;
    // A stopped or vanished session (the QPointer goes null) leaves snapshot empty, and the slot
    // is emptied.
    if (session_ && session_->IsRunning()) {
        if (!dirty_)
            return; // no round since the last copy: the page's copy is still right
        snapshot = session_->Snapshot();
    }
    dirty_ = false;
    const std::lock_guard lock(shared_->mutex);
    shared_->snapshot = std::move(snapshot);
}

WebSite::PathSource WebPathFeed::Source() const {
    // The lambda captures the shared_ptr, so calls stay valid after the feed is destroyed.
    return [shared = shared_]() -> std::optional<PathSnapshot> {
        const std::lock_guard lock(shared->mutex);
        return shared->snapshot;
    };
}
